// Engine location: the walk over the numbered engine keys (apiLoadEngine, apiInit), the engine
// path it leaves (seen through apiGetIcon) and the handover of the module's record by apiInit.
#include "EngineFixtures.h"
#include "SettingsSchema.h"
#include <cstring>

using namespace testing_support;
using namespace engine_tests;

namespace {

// The icon of the file the plug-in's engine path names, or none.
bool PluginHasIcon(const PluginLibrary& plugin)
{
    HICON icon = plugin.Slot<PFN_apiGetIcon>(kSlotGetIcon)();
    if (icon) DestroyIcon(icon);
    return icon != nullptr;
}

void RemoveFile(const std::string& path)
{
    DeleteFileW(WidePath(path).c_str());
}

} // namespace

// One engine key per character:
//   E  "Exe RegPath" names a folder holding the engine file
//   X  the same as an expandable string
//   F  "Exe RegPath" names a folder without the engine file
//   V  the key without "Exe RegPath"
//   D  "Exe RegPath" stored as a number
//   -  no key with that number
struct LayoutCase
{
    const char* name;
    const char* keys;
    int ready;        // apiLoadEngine's result
    const char* inits; // key numbers whose engine the adaptor initialised, in order
    int pathKey;      // key whose engine path the plug-in keeps afterwards; 0: none
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class EngineLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EngineLayout, WalkReadyFlagAndEnginePath)
{
    const LayoutCase& c = GetParam();
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    ScratchKey root;
    std::vector<std::string> folders;
    for (size_t i = 0; c.keys[i]; ++i) {
        std::string key = "DUDERIZ11 " + std::to_string(i + 1);
        std::string folder = dir.MakeDir("key" + std::to_string(i + 1));
        folders.push_back(folder);
        switch (c.keys[i]) {
        case 'E': PlaceEngine(folder); root.SetString(key, "Exe RegPath", folder); break;
        case 'X': PlaceEngine(folder); root.SetString(key, "Exe RegPath", folder, REG_EXPAND_SZ); break;
        case 'F': root.SetString(key, "Exe RegPath", folder); break;
        case 'V': root.SetString(key, "Other", folder); break;
        case 'D': PlaceEngine(folder); root.SetDWord(key, "Exe RegPath", 1); break;
        case '-': break;
        }
    }
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());

    MessageBoxWatcher watcher("Error");
    EXPECT_EQ(c.ready, plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine)(root.Key()));
    EXPECT_TRUE(BoxTexts(watcher.Stop(), GetCurrentProcessId()).empty());

    std::vector<std::string> expected;
    for (const char* k = c.inits; *k; ++k) expected.push_back(EnginePathIn(folders[*k - '1']));
    // The last initialise is the key the plug-in counts as its engine (its language key later on).
    EXPECT_EQ(expected, InitPaths(adaptor));

    // Only the engine file of pathKey's folder left: an icon shows the kept path names that file.
    for (const std::string& f : folders) RemoveFile(EnginePathIn(f));
    if (c.pathKey) PlaceEngine(folders[c.pathKey - 1]);
    EXPECT_EQ(c.pathKey != 0, PluginHasIcon(plugin));
}

