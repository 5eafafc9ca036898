// The framework's file dialog in open mode, in both styles: initial folder, "|" filter, the
// chosen path, and a path too long for the caller's buffer.
#include "ConfigDialogWatcher.h"
#include "TestSupport.h"
#include <thread>

using namespace testing_support;
using namespace dialog_tests;

namespace {

// One way to open the dialog and what it must show and return. A path that does not fit the buffer
// is expected to look like a cancelled dialog: IDCANCEL and an empty path name.
struct FileDialogCase
{
    const char* name;
    BOOL vistaStyle;
    const char* filter;
    std::vector<std::string> types;
    DWORD maxFile;      // the caller's path buffer in characters; 0: the dialog's own
    INT_PTR result;
};

void PrintTo(const FileDialogCase& c, std::ostream* os) { *os << c.name; }

class FileDialog : public testing::TestWithParam<FileDialogCase> {};

// name                     vista  filter                                   types shown                     buffer result
const FileDialogCase kFileDialogCases[] = {
    { "ItemDialog", TRUE, "Programs (*.exe)|*.exe|All Files (*.*)|*.*||", { "Programs (*.exe)", "All Files (*.*)" }, 0, IDOK },
    { "ClassicDialog", FALSE, "Programs (*.exe)|*.exe|All Files (*.*)|*.*||", { "Programs (*.exe)", "All Files (*.*)" }, 0, IDOK },
    { "ItemDialogWithoutFilter", TRUE, "", {}, 0, IDOK },
    { "FilterWithoutTheClosingBars", FALSE, "Programs (*.exe)|*.exe", { "Programs (*.exe)" }, 0, IDOK },
    { "ItemDialogPathTooLong", TRUE, "", {}, 16, IDCANCEL },
    { "ClassicDialogPathTooLong", FALSE, "", {}, 16, IDCANCEL },
};

TEST_P(FileDialog, OpensInTheInitialFolderAndReturnsTheChosenPath)
{
    const FileDialogCase& c = GetParam();
    ScratchDir dir;
    const std::string marker = "Marker.exe";
    WriteTextFile(dir.File(marker), "marker");

    // Written by the watcher and read here only after join, so it needs no lock.
    SeenFileDialog seen;
    // DoModal blocks this thread until the dialog closes, so a second thread, started beforehand,
    // has to answer it. If the poll finds no dialog, the watcher ends and leaves seen as it was.
    std::thread watcher([&] {
        HWND dialog = nullptr;
        if (!PollUntil([&] { return (dialog = FindDialogWindow(WindowOwner{}, "Open")) != nullptr; })) return;
        seen = AnswerFileDialog(dialog, marker, marker);
    });
    CFileDialog fileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, c.filter, nullptr, 0, c.vistaStyle);
    fileDialog.m_ofn.lpstrInitialDir = dir.Path().c_str();
    // With 16 characters the bare name "Marker.exe" (10) would fit, but the full path with the
    // scratch folder in front does not.
    if (c.maxFile) fileDialog.m_ofn.nMaxFile = c.maxFile;
    INT_PTR result = fileDialog.DoModal();
    watcher.join();

    ASSERT_TRUE(seen.shown) << "no file dialog";
    EXPECT_EQ(TestMainWindow(), seen.owner) << "without a parent or an active window: the main window";
    // The marker was written to the scratch folder, so its presence in the list shows that the
    // initial folder took effect.
    EXPECT_NE(seen.files.end(), std::find(seen.files.begin(), seen.files.end(), marker));
    EXPECT_EQ(c.types, seen.types);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.result == IDOK ? dir.File(marker) : std::string(), std::string(fileDialog.GetPathName()));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileDialog, testing::ValuesIn(kFileDialogCases),
                         [](const testing::TestParamInfo<FileDialogCase>& info) { return info.param.name; });

TEST(FileDialogSaveMode, IsNotSupported)
{
    CFileDialog fileDialog(FALSE);
    bool thrown = false;
    try {
        fileDialog.DoModal();
    } catch (CNotSupportedException* e) {
        // MFC throws its exceptions as pointers, and whoever catches one without rethrowing it has
        // to free it through Delete.
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

} // namespace
