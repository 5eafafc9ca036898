// The export, the table's fixed slots, apiInit without an engine, and the descriptor layout.
#include "TestSupport.h"
#include "SettingsSchema.h"
#include "Guard.h"
#include <cstring>

using namespace testing_support;

namespace {

// The PE headers and export names of a module file on disk.
struct PeFacts
{
    WORD machine = 0;
    WORD magic = 0;
    WORD characteristics = 0;
    // Names in the order of the file's name table, followed by a marker entry if functions and
    // names differ in number.
    std::vector<std::string> exports;
};

// Reads the file as plain bytes without loading it, so the addresses in its headers are relative
// to a loaded image and have to go through toFile first. A field that was not reached stays zero
// or empty, which makes the caller's comparison fail.
PeFacts ReadPe(const std::string& path)
{
    PeFacts f;
    std::string bytes = ReadTextFile(path);
    if (bytes.size() < 0x200) return f;
    const char* base = bytes.data();
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    f.machine = nt->FileHeader.Machine;
    f.magic = nt->OptionalHeader.Magic;
    f.characteristics = nt->FileHeader.Characteristics;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto sections = IMAGE_FIRST_SECTION(nt);
    // Turns an image address into a pointer into bytes by finding the section that covers it. With
    // a section at 0x5000 whose data starts at file offset 0x2400, address 0x5010 gives offset
    // 0x2410. The result is null if no section covers the address, and it is valid only as long as
    // bytes lives.
    auto toFile = [&](DWORD rva) -> const char* {
        for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize)
                return base + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };
    // A module that exports nothing has a zero address here and returns with an empty list.
    if (!dir.VirtualAddress) return f;
    auto exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(toFile(dir.VirtualAddress));
    if (!exp) return f;
    auto names = reinterpret_cast<const DWORD*>(toFile(exp->AddressOfNames));
    for (DWORD i = 0; names && i < exp->NumberOfNames; ++i) f.exports.push_back(toFile(names[i]));
    // A function exported by ordinal alone has no entry in the name table. With two functions and
    // one name the marker becomes a second entry, so a comparison with a single name fails.
    if (exp->NumberOfFunctions != exp->NumberOfNames) f.exports.push_back("<unnamed export>");
    return f;
}

} // namespace

TEST(Export, PluginIsPe32I386DllWithOneExport)
{
    PeFacts f = ReadPe(BinDir() + "\\DUDERIZ.dll");
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, f.machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, f.magic);
    EXPECT_TRUE(f.characteristics & IMAGE_FILE_DLL);
    EXPECT_EQ(std::vector<std::string>{ "OcrInterfaceEntry" }, f.exports);
}

TEST(Table, EntryReturnsTheSameTableEveryCall)
{
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    auto entry = reinterpret_cast<PFN_OcrInterfaceEntry>(
        reinterpret_cast<void*>(GetProcAddress(plugin.Handle(), "OcrInterfaceEntry")));
    // The first check compares with the table obtained when the library was loaded, the second
    // compares two fresh calls.
    EXPECT_EQ(plugin.Table(), entry());
    EXPECT_EQ(entry(), entry());
}

TEST(Table, FixedResultsAndSharedFunctions)
{
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    OcrTableSlot* t = plugin.Table();

    EXPECT_EQ(6, plugin.Slot<PFN_apiInt>(kSlotGetCode)());
    EXPECT_EQ(1, plugin.Slot<PFN_apiInt>(kSlotReserved6)());
    EXPECT_EQ(1, plugin.Slot<PFN_apiInt>(kSlotReserved13)());
    EXPECT_EQ(0, plugin.Slot<PFN_apiInt>(kSlotReserved9)());
    EXPECT_EQ(0, plugin.Slot<PFN_apiInt>(kSlotReserved10)());
    plugin.Slot<PFN_apiVoid>(kSlotReserved1)();
    plugin.Slot<PFN_apiReserved8>(kSlotReserved8)(CRegExt());

    // slot groups that are one function; every other slot is a function of its own
    const std::vector<std::vector<int>> groups = { { 1, 3, 11, 12 }, { 6, 13 }, { 9, 10 } };
    // Gives slots of one group the same number and any other slot a number of its own. Slots 3 and
    // 11 both give 0, while slot 0 gives -1 and slot 5 gives -6. The negative range keeps lone
    // slots apart from the group indexes 0 to 2.
    auto groupOf = [&](int slot) {
        for (size_t g = 0; g < groups.size(); ++g)
            for (int s : groups[g])
                if (s == slot) return static_cast<int>(g);
        return -1 - slot;
    };
    for (int a = 0; a < kSlotCount; ++a) {
        EXPECT_NE(nullptr, reinterpret_cast<void*>(t[a])) << "slot " << a;
        // Works in both directions: slots of a group must share their function, and two slots that
        // are not in one group must differ. A new shared function therefore needs an entry in
        // groups.
        for (int b = a + 1; b < kSlotCount; ++b)
            EXPECT_EQ(groupOf(a) == groupOf(b), t[a] == t[b]) << "slots " << a << " and " << b;
    }
}

