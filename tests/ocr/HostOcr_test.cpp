// The host stand-in's "ocr" command: a scan from the command line, in a process of its own.
#include "ConversionFixture.h"
#include "SettingsSchema.h"

using namespace testing_support;
using namespace conversion_tests;

TEST(HostOcrCommand, RegistersTheEngineAndWritesOneFilePerDocument)
{
    ScratchDir dir;
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    // PDF, one file every two pages.
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    // No PDF/A (its default is on): the host would convert through whatever library the machine registers.
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 0);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, 1);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 2);
    HostFolder host(dir, "host", true);
    AdaptorSetup adaptor(dir.Path());
    std::vector<std::string> images = PageImages(dir.Path(), 3);
    for (const std::string& i : images) WriteTextFile(i, "page");

    ProcessResult run = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") + " ocr " +
                                       Quote(images[0]) + " " + Quote(images[1]) + " " + Quote(images[2]) +
                                       " --out " + Quote(dir.File("scan1")) + " --out " + Quote(dir.File("scan2.")) +
                                       " --engine-root " + engineRoot.HostArgument() + " --plugin-key " +
                                       pluginKey.HostArgument() + " --register-engine --engine-folder " + Quote(BinDir()),
                                   60000, adaptor.Environment());
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(0u, run.exitCode) << run.output;

    std::string registered;
    ASSERT_TRUE(engineRoot.GetString("DUDERIZ11 1", "Exe RegPath", registered));
    EXPECT_EQ(BinDir(), registered);
    std::vector<AdaptorCall> calls = adaptor.Calls("multi");
    ASSERT_EQ(2u, calls.size()) << run.output;
    EXPECT_EQ(ExpectedList({ images[0], images[1] }), calls[0].Get("images"));
    EXPECT_EQ(ExpectedList({ images[2] }), calls[1].Get("images"));
    EXPECT_EQ(3, calls[0].Number("format"));
    EXPECT_TRUE(FileExists(dir.File("scan1.pdf")));
    EXPECT_TRUE(FileExists(dir.File("scan2.pdf")));
    std::vector<std::string> listed = OutputLines(run.output, "output ");
    ASSERT_EQ(2u, listed.size()) << run.output;
    EXPECT_EQ(0u, listed[0].find("output " + dir.File("scan1.pdf") + " (")) << listed[0];
    EXPECT_EQ(0u, listed[1].find("output " + dir.File("scan2.pdf") + " (")) << listed[1];
}

TEST(HostOcrCommand, StopsWhenNoEngineIsReady)
{
    ScratchDir dir;
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    HostFolder host(dir, "host", true);
    AdaptorSetup adaptor(dir.Path());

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
                     const std::vector<std::string>& outputs)
{
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    // No PDF/A (its default is on): the host would convert through whatever library the machine registers.
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 0);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, 1);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 1);
    HostFolder host(dir, "host", true);
    AdaptorSetup adaptor(dir.Path());
    std::string command = Quote(host.Exe()) + " --plugin " + Quote(plugin) + " ocr";
    for (const std::string& i : images) command += " " + Quote(i);
    for (const std::string& o : outputs) command += " --out " + Quote(o);
    command += " --engine-root " + engineRoot.HostArgument() + " --plugin-key " + pluginKey.HostArgument() +
               " --register-engine --engine-folder " + Quote(BinDir());
    return RunProcess(command, 60000, adaptor.Environment());
}

} // namespace

TEST(HostOcrCommand, FailsAndNamesTheDocumentWithoutAFile)
{
    ScratchDir dir;
    std::vector<std::string> images = PageImages(dir.Path(), 3);
    for (const std::string& i : images) WriteTextFile(i, "page");
    dir.MakeDir("taken.pdf");
    ProcessResult run = RunOcr(dir, BinDir() + "\\DUDERIZ.dll", images,
                               { dir.File("good"), dir.File("no such folder\\scan"), dir.File("taken") });
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(1u, run.exitCode) << run.output;
    std::vector<std::string> listed = OutputLines(run.output, "output ");
    ASSERT_EQ(3u, listed.size()) << run.output;
    EXPECT_EQ(0u, listed[0].find("output " + dir.File("good.pdf") + " (")) << listed[0];
    EXPECT_EQ("output " + dir.File("no such folder\\scan.pdf") + " missing", listed[1]);
    EXPECT_EQ("output " + dir.File("taken.pdf") + " missing", listed[2]) << "a folder is no output";
    EXPECT_NE(std::string::npos, run.output.find("ocr: document 2 has no output file")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ocr: document 3 has no output file")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ocr: document 1 ")) << run.output;
    EXPECT_TRUE(FileExists(dir.File("good.pdf")));
}

TEST(HostOcrCommand, ExtensionTooLongForTheHostGivesTheBuiltInOneForFileAndHostAlike)
{
    ScratchDir dir;
    std::string folder = dir.MakeDir("plugin");
    CopyFromBin("DUDERIZ.dll", folder);
    CopyFromBin("DudeRiz11ResLongExt.dll", folder, "DudeRiz11Res.dll");
    std::vector<std::string> images = PageImages(dir.Path(), 1);
    WriteTextFile(images[0], "page");
    ProcessResult run = RunOcr(dir, folder + "\\DUDERIZ.dll", images, { dir.File("scan") });
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(FileExists(dir.File("scan.pdf"))) << run.output;
}
