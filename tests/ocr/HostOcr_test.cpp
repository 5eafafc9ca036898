// The host stand-in's "ocr" command: a scan from the command line, in a process of its own.
#include "ConversionFixture.h"
#include "SettingsSchema.h"

using namespace testing_support;
using namespace conversion_tests;

// Runs three pages through two documents. With two pages to a file, pages 1 and 2 go to the first
// --out base and page 3, the remainder, to the second, so the adaptor must see exactly two "multi"
// calls.
TEST(HostOcrCommand, RegistersTheEngineAndWritesOneFilePerDocument)
{
    ScratchDir dir;
    // Both keys start without an engine entry or settings. What is found under engineRoot after
    // the run was therefore written by --register-engine, not by the test.
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    // PDF, one file every two pages.
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    // No PDF/A (its default is on): the host would convert through whatever library the machine registers.
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 0);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, 1);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 2);
    HostFolder host(dir, "host", true);
    // The plug-in runs inside the host process here, so the adaptor's settings travel in the
    // environment handed to RunProcess rather than being applied to the test process.
    AdaptorSetup adaptor(dir.Path());
    std::vector<std::string> images = PageImages(dir.Path(), 3);
    for (const std::string& i : images) WriteTextFile(i, "page");

    // Output bases are matched to documents by position. The second base ends in a dot on purpose:
    // "scan2." must become "scan2.pdf", not "scan2..pdf", while "scan1" without a dot gets one
    // added.
    ProcessResult run = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") + " ocr " +
                                       Quote(images[0]) + " " + Quote(images[1]) + " " + Quote(images[2]) +
                                       " --out " + Quote(dir.File("scan1")) + " --out " + Quote(dir.File("scan2.")) +
                                       " --engine-root " + engineRoot.HostArgument() + " --plugin-key " +
                                       pluginKey.HostArgument() + " --register-engine --engine-folder " + Quote(BinDir()),
                                   60000, adaptor.Environment());
    // Checked first and fatally, because after a timeout the exit code and the files tell nothing
    // about the command. The output is attached to show how far the run got.
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(0u, run.exitCode) << run.output;

    std::string registered;
    // The asserted read guards the comparison below: without the value, registered would stay
    // empty and the mismatch would hide that the key was not made at all.
    ASSERT_TRUE(engineRoot.GetString("DUDERIZ11 1", "Exe RegPath", registered));
    EXPECT_EQ(BinDir(), registered);
    std::vector<AdaptorCall> calls = adaptor.Calls("multi");
    ASSERT_EQ(2u, calls.size()) << run.output;
    EXPECT_EQ(ExpectedList({ images[0], images[1] }), calls[0].Get("images"));
    EXPECT_EQ(ExpectedList({ images[2] }), calls[1].Get("images"));
    // The numbering differs between the two sides: the plug-in's format setting 1, stored above
    // for PDF, reaches the adaptor as 3.
    EXPECT_EQ(3, calls[0].Number("format"));
    EXPECT_TRUE(FileExists(dir.File("scan1.pdf")));
    EXPECT_TRUE(FileExists(dir.File("scan2.pdf")));
    std::vector<std::string> listed = OutputLines(run.output, "output ");
    ASSERT_EQ(2u, listed.size()) << run.output;
    // A find result of 0 means the line starts with the expected text. The match ends at the
    // opening bracket, so what the host prints inside the brackets is left open.
    EXPECT_EQ(0u, listed[0].find("output " + dir.File("scan1.pdf") + " (")) << listed[0];
    EXPECT_EQ(0u, listed[1].find("output " + dir.File("scan2.pdf") + " (")) << listed[1];
}

// Here engineRoot stays empty and --register-engine is left out, so the walk over the engine keys
// finds nothing. The run has to end at apiInit with exit code 1, before apiOcr or the adaptor's
// conversion is reached.
TEST(HostOcrCommand, StopsWhenNoEngineIsReady)
{
    ScratchDir dir;
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    HostFolder host(dir, "host", true);
    AdaptorSetup adaptor(dir.Path());

    // p.png is not created by this test. That does not matter, as the run has to stop before a
    // page is needed.
    ProcessResult run = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") + " ocr " +
                                       Quote(dir.File("p.png")) + " --out " + Quote(dir.File("scan")) +
                                       " --engine-root " + engineRoot.HostArgument() + " --plugin-key " +
                                       pluginKey.HostArgument(),
                                   60000, adaptor.Environment());
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(1u, run.exitCode) << run.output;
    EXPECT_EQ((std::vector<std::string>{ "apiInit -> 0" }), OutputLines(run.output, "apiInit"));
    EXPECT_TRUE(OutputLines(run.output, "apiOcr").empty()) << run.output;
    EXPECT_TRUE(adaptor.Calls("multi").empty());
}

