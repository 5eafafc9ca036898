// Loading and binding the adaptor and starting the engine, seen through apiLoadEngine: in this
// process (the adaptor in bin beside the test program, the host) and in child hosts whose folder
// holds another adaptor or none.
#include "EngineFixtures.h"

using namespace testing_support;
using namespace engine_tests;

namespace {

const char kLoadFail[] = "Load ZELOCR Fail.";
const char kTableFail[] = "ZELOCR Load Function Table Fail.";
const char kInitFail[] = "Initial Engine Fail.";

// An engine root whose key 1 names bin's engine, and with keys2 a second folder's engine as key 2.
struct EngineKeys
{
    explicit EngineKeys(const ScratchDir& dir, bool twoKeys = false)
    {
        root.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
        if (twoKeys) {
            second = dir.MakeDir("engine2");
            PlaceEngine(second);
            root.SetString("DUDERIZ11 2", "Exe RegPath", second);
        }
    }
    ScratchKey root;
    std::string second;
};

} // namespace

struct InitCase
{
    const char* name;
    const char* control;
    int ready;        // apiLoadEngine's result
    bool box;         // "Initial Engine Fail." shown
    bool loadedAfter; // the adaptor is still loaded
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class InitialiseResult : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitialiseResult, DecidesReadyBoxAndWhatStaysLoaded)
{
    const InitCase& c = GetParam();
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    adaptor.SetControl(c.control);
    EngineKeys keys(dir);
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    ASSERT_FALSE(AdaptorLoadedHere());

    MessageBoxWatcher watcher("Error");
    int ready = plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine)(keys.root.Key());
    std::vector<SeenBox> boxes = watcher.Stop();

    EXPECT_EQ(c.ready, ready);
    EXPECT_EQ(c.box ? std::vector<std::string>{ kInitFail } : std::vector<std::string>{},
              BoxTexts(boxes, GetCurrentProcessId()));
    ExpectNoOwners(boxes, GetCurrentProcessId());
    EXPECT_EQ(c.loadedAfter, AdaptorLoadedHere());
    EXPECT_EQ(std::vector<std::string>{ EnginePathIn(BinDir()) }, InitPaths(adaptor));
    // The icon comes from the engine path whatever the initialise said.
    HICON icon = plugin.Slot<PFN_apiGetIcon>(kSlotGetIcon)();
    EXPECT_NE(nullptr, icon);
    if (icon) DestroyIcon(icon);
}

// name, control file, ready, box, adaptor loaded afterwards
INSTANTIATE_TEST_SUITE_P(AdaptorBinding, InitialiseResult, ::testing::Values(
    InitCase{ "Result0", "init_result=0\n", 1, false, true },
    InitCase{ "Result4", "init_result=4\n", 1, false, true },
    InitCase{ "Result4WithWord", "init_result=4\ninit_word=7\n", 1, false, true }, // the word counts only after a failure
    InitCase{ "ResultMinus1", "init_result=-1\n", 1, false, true },
    InitCase{ "Result5Word0", "init_result=5\ninit_word=0\n", 0, true, true },
    InitCase{ "Result5Word1", "init_result=5\ninit_word=1\n", 0, true, false },
    InitCase{ "Result5WordHigh", "init_result=5\ninit_word=0x80000000\n", 0, true, false }),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

TEST(AdaptorBinding, FreedAdaptorIsLoadedAgainByTheNextCall)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    EngineKeys keys(dir);
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    auto loadEngine = plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine);

    adaptor.SetControl("init_result=5\ninit_word=1\n");
    MessageBoxWatcher watcher("Error");
    EXPECT_EQ(0, loadEngine(keys.root.Key()));
    EXPECT_FALSE(AdaptorLoadedHere());

    adaptor.SetControl("init_result=0\n");
    EXPECT_EQ(1, loadEngine(keys.root.Key()));
    EXPECT_TRUE(AdaptorLoadedHere());
    EXPECT_EQ(std::vector<std::string>{ kInitFail }, BoxTexts(watcher.Stop(), GetCurrentProcessId()));
    EXPECT_EQ(2u, adaptor.Calls("init").size());
}

TEST(AdaptorBinding, LoadedOnceInitialisedAtEveryCall)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    EngineKeys keys(dir);
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());

    MessageBoxWatcher watcher("Error");
    EXPECT_EQ(1, plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine)(keys.root.Key()));
    EXPECT_EQ(1, plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine)(keys.root.Key()));
    EXPECT_TRUE(BoxTexts(watcher.Stop(), GetCurrentProcessId()).empty());
    EXPECT_EQ(2u, adaptor.Calls("init").size());

    // One reference: a single release unloads it, so the plug-in loaded the library only once.
    HMODULE adaptorModule = GetModuleHandleA("ZELOCR.dll");
    ASSERT_NE(nullptr, adaptorModule);
    FreeLibrary(adaptorModule);
    EXPECT_FALSE(AdaptorLoadedHere());
}