// name, keys, ready, initialised keys, key of the kept path
INSTANTIATE_TEST_SUITE_P(EngineLocation, EngineLayout, ::testing::Values(
    LayoutCase{ "NoKeys", "", 0, "", 0 },
    LayoutCase{ "OneEngine", "E", 1, "1", 1 },
    LayoutCase{ "ExpandableString", "X", 1, "1", 1 },
    LayoutCase{ "TwoEngines", "EE", 1, "12", 2 },
    LayoutCase{ "ThreeEngines", "EEE", 1, "123", 3 },
    LayoutCase{ "SecondWithoutEngineFile", "EF", 1, "1", 2 },
    LayoutCase{ "FirstWithoutEngineFile", "FE", 1, "2", 2 },
    LayoutCase{ "NoEngineFileAnywhere", "FF", 0, "", 2 },
    LayoutCase{ "FirstWithoutValue", "VE", 0, "", 0 },
    LayoutCase{ "FirstValueNotAString", "DE", 0, "", 0 },
    LayoutCase{ "ValuelessKeyStopsTheWalk", "EVE", 1, "1", 1 },
    LayoutCase{ "GapStopsTheWalk", "E-E", 1, "1", 1 },
    LayoutCase{ "GapAfterMissingFile", "EF-E", 1, "1", 2 }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// ---- "Exe RegPath" values around the 260-byte engine path

enum class LongValue
{
    Fits,        // 240 characters: the full path takes exactly 260 bytes
    OneTooLong,  // 241 characters: its folder holds the engine and the file a cut path would name
    CutNamesEngine, // 499 characters whose first 259 name an existing engine file
    Unreadable,  // 500 characters: more than the 500-byte read buffer takes
};

struct LongCase
{
    const char* name;
    LongValue value;
    bool engineAsKey2; // key 2 names bin's engine
    int ready;
    bool initKey1;     // the adaptor initialised key 1's engine
    bool initKey2;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongEnginePath : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongEnginePath, OnlyFullPathsThatFitAreUsed)
{
    const LongCase& c = GetParam();
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();

    std::string value;
    switch (c.value) {
    case LongValue::Fits:
        value = MakeFolderOfLength(dir.Path(), 240);
        PlaceEngine(value);
        break;
    case LongValue::OneTooLong:
        value = MakeFolderOfLength(dir.Path(), 241);
        PlaceEngine(value);
        PlaceEngine(value, "QUEN_OCR32_DLL.dl");
        break;
    case LongValue::CutNamesEngine:
    case LongValue::Unreadable: {
        std::string folder = MakeFolderOfLength(dir.Path(), 240);
        PlaceEngine(folder);
        value = EnginePathIn(folder) + "\\";
        value += std::string((c.value == LongValue::Unreadable ? 500 : 499) - value.size(), 'p');
        break;
    }
    }
    ASSERT_EQ(c.value == LongValue::Fits ? 240u : c.value == LongValue::OneTooLong ? 241u
              : c.value == LongValue::CutNamesEngine ? 499u : 500u, value.size());

    ScratchKey root;
    root.SetString("DUDERIZ11 1", "Exe RegPath", value);
    if (c.engineAsKey2) root.SetString("DUDERIZ11 2", "Exe RegPath", BinDir());
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());

    MessageBoxWatcher watcher("Error");
    EXPECT_EQ(c.ready, plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine)(root.Key()));
    EXPECT_TRUE(BoxTexts(watcher.Stop(), GetCurrentProcessId()).empty());

    std::vector<std::string> expected;
    if (c.initKey1) expected.push_back(EnginePathIn(value));
    if (c.initKey2) expected.push_back(EnginePathIn(BinDir()));
    EXPECT_EQ(expected, InitPaths(adaptor));
    if (c.initKey1) {
        EXPECT_EQ(259u, InitPaths(adaptor)[0].size());
    }
    // No cut path may name a file: the icon comes only from a whole path that was kept.
    EXPECT_EQ(c.initKey1 || c.initKey2, PluginHasIcon(plugin));
}

// name, value, key 2 with an engine, ready, key 1 initialised, key 2 initialised
INSTANTIATE_TEST_SUITE_P(EngineLocation, LongEnginePath, ::testing::Values(
    LongCase{ "Value240", LongValue::Fits, false, 1, true, false },
    LongCase{ "Value240ThenEngine", LongValue::Fits, true, 1, true, true },
    LongCase{ "Value241", LongValue::OneTooLong, false, 0, false, false },
    LongCase{ "Value241ThenEngine", LongValue::OneTooLong, true, 1, false, true },
    LongCase{ "Value499", LongValue::CutNamesEngine, false, 0, false, false },
    LongCase{ "Value499ThenEngine", LongValue::CutNamesEngine, true, 1, false, true },
    // A value that cannot be read stops the walk like a missing one.
    LongCase{ "Value500StopsTheWalk", LongValue::Unreadable, true, 0, false, false }),
    [](const ::testing::TestParamInfo<LongCase>& info) { return std::string(info.param.name); });

// ---- runs after the first

TEST(EngineLocation, EachRunStartsAfreshFromTheRegistry)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    ScratchKey root;
    std::string second = dir.MakeDir("engine2");
    PlaceEngine(second);
    root.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
    root.SetString("DUDERIZ11 2", "Exe RegPath", second);
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    auto loadEngine = plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine);
    MessageBoxWatcher watcher("Error");

    EXPECT_EQ(1, loadEngine(root.Key()));
    EXPECT_EQ(2u, adaptor.Calls("init").size());

    // Nothing registered any more: not ready, no engine path, the adaptor stays loaded.
    RegDeleteTreeA(HKEY_CURRENT_USER, (root.Path() + "\\DUDERIZ11 1").c_str());
    EXPECT_EQ(0, loadEngine(root.Key()));
    EXPECT_FALSE(PluginHasIcon(plugin));
    EXPECT_TRUE(AdaptorLoadedHere());
    EXPECT_EQ(2u, adaptor.Calls("init").size());

    // Key 1 back alone, naming a folder without the engine: still not ready, the path is key 1's.
    std::string empty = dir.MakeDir("empty");
    root.SetString("DUDERIZ11 1", "Exe RegPath", empty);
    RegDeleteTreeA(HKEY_CURRENT_USER, (root.Path() + "\\DUDERIZ11 2").c_str());
    EXPECT_EQ(0, loadEngine(root.Key()));
    EXPECT_EQ(2u, adaptor.Calls("init").size());
    PlaceEngine(empty);
    EXPECT_TRUE(PluginHasIcon(plugin));

    // With its engine file in place and key 2 back: ready again, both initialised.
    root.SetString("DUDERIZ11 2", "Exe RegPath", second);
    EXPECT_EQ(1, loadEngine(root.Key()));
    EXPECT_EQ((std::vector<std::string>{ EnginePathIn(BinDir()), EnginePathIn(second), EnginePathIn(empty),
                                         EnginePathIn(second) }),
              InitPaths(adaptor));
    EXPECT_TRUE(BoxTexts(watcher.Stop(), GetCurrentProcessId()).empty());
}

