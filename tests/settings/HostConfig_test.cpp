// The host stand-in's config command: a person opens the dialog from Pagenta.exe, changes the
// settings, and the next scan follows them.
#include "AdaptorJournal.h"
#include "DialogFixture.h"
#include "SettingsSchema.h"
#include "resource.h"

using namespace testing_support;
using namespace settings_tests;
using namespace dialog_tests;

namespace {

::testing::AssertionResult HasLine(const ProcessResult& r, const std::string& line)
{
    // Whole lines are compared, leading blanks included, so "PagesToFile = 3" is not satisfied by
    // "PagesToFile = 30".
    for (const std::string& l : OutputLines(r.output))
        if (l == line) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line\n  " << line << "\nin\n" << r.output;
}

// Gives each test its own engine and settings keys and a host folder. The keys are passed on the
// command line, so separate host processes share state through them.
struct PagentaConfig : public ::testing::Test
{
    PagentaConfig() : host(dir, "host", true)
    {
        // Two languages, with the first one stored as the current choice. A stored choice is the
        // value's name, a comma and its data: "2" with "German,7" becomes "2,German,7".
        engine.SetString("DUDERIZ11 1\\Language", "1", "English,3");
        engine.SetString("DUDERIZ11 1\\Language", "2", "German,7");
        settings.SetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, "1,English,3");
    }
    std::string Keys() const
    {
        return " --engine-root " + Quote(engine.HostArgument()) + " --plugin-key " + Quote(settings.HostArgument());
    }
    // Runs "config" in the host while script drives its dialog.
    ProcessResult RunConfig(const DialogSession::Script& script)
    {
        ProcessResult result;
        // The session exists before the host starts, so it is ready when the dialog appears. The
        // host runs until its dialog is closed, and result is read only after join.
        DialogSession session(WindowOwner{ host.Exe() }, script);
        std::thread child([&] {
            result = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") + " config" +
                                Keys() + " --register-engine --engine-folder " + Quote(BinDir()));
        });
        child.join();
        // These are EXPECT checks because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(session.Finish()) << result.output;
        EXPECT_FALSE(result.timedOut) << result.output;
        EXPECT_EQ(0u, result.exitCode) << result.output;
        return result;
    }

    ClassesGuard classes;
    PdfaLibraryKey pdfa;
    ScratchKey engine{ "engine" };
    ScratchKey settings{ "settings" };
    // Must stay declared before host, which is built inside this folder and has to be destroyed
    // first.
    ScratchDir dir;
    HostFolder host;
};

TEST_F(PagentaConfig, OkSavesWhatThePersonChoseAndTheNextScanFollowsIt)
{
    // Choices are zero-based: format 1 is PDF, and language 1 is the second entry, German.
    ProcessResult r = RunConfig([](ConfigDialog& d) {
        d.Choose(IDC_FORMAT, 1);
        d.Click(IDC_FILE_EVERY);
        d.Type(IDC_PAGES, "2");
        d.Choose(IDC_LANGUAGE, 1);
        d.Press(IDOK);
    });
    const std::string expected[] = {
        "apiInit -> 1",
        "apiConfig -> 1",
        "descriptor name: \"File Format:Portable Document Format \\n\"",
        "apiGetExtension -> 1 \"pdf\"",
        "  Format = 1 (REG_DWORD)",
        "  Primary Language = \"2,German,7\" (REG_SZ)",
        "  Page Single File = 1 (REG_DWORD)",
        "  PagesToFile = 2 (REG_DWORD)",
    };
    for (const std::string& line : expected) EXPECT_TRUE(HasLine(r, line));

    AdaptorSetup adaptor(dir.Path());
    // A new process scans with the same keys, so the choices can reach it only through what the
    // dialog saved. The output names end in a dot because the plug-in's extension is appended:
    // "first." becomes "first.pdf".
    std::string command = Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") + " ocr";
    for (int i = 0; i < 3; ++i) command += " " + Quote(dir.File("page" + std::to_string(i) + ".png"));
    command += " --out " + Quote(dir.File("first.")) + " --out " + Quote(dir.File("second.")) + Keys();
    ProcessResult scan = RunProcess(command, 60000, adaptor.Environment());
    EXPECT_EQ(0u, scan.exitCode) << scan.output;
    std::vector<AdaptorCall> calls = adaptor.Calls("multi");
    // Stops here on any other count, since the loop indexes two arrays of two entries by call.
    ASSERT_EQ(2u, calls.size()) << scan.output;
    const std::string outputs[] = { dir.File("first.pdf"), dir.File("second.pdf") };
    // Three pages at two per file give one document of two pages and one with the page left over.
    const size_t pages[] = { 2, 1 };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("document " + std::to_string(i));
        EXPECT_EQ(7, calls[i].Number("language"));
        EXPECT_EQ(Utf8FromAnsi(outputs[i]), calls[i].Get("output"));
        const std::string images = calls[i].Get("images");
        // Each image path in the list is followed by a comma, so the number of commas is the
        // number of pages.
        EXPECT_EQ(pages[i], static_cast<size_t>(std::count(images.begin(), images.end(), ','))) << images;
    }
}

TEST_F(PagentaConfig, CancelKeepsTheStoredSettings)
{
    settings.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 3);
    // Taken after the page count is stored and before the dialog runs, so the last check catches
    // any value added, changed or removed by a cancelled dialog.
    const std::string stored = StoredValues(settings);
    ProcessResult r = RunConfig([](ConfigDialog& d) {
        d.Choose(IDC_FORMAT, 2);
        d.Type(IDC_PAGES, "9");
        d.Choose(IDC_LANGUAGE, 1);
        d.Press(IDCANCEL);
    });
    // Cancelling is not a failure to the host: the call still returns 1. With no format stored,
    // the extension stays "txt" although the dialog had format 2 selected.
    EXPECT_TRUE(HasLine(r, "apiConfig -> 1"));
    EXPECT_TRUE(HasLine(r, "apiGetExtension -> 1 \"txt\""));
    EXPECT_TRUE(HasLine(r, "  PagesToFile = 3 (REG_DWORD)"));
    EXPECT_TRUE(HasLine(r, "  Format: not stored (the default applies)"));
    EXPECT_EQ(stored, StoredValues(settings));
}

} // namespace
