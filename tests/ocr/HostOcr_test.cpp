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