// ---- apiInit

TEST(EngineInit, WithoutEngineLeavesTheDescriptorPointer)
{
    ScratchKey root, pluginKey("plugin");
    root.SetString("DUDERIZ11 1", "Exe RegPath", BinDir() + "\\nowhere");
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    RecordingHost host;
    OcrDescriptor sentinel;
    OcrDescriptor* descriptor = &sentinel;
    EXPECT_EQ(0, plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, root.Key(), pluginKey.Key(), &host));
    EXPECT_EQ(&sentinel, descriptor);
    // The settings were not loaded: nothing was made below the plug-in's key.
    EXPECT_FALSE(pluginKey.Exists(kPrivateKeyName));
}

TEST(EngineInit, ReadyEngineHandsOverTheModuleRecord)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    ScratchKey root;
    root.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    RecordingHost host;
    auto init = plugin.Slot<PFN_apiInit>(kSlotInit);

    // A key object without a key: the settings cannot be loaded, so the module's record stays handed over.
    CRegExt noPluginKey;
    OcrDescriptor sentinel;
    OcrDescriptor* descriptor = &sentinel;
    EXPECT_EQ(0, init(&descriptor, root.Key(), noPluginKey, &host));
    ASSERT_NE(&sentinel, descriptor);
    ASSERT_NE(nullptr, descriptor);
    EXPECT_EQ(1u, adaptor.Calls("init").size());
    EXPECT_STREQ("", descriptor->name.GetString());
    EXPECT_EQ(7u, descriptor->flags);
    EXPECT_EQ(1, descriptor->option1);
    EXPECT_EQ(1, descriptor->option2);
    EXPECT_EQ(0, descriptor->option3);
    EXPECT_EQ(1, descriptor->option4);
    EXPECT_EQ(0, descriptor->option5);
    EXPECT_EQ(1, descriptor->option6);
    EXPECT_EQ(0, descriptor->pagesPerDocument);
    EXPECT_EQ(0, descriptor->pdfA);
    EXPECT_EQ(0, descriptor->resolutions.GetSize());

    // A second initialise ORs the flags in, sets its options again and leaves the rest as they are.
    OcrDescriptor* record = descriptor;
    record->name = "host's";
    record->flags = 0x100;
    record->option1 = 9;
    record->option3 = 9;
    record->option5 = 77;
    record->pagesPerDocument = 3;
    record->pdfA = 1;
    descriptor = &sentinel;
    EXPECT_EQ(0, init(&descriptor, root.Key(), noPluginKey, &host));
    EXPECT_EQ(record, descriptor);
    EXPECT_STREQ("", record->name.GetString());
    EXPECT_EQ(0x107u, record->flags);
    EXPECT_EQ(1, record->option1);
    EXPECT_EQ(0, record->option3);
    EXPECT_EQ(77, record->option5);
    EXPECT_EQ(3, record->pagesPerDocument);
    EXPECT_EQ(1, record->pdfA);
    EXPECT_EQ(2u, adaptor.Calls("init").size());
}

TEST(EngineInitHost, InitialiseThroughTheHostFindsTheEngine)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    ScratchKey root, pluginKey("plugin");
    root.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
    HostFolder host(dir, "host", true);
    HostRun run = RunHost(host, "initengine --engine-root " + Quote(root.HostArgument()) + " --plugin-key " +
                                    Quote(pluginKey.HostArgument()), adaptor);
    EXPECT_EQ(std::vector<std::string>{ "apiGetIcon -> icon" }, run.Lines("apiGetIcon")) << run.process.output;
    EXPECT_EQ(std::vector<std::string>{ "adaptor loaded" }, run.Lines("adaptor")) << run.process.output;
    EXPECT_EQ(std::vector<std::string>{ EnginePathIn(BinDir()) }, InitPaths(adaptor));
    EXPECT_TRUE(run.boxes.empty());
}