TEST(Table, ReservedEightReleasesItsKeyCopy)
{
    ScratchKey scratch;
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    CRegExt key = scratch.Key();
    ASSERT_TRUE(key.IsOpen());
    plugin.Slot<PFN_apiReserved8>(kSlotReserved8)(key);
    // The host's own object is untouched: the slot works on its copy.
    EXPECT_TRUE(key.IsOpen());
    // Writing through the key tests the registry handle itself, beyond what the object says about
    // its state.
    EXPECT_EQ(1, key.SetDWord(5, "still usable"));
}

TEST(ApiInit, WithoutEngineReturnsZeroAndLeavesDescriptorPointer)
{
    ScratchKey engineRoot("engines");
    ScratchKey pluginKey("settings");
    ScratchDir dir;
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    RecordingHost host;

    // A value that is neither null nor a real address, so that clearing the pointer would show up
    // as well as setting it. It is only compared, never dereferenced.
    auto sentinel = reinterpret_cast<OcrDescriptor*>(0xdeadbeef);
    OcrDescriptor* descriptor = sentinel;
    EXPECT_EQ(0, plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot.Key(), pluginKey.Key(), &host));
    EXPECT_EQ(sentinel, descriptor);
    // No settings were loaded: nothing was created below the settings key.
    EXPECT_FALSE(pluginKey.Exists(kPrivateKeyName));

    // The host context is kept all the same: apiOpenResult reaches its message service.
    std::string file = dir.File("result.txt");
    // The file must exist, because apiOpenResult shows no message for a missing one.
    WriteTextFile(file, "x");
    EXPECT_EQ(1, plugin.Slot<PFN_apiOpenResult>(kSlotOpenResult)(CString(file.c_str()), TRUE));
    ASSERT_EQ(1u, host.m_shown.size());
    EXPECT_EQ(12, host.m_shown[0].id);
}

// Views the descriptor as 32-bit words. The array takes words 0 to 4 and the name is one pointer
// in word 5, at byte 20. The page count in word 13 lies at byte 52 and pdfA at byte 56. Moving,
// adding or resizing a member before these breaks the host's view.
TEST(Descriptor, FrameworkArrayLayoutAsTheHostReadsIt)
{
    OcrDescriptor d;
    d.resolutions.Add(300);
    d.resolutions.Add(400);
    d.resolutions.Add(600);
    d.name = "summary";
    d.pagesPerDocument = 3;
    d.pdfA = 1;
    const DWORD* raw = reinterpret_cast<const DWORD*>(&d);
    // vtable, data, size, capacity, growth
    const DWORD* data = reinterpret_cast<const DWORD*>(raw[1]);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(300u, data[0]);
    EXPECT_EQ(600u, data[2]);
    EXPECT_EQ(3u, raw[2]);
    // The array may reserve more room than it uses, so only a lower bound holds.
    EXPECT_GE(raw[3], 3u);
    EXPECT_STREQ("summary", reinterpret_cast<const char*>(raw[5]));
    EXPECT_EQ(3u, raw[13]);
    EXPECT_EQ(1u, raw[14]);
}

TEST(Binaries, EveryBinaryOfTheBuildCarriesAVersionResource)
{
    WIN32_FIND_DATAA fd;
    FindHandleGuard search(FindFirstFileA((BinDir() + "\\*").c_str(), &fd));
    ASSERT_TRUE(search);
    int checked = 0;
    do {
        std::string name = fd.cFileName;
        // Names of up to four characters get an empty extension, which keeps the start position
        // from wrapping below zero. "a.dll" has five characters and gives ".dll". Folder entries
        // such as "." and ".." drop out the same way.
        std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
        if (_stricmp(ext.c_str(), ".dll") != 0 && _stricmp(ext.c_str(), ".exe") != 0) continue;
        // The GCC runtime comes with the compiler, not from this build.
        if (name.compare(0, 3, "lib") == 0) continue;
        DWORD ignored = 0;
        // The function returns 0 when the file has no version resource or cannot be read.
        EXPECT_NE(0u, GetFileVersionInfoSizeA((BinDir() + "\\" + name).c_str(), &ignored)) << name;
        ++checked;
    } while (FindNextFileA(search.Get(), &fd));
    // Keeps the test from passing on a folder where the loop found little or nothing to check.
    EXPECT_GE(checked, 10);
}