TEST(AdaptorBinding, EngineAreaHoldsTheWidePathOfTheEngine)
{
    // A folder name with letters of the ANSI code page beyond ASCII reaches the adaptor as UTF-16.
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    std::string folder = dir.MakeDir("Moteur \xe9t\xe9");
    PlaceEngine(folder);
    ScratchKey root;
    root.SetString("DUDERIZ11 1", "Exe RegPath", folder);
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    EXPECT_EQ(1, plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine)(root.Key()));
    std::vector<AdaptorCall> calls = adaptor.Calls("init");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(Utf8FromAnsi(EnginePathIn(folder)), calls[0].Get("path"));
    EXPECT_EQ("1", calls[0].Get("exists"));
}

// ---- child hosts: the host's folder is a scratch folder, the plug-in stays in bin

TEST(AdaptorBindingHost, AdaptorOnlyBesideThePluginIsNotFound)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    EngineKeys keys(dir);
    HostFolder host(dir, "host", false);
    ASSERT_TRUE(FileExists(BinDir() + "\\ZELOCR.dll"));

    HostRun run = RunHost(host, "loadengine --engine-root " + Quote(keys.root.HostArgument()), adaptor);
    EXPECT_EQ(std::vector<std::string>{ "apiLoadEngine -> 0" }, run.Lines("apiLoadEngine")) << run.process.output;
    EXPECT_EQ(std::vector<std::string>{ kLoadFail }, run.boxes);
    EXPECT_EQ(std::vector<std::string>{ "adaptor not loaded" }, run.Lines("adaptor")) << run.process.output;
    EXPECT_TRUE(adaptor.Calls().empty());
}

TEST(AdaptorBindingHost, AdaptorMissingWithTwoEnginesShowsTheLoadFailureTwice)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    EngineKeys keys(dir, true);
    HostFolder host(dir, "host", false);

    HostRun run = RunHost(host, "loadengine --engine-root " + Quote(keys.root.HostArgument()), adaptor);
    EXPECT_EQ(std::vector<std::string>{ "apiLoadEngine -> 0" }, run.Lines("apiLoadEngine")) << run.process.output;
    EXPECT_EQ((std::vector<std::string>{ kLoadFail, kLoadFail }), run.boxes);
    EXPECT_TRUE(adaptor.Calls().empty());
}

TEST(AdaptorBindingHost, AdaptorBesideTheHostIsFound)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    EngineKeys keys(dir);
    HostFolder host(dir, "host", true);

    HostRun run = RunHost(host, "loadengine --engine-root " + Quote(keys.root.HostArgument()), adaptor);
    EXPECT_EQ(std::vector<std::string>{ "apiLoadEngine -> 1" }, run.Lines("apiLoadEngine")) << run.process.output;
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(std::vector<std::string>{ EnginePathIn(BinDir()) }, InitPaths(adaptor));
}

TEST(AdaptorBindingHost, VariantsWithoutAnEntry)
{
    struct Case { const char* variant; const char* ready; std::vector<std::string> boxes; size_t inits; const char* loaded; };
    // adaptor copied as ZELOCR.dll, apiLoadEngine line, boxes (two engine keys), initialise calls, adaptor line
    const Case cases[] = {
        { "ZELOCR_NoString.dll", "apiLoadEngine -> 1", {}, 2, "adaptor loaded" },
        { "ZELOCR_NoMulti.dll", "apiLoadEngine -> 0", { kTableFail, kTableFail }, 0, "adaptor not loaded" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        ScratchDir dir(c.variant);
        AdaptorSetup adaptor(dir.Path());
        EngineKeys keys(dir, true);
        HostFolder host(dir, "host", false);
        CopyFromBin(c.variant, host.Path(), "ZELOCR.dll");

        HostRun run = RunHost(host, "loadengine --engine-root " + Quote(keys.root.HostArgument()), adaptor);
        EXPECT_EQ(std::vector<std::string>{ c.ready }, run.Lines("apiLoadEngine")) << run.process.output;
        EXPECT_EQ(c.boxes, run.boxes);
        EXPECT_EQ(c.inits, adaptor.Calls("init").size());
        EXPECT_EQ(std::vector<std::string>{ c.loaded }, run.Lines("adaptor")) << run.process.output;
    }
}