namespace {

// The host stand-in's ocr command over the given pages and output bases, PDF one page a document.
ProcessResult RunOcr(const ScratchDir& dir, const std::string& plugin, const std::vector<std::string>& images,
                     const std::vector<std::string>& outputs, const std::string& control = "",
                     bool withAdaptor = true)
{
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    // No PDF/A (its default is on): the host would convert through whatever library the machine registers.
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 0);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, 1);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 1);
    HostFolder host(dir, "host", withAdaptor);
    AdaptorSetup adaptor(dir.Path());
    // The control text has to be in place before the process starts. An empty one is not written,
    // which leaves the adaptor at its own defaults.
    if (!control.empty()) adaptor.SetControl(control);
    std::string command = Quote(host.Exe()) + " --plugin " + Quote(plugin) + " ocr";
    for (const std::string& i : images) command += " " + Quote(i);
    for (const std::string& o : outputs) command += " --out " + Quote(o);
    command += " --engine-root " + engineRoot.HostArgument() + " --plugin-key " + pluginKey.HostArgument() +
               " --register-engine --engine-folder " + Quote(BinDir());
    return RunProcess(command, 60000, adaptor.Environment());
}

} // namespace

// One document succeeds and one cannot be written. The good file must still be made and listed,
// yet the run as a whole exits with 1 and names document 2 alone.
TEST(HostOcrCommand, FailsAndNamesTheDocumentWithoutAFile)
{
    ScratchDir dir;
    std::vector<std::string> images = PageImages(dir.Path(), 2);
    for (const std::string& i : images) WriteTextFile(i, "page");
    // A folder with the output's exact name blocks the second document: no file can be created
    // there, while a check for mere existence would wrongly take the folder for the result.
    dir.MakeDir("taken.pdf");
    ProcessResult run = RunOcr(dir, BinDir() + "\\DUDERIZ.dll", images, { dir.File("good"), dir.File("taken") });
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(1u, run.exitCode) << run.output;
    std::vector<std::string> listed = OutputLines(run.output, "output ");
    ASSERT_EQ(2u, listed.size()) << run.output;
    EXPECT_EQ(0u, listed[0].find("output " + dir.File("good.pdf") + " (")) << listed[0];
    EXPECT_EQ("output " + dir.File("taken.pdf") + " missing", listed[1]) << "a folder is no output";
    EXPECT_NE(std::string::npos, run.output.find("ocr: document 2 has no output file")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ocr: document 1 ")) << run.output;
    EXPECT_TRUE(FileExists(dir.File("good.pdf")));
}

// The same old scan.pdf lies at the output path in both cases. When the adaptor writes nothing,
// the file must survive and the run must fail with 1; when it writes, the file must be replaced
// and the run ends with 0.
TEST(HostOcrCommand, AFileLeftFromBeforeIsNeverThisRunsResult)
{
    // adaptor control     exit  listed line (after the path)        old file kept
    const struct { const char* control; unsigned exit; const char* listed; bool kept; } cases[] = {
        { "write_output=0\n", 1, " not written by this run", true },
        { "write_output=1\n", 0, " (", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // A new folder for each case, so the second one starts from the old text again and not
        // from what the first run left behind.
        ScratchDir dir;
        std::vector<std::string> images = PageImages(dir.Path(), 1);
        WriteTextFile(images[0], "page");
        const std::string old = "an earlier scan's result";
        WriteTextFile(dir.File("scan.pdf"), old);
        ProcessResult run = RunOcr(dir, BinDir() + "\\DUDERIZ.dll", images, { dir.File("scan") }, c.control);
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(c.exit, run.exitCode) << run.output;
        std::vector<std::string> listed = OutputLines(run.output, "output ");
        ASSERT_EQ(1u, listed.size()) << run.output;
        EXPECT_EQ(0u, listed[0].find("output " + dir.File("scan.pdf") + c.listed)) << listed[0];
        // Compares whole contents, so "kept" means untouched to the last byte. In the writing case
        // the text must differ, which proves the listed file is the new one.
        EXPECT_EQ(c.kept, ReadTextFile(dir.File("scan.pdf")) == old);
        EXPECT_EQ(c.kept, run.output.find("is a file from before this run, left as it was") != std::string::npos)
            << run.output;
    }
}

// Exit code 2 stands for unusable arguments and 3 for an unusable output folder. In the last case
// the first base is fine and the second is not, so the absence of scan.pdf shows that all folders
// are checked before the first document is written.
TEST(HostOcrCommand, UnusableArgumentsAndFoldersStopBeforeAnyConversion)
{
    ScratchDir dir;
    std::vector<std::string> images = PageImages(dir.Path(), 1);
    WriteTextFile(images[0], "page");
    // A plain file in the place of a folder gives "plain\scan" a parent that exists but cannot
    // hold files, a different message from the one for a missing folder.
    WriteTextFile(dir.File("plain"), "a file where a folder should be");
    // pages                 output bases                                exit  message
    const struct { std::vector<std::string> images; std::vector<std::string> outputs; unsigned exit; std::string message; } cases[] = {
        { images, {}, 2, "ocr: no --out BASE: nowhere to write the documents" },
        { {}, { dir.File("scan") }, 2, "ocr: no page image given" },
        { images, { dir.File("no such folder\\scan") }, 3,
          "ocr: output folder " + dir.File("no such folder") + ": does not exist" },
        { images, { dir.File("scan"), dir.File("plain\\scan") }, 3,
          "ocr: output folder " + dir.File("plain") + ": a file, not a folder" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The setup inside RunOcr is local to that call and out of reach here. This one is made on
        // the same folder so that the adaptor's calls can be asked for afterwards.
        AdaptorSetup journal(dir.Path());
        ProcessResult run = RunOcr(dir, BinDir() + "\\DUDERIZ.dll", c.images, c.outputs);
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(c.exit, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
        EXPECT_TRUE(OutputLines(run.output, "apiOcr").empty()) << run.output;
        EXPECT_TRUE(journal.Calls("multi").empty());
        EXPECT_FALSE(FileExists(dir.File("scan.pdf")));
    }
}

TEST(HostOcrCommand, AMessageBoxIsPrintedAndClosedAndFailsTheRun)
{
    // Without the adaptor beside the host the plug-in shows its "Error" box at apiInit; nobody is
    // there to press it, so the host must, or the run would never end.
    ScratchDir dir;
    std::vector<std::string> images = PageImages(dir.Path(), 1);
    WriteTextFile(images[0], "page");
    ProcessResult run = RunOcr(dir, BinDir() + "\\DUDERIZ.dll", images, { dir.File("scan") }, "", false);
    // This is the real test of the box being pressed: a host that left it open would wait until
    // the 60 seconds run out.
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(1u, run.exitCode) << run.output;
    std::vector<ReportedBox> boxes = ReportedBoxes(run.output);
    ASSERT_EQ(1u, boxes.size()) << run.output;
    EXPECT_EQ("Error", boxes[0].caption);
    EXPECT_EQ("Load ZELOCR Fail.", boxes[0].text);
    // The box is reported without an owner window, so the host cannot rely on finding it through a
    // window of its own.
    EXPECT_FALSE(boxes[0].owned);
    EXPECT_NE(std::string::npos, run.output.find("closed with OK; the run fails")) << run.output;
    EXPECT_EQ((std::vector<std::string>{ "apiInit -> 0" }), OutputLines(run.output, "apiInit"));
}

// The exit code and the file check work together. Exit code 0 requires the host to find the output
// under the extension it was given, and FileExists requires the file to carry the built-in "pdf";
// if the two sides differed, one of them would fail.
TEST(HostOcrCommand, ExtensionTooLongForTheHostGivesTheBuiltInOneForFileAndHostAlike)
{
    ScratchDir dir;
    std::string folder = dir.MakeDir("plugin");
    CopyFromBin("DUDERIZ.dll", folder);
    // The resource library goes in under its regular name beside a private copy of the plug-in, so
    // the one in the bin folder is not replaced for other tests.
    CopyFromBin("DudeRiz11ResLongExt.dll", folder, "DudeRiz11Res.dll");
    std::vector<std::string> images = PageImages(dir.Path(), 1);
    WriteTextFile(images[0], "page");
    ProcessResult run = RunOcr(dir, folder + "\\DUDERIZ.dll", images, { dir.File("scan") });
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(FileExists(dir.File("scan.pdf"))) << run.output;
}

// Both runs ask to register dir's own path. In the first row the key must still name the bin
// folder afterwards; in the second it must have moved from the stale folder to dir.
TEST(HostOcrCommand, RegisteringNeverRepointsAKeyThatNamesAnotherEngine)
{
    // folder the key names before   key afterwards        why
    ScratchDir dir;
    const std::string stale = dir.MakeDir("no engine here");
    const struct { std::string before; std::string after; const char* why; } cases[] = {
        { BinDir(), BinDir(), "an engine lies there, which other scans rely on" },
        { stale, dir.Path(), "nothing lies there: the key is repointed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchKey engineRoot("engines"), pluginKey("plugin");
        engineRoot.SetString("DUDERIZ11 1", "Exe RegPath", c.before);
        HostFolder host(dir, "host", true);
        AdaptorSetup adaptor(dir.Path());
        ProcessResult run = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") +
                                           " ocr " + Quote(dir.File("p.png")) + " --out " + Quote(dir.File("scan")) +
                                           " --engine-root " + engineRoot.HostArgument() + " --plugin-key " +
                                           pluginKey.HostArgument() + " --register-engine --engine-folder " +
                                           Quote(dir.Path()),
                                       60000, adaptor.Environment());
        // Whether the scan itself works is left open, since p.png is never written. What counts is
        // the value in the key after the run.
        ASSERT_FALSE(run.timedOut) << run.output;
        std::string registered;
        ASSERT_TRUE(engineRoot.GetString("DUDERIZ11 1", "Exe RegPath", registered));
        EXPECT_EQ(c.after, registered) << run.output;
    }
}
