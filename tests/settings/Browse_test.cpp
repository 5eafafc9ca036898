// Browse in the configuration dialog: the file dialog it opens, the folder it starts in, what a
// cancelled and a confirmed choice leave.
#include "DialogFixture.h"
#include "SettingsSchema.h"
#include "resource.h"
#include <shlobj.h>
#include <algorithm>

using namespace testing_support;
using namespace settings_tests;
using namespace dialog_tests;

namespace {

// Drives the Browse button of the configuration dialog and records what the file dialog shows. The
// parameterised test stores a program entry, puts a marker file in the folder that entry should
// lead to, and looks for the marker in the listing; it then cancels once, confirms once and
// presses OK to see what is stored. The last test loads the plug-in without its resource module
// and expects an unfiltered listing. In both, the marker has to exist before Browse opens the
// dialog.
class ConfigDialogTest : public DialogTest {};

enum class Start { ProgramFiles, PluginFolder, ProgramsFolder };

struct BrowseCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    Start start;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrowseCase. Without it a failure would print the bytes of the struct.
void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

class BrowseStart : public DialogTest, public testing::WithParamInterface<BrowseCase> {};

const BrowseCase kBrowseCases[] = {
    { "EmptyProgramStartsInProgramFiles", Start::ProgramFiles },
    { "MarkerWithoutBackslashStartsInThePluginsFolder", Start::PluginFolder },
    { "FullPathStartsInItsFolder", Start::ProgramsFolder },
};

std::string ProgramFilesFolder()
{
    char path[MAX_PATH + 1] = "";
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAM_FILES, FALSE));
    return path;
}

// A file that marks a folder in the file dialog's listing; removed at the end.
struct MarkerFile
{
    MarkerFile(const std::string& folder, const std::string& name) : path(folder + "\\" + name)
    {
        WriteTextFile(path, "marker");
    }
    ~MarkerFile() { DeleteFileA(path.c_str()); }
    std::string path;
};

TEST_P(BrowseStart, ShowsTheFolderThenCancelsThenConfirms)
{
    const BrowseCase& c = GetParam();
    std::string pluginFolder = dir.File("plugin");
    LoadPlugin(pluginFolder);
    std::string folder;
    // The first case stores no program entry, which is what makes it the empty one. "Default
    // Reader" has no backslash and so names no folder; the third entry is a full path, whose
    // folder is expected.
    switch (c.start) {
    case Start::ProgramFiles:
        folder = ProgramFilesFolder();
        break;
    case Start::PluginFolder:
        folder = pluginFolder;
        settings.SetString(kPrivateKeyName, settings_schema::kProgram[0].name, "Default Reader");
        break;
    case Start::ProgramsFolder:
        folder = dir.MakeDir("Programs");
        settings.SetString(kPrivateKeyName, settings_schema::kProgram[0].name, Program(folder, "Reader.exe"));
        break;
    }
    // The process id keeps runs at the same time from sharing a marker, as Program Files is common
    // to them all. The name ends in .exe so that the "Programs (*.exe)" filter lists it.
    const std::string markerName = "DudeRizMarker" + std::to_string(GetCurrentProcessId()) + ".exe";
    MarkerFile marker(folder, markerName);
    ASSERT_TRUE(Initialise());
    std::string before, afterCancel, afterConfirm, pages;
    SeenFileDialog cancelled, confirmed;
    HWND config = nullptr;
    Open([&](ConfigDialog& d) {
        config = d.Handle();
        // Typed before both Browse calls, so that reading it back later shows whether they reset
        // the dialog's other fields.
        d.Type(IDC_PAGES, "5");
        before = d.Text(IDC_SENDTO);
        // The empty first argument cancels the file dialog; the second call passes the marker's
        // name to choose it.
        cancelled = d.Browse("", markerName);
        afterCancel = d.Text(IDC_SENDTO);
        confirmed = d.Browse(markerName, markerName);
        afterConfirm = d.Text(IDC_SENDTO);
        pages = d.Text(IDC_PAGES);
        // OK stores the choice, and the settings read after Open depend on it.
        d.Press(IDOK);
    });
    ASSERT_TRUE(cancelled.shown);
    EXPECT_EQ(config, cancelled.owner);
    EXPECT_FALSE(cancelled.ownerEnabled) << "the configuration dialog waits for the file dialog";
    EXPECT_NE(cancelled.files.end(), std::find(cancelled.files.begin(), cancelled.files.end(), markerName))
        << "the file dialog did not open in " << folder;
    EXPECT_EQ((std::vector<std::string>{ "Programs (*.exe)", "All Files (*.*)" }), cancelled.types);
    EXPECT_EQ(before, afterCancel) << "a cancelled Browse changes nothing";
    ASSERT_TRUE(confirmed.shown);
    EXPECT_EQ(marker.path, afterConfirm);
    EXPECT_EQ("5", pages) << "a confirmed Browse keeps the page count typed before it";
    std::string sendTo, entry;
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kSendTo.name, sendTo));
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kProgram[0].name, entry));
    EXPECT_EQ(marker.path, sendTo);
    EXPECT_EQ(marker.path, entry);
}

// Names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(Cases, BrowseStart, testing::ValuesIn(kBrowseCases),
                         [](const testing::TestParamInfo<BrowseCase>& info) { return info.param.name; });

TEST_F(ConfigDialogTest, BrowseWithoutTheResourceModuleListsEveryFile)
{
    std::string pluginFolder = dir.File("plugin");
    LoadPlugin(pluginFolder, false);
    std::string folder = dir.MakeDir("Programs");
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[0].name, Program(folder, "Reader.exe"));
    // A .txt file would be hidden by a filter for programs, so seeing it proves that every file is
    // listed.
    MarkerFile notes(folder, "notes.txt");
    ASSERT_TRUE(Initialise());
    SeenFileDialog seen;
    Open([&](ConfigDialog& d) {
        seen = d.Browse("", "notes.txt");
        d.Press(IDCANCEL);
    });
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.types.empty()) << "the built-in string table has no filter";
    EXPECT_NE(seen.files.end(), std::find(seen.files.begin(), seen.files.end(), "notes.txt"));
}

} // namespace
