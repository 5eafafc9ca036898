// Whose resources the plug-in reads: its module state, its resource module, and the host's state.
#include "TestSupport.h"
#include "SettingsSchema.h"
#include <cstring>

using namespace testing_support;

namespace {

// Calls the plug-in's extension slot with a buffer of its own and returns the text. Byte 4 must
// keep its fill value, so the slot may write at most four bytes: three characters and the NUL. The
// plug-in has to be loaded before this is called.
std::string Extension(const PluginLibrary& plugin)
{
    char buffer[32];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(1, plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(buffer));
    EXPECT_EQ(0x5A, static_cast<unsigned char>(buffer[4])) << "wrote past the extension's NUL";
    return buffer;
}

} // namespace

TEST(ModuleState, ExtensionComesFromThePluginAndHostStateIsBack)
{
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    CString before;
    // String 2 belongs to the test program's own table. Reading it with the plug-in already loaded
    // gives the value to compare with after the call.
    ASSERT_TRUE(before.LoadString(2));
    ASSERT_EQ(CString("#test text"), before);

    EXPECT_EQ("txt", Extension(plugin));

    // Back in the host's state: its own table answers again, and its resource handle is current.
    CString after;
    ASSERT_TRUE(after.LoadString(2));
    EXPECT_EQ(CString("#test text"), after);
    EXPECT_EQ(GetModuleHandleA(nullptr), AfxGetResourceHandle());
}

// layout of a scratch plug-in folder                    extension for format 0
struct ResourceCase
{
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* besidePlugin; // copied there as DudeRiz11Res.dll; null: none
    const char* expected;    // format 0, before apiInit
    const char* expectedPdf; // format 1 loaded from the settings
};

class ResourceModule : public ::testing::TestWithParam<ResourceCase> {};

// Each case gets a fresh plug-in folder, so only the file copied there can supply the strings.
TEST_P(ResourceModule, StringsComeFromTheModuleBesideThePlugin)
{
    const ResourceCase& c = GetParam();
    ScratchDir dir;
    std::string folder = dir.MakeDir("plugin");
    CopyFromBin("DUDERIZ.dll", folder);
    if (c.besidePlugin) CopyFromBin(c.besidePlugin, folder, "DudeRiz11Res.dll");
    std::string resPath = folder + "\\DudeRiz11Res.dll";
    {
        // The scope closes before the last check, because the plug-in must be unloaded by then.
        PluginLibrary plugin(folder + "\\DUDERIZ.dll");
        ASSERT_TRUE(plugin.Loaded());
        EXPECT_EQ(c.expected, Extension(plugin));
        // The lookup uses the full path, so a module of the same name from another folder does not
        // count. Without a copied file both sides are false.
        EXPECT_EQ(c.besidePlugin != nullptr, GetModuleHandleA(resPath.c_str()) != nullptr);

        ScratchKey engineRoot("engine"), pluginKey("settings");
        engineRoot.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
        // Format 1 has to be stored before apiInit, which loads the settings. The second Extension
        // call then answers for that format.
        pluginKey.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
        RecordingHost host;
        OcrDescriptor* descriptor = nullptr;
        ASSERT_EQ(1, plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot.Key(), pluginKey.Key(), &host));
        EXPECT_EQ(c.expectedPdf, Extension(plugin));
    }
    // Unloading the plug-in frees its resource module.
    EXPECT_EQ(nullptr, GetModuleHandleA(resPath.c_str()));
}

// "atx" and "apd" can only come from the alternative module. In the LongExtensions case the module
// is loaded as well, yet the answers equal those without one.
INSTANTIATE_TEST_SUITE_P(Layouts, ResourceModule,
                         ::testing::Values(ResourceCase{ "Present", "DudeRiz11ResAlt.dll", "atx", "apd" },
                                           ResourceCase{ "Absent", nullptr, "txt", "pdf" },
                                           // Texts longer than the host's four bytes: the built-in ones.
                                           ResourceCase{ "LongExtensions", "DudeRiz11ResLongExt.dll", "txt", "pdf" }),
                         [](const ::testing::TestParamInfo<ResourceCase>& i) { return i.param.name; });

TEST(ResourceModule, OnlyBesideTheHostIsNotUsed)
{
    ScratchDir dir;
    HostFolder host(dir, "host", false);
    CopyFromBin("DudeRiz11ResAlt.dll", host.Path(), "DudeRiz11Res.dll");
    std::string plugin = dir.MakeDir("plugin");
    CopyFromBin("DUDERIZ.dll", plugin);

    // A separate process is needed, since the folder of the running program is part of the case.
    // An answer of "txt" rather than "atx" shows that the module beside the host was passed over.
    ProcessResult r = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(plugin + "\\DUDERIZ.dll") + " extension");
    EXPECT_EQ(0u, r.exitCode) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("apiGetExtension -> 1 \"txt\"")) << r.output;
}

TEST(HostStandIn, ReportsTheTable)
{
    ScratchDir dir;
    HostFolder host(dir, "host", false);
    CopyFromBin("DUDERIZ.dll", host.Path());
    ProcessResult r = RunProcess(Quote(host.Exe()) + " tables");
    EXPECT_EQ(0u, r.exitCode) << r.output;
    for (const char* line : { "slot 10 apiReserved10: same function as slot 9", "apiGetCode -> 6",
                              "apiInit (no engine keys) -> 0, descriptor not set" })
        EXPECT_NE(std::string::npos, r.output.find(line)) << line << "\n" << r.output;
}
