// The host stand-in's init command: it registers the engine stand-in, runs apiInit against keys of
// the prefix and prints what the host sees, for people and for the main job.
#include "SettingsFixtures.h"
#include "SettingsSchema.h"

using namespace testing_support;
using namespace settings_tests;

namespace {

::testing::AssertionResult HasLine(const ProcessResult& r, const std::string& line)
{
    for (const std::string& l : OutputLines(r.output))
        if (l == line) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line\n  " << line << "\nin\n" << r.output;
}

struct PagentaInit : public ::testing::Test
{
    ProcessResult RunInit(const std::string& options)
    {
        // A message box would hold the child until the time-out; no watcher presses OK for it, since
        // a watcher also presses the boxes that other tests' processes are waiting to see.
        ProcessResult r = RunProcess(Quote(BinDir() + "\\Pagenta.exe") + " init --engine-root " +
                                     Quote(engine.HostArgument()) + " --plugin-key " + Quote(settings.HostArgument()) +
                                     " " + options);
        EXPECT_FALSE(r.timedOut) << r.output;
        return r;
    }
    ClassesGuard classes;
    ScratchKey engine{ "engine" };
    ScratchKey settings{ "settings" };
};

} // namespace

TEST_F(PagentaInit, RegistersTheEngineAndPrintsWhatTheHostSees)
{
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, 1);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 4);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 0);
    settings.SetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, "2,English,9");
    ProcessResult r = RunInit("--register-engine");
    EXPECT_EQ(0u, r.exitCode) << r.output;

    std::string registered;
    ASSERT_TRUE(engine.GetString("DUDERIZ11 1", "Exe RegPath", registered));
    EXPECT_EQ(BinDir(), registered);
    const std::string expected[] = {
        "registered " + engine.HostArgument() + "\\DUDERIZ11 1: Exe RegPath = \"" + BinDir() + "\"",
        "apiInit -> 1",
        "descriptor resolutions: 300 400 600",
        "descriptor name: \"File Format:Portable Document Format \\n\"",
        "descriptor flags: 0x7",
        "descriptor options: 0 1 1 0 1 1",
        "descriptor pagesPerDocument: 4",
        "descriptor pdfA: 0",
        "apiGetExtension -> 1 \"pdf\"",
        "stored settings (" + settings.HostArgument() + "\\Private):",
        "  Format = 1 (REG_DWORD)",
        "  Send to: not stored (the default applies)",
        "  Primary Language = \"2,English,9\" (REG_SZ)",
        "  PagesToFile = 4 (REG_DWORD)",
    };
    for (const std::string& line : expected) EXPECT_TRUE(HasLine(r, line));
    // The shipped plug-in has no member listing.
    EXPECT_EQ(std::string::npos, r.output.find("settings object")) << r.output;
}

TEST_F(PagentaInit, EngineFolderWithoutTheEngineFailsTheInit)
{
    ScratchDir dir;
    ProcessResult r = RunInit("--register-engine --engine-folder " + Quote(dir.Path()));
    EXPECT_EQ(1u, r.exitCode) << r.output;
    EXPECT_TRUE(HasLine(r, "warning: " + dir.Path() + "\\QUEN_OCR32_DLL.dll does not exist"));
    EXPECT_TRUE(HasLine(r, "apiInit -> 0"));
    EXPECT_TRUE(HasLine(r, "descriptor: not set"));
    // Without an engine the settings are not loaded, so "Private" was never made.
    EXPECT_TRUE(HasLine(r, "  (no Private key)"));
    EXPECT_FALSE(settings.Exists(kPrivateKeyName));
}

TEST_F(PagentaInit, UnregisteredEngineRootIsLeftAlone)
{
    ProcessResult r = RunInit("");
    EXPECT_EQ(1u, r.exitCode) << r.output;
    EXPECT_TRUE(HasLine(r, "apiInit -> 0"));
    EXPECT_FALSE(engine.Exists("DUDERIZ11 1"));
}
