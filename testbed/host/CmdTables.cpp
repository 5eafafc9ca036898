// Commands that call single table operations.
#include "Host.h"
#include <cstring>

namespace {

// Compares the slots by address, then calls a few of them and prints what they return. The results
// are not judged: the status is 0 in each case.
int RunTables(HostSession& s, const std::vector<std::string>&)
{
    OcrTableSlot* t = s.plugin.Table();
    // The position in this list is the slot number, so it has to follow the table's order.
    static const char* names[kSlotCount] = {
        "apiInit", "apiReserved1", "apiConfig", "apiReserved3", "apiOcr", "apiGetIcon", "apiReserved6",
        "apiLoadEngine", "apiReserved8", "apiReserved9", "apiReserved10", "apiReserved11", "apiReserved12",
        "apiReserved13", "apiOpenResult", "apiGetExtension", "apiGetCode" };
    for (int i = 0; i < kSlotCount; ++i) {
        // Looks for the earliest slot with the same address and stops there. If slots 1, 3 and 8
        // held one function, 3 and 8 would both name slot 1, and slot 1 would name none.
        int same = -1;
        for (int j = 0; j < i && same < 0; ++j)
            if (t[j] == t[i]) same = j;
        std::printf("slot %d %s", i, names[i]);
        if (same >= 0) std::printf(": same function as slot %d", same);
        std::printf("\n");
    }
    std::printf("apiReserved6 -> %d\n", s.plugin.Slot<PFN_apiInt>(kSlotReserved6)());
    std::printf("apiReserved9 -> %d\n", s.plugin.Slot<PFN_apiInt>(kSlotReserved9)());
    std::printf("apiReserved10 -> %d\n", s.plugin.Slot<PFN_apiInt>(kSlotReserved10)());
    std::printf("apiReserved13 -> %d\n", s.plugin.Slot<PFN_apiInt>(kSlotReserved13)());
    std::printf("apiGetCode -> %d\n", s.plugin.Slot<PFN_apiInt>(kSlotGetCode)());

    // apiInit with empty keys: no engine can be found below them.
    OcrDescriptor* descriptor = nullptr;
    // One unopened key object serves as both engine root and settings key.
    CRegExt none;
    int r = s.plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, none, none, &s.context);
    std::printf("apiInit (no engine keys) -> %d, descriptor %s\n", r, descriptor ? "set" : "not set");
    return 0;
}

int RunExtension(HostSession& s, const std::vector<std::string>&)
{
    // Starts empty, so the line below prints "" if nothing is copied.
    char buffer[64] = "";
    int r = s.plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(buffer);
    std::printf("apiGetExtension -> %d \"%s\"\n", r, buffer);
    return 0;
}

// The first argument is taken as the file, so FILE has to come before --no-open. Without any
// argument the status is 2; otherwise it is 0, with apiOpenResult's value only printed.
int RunOpen(HostSession& s, const std::vector<std::string>& args)
{
    if (args.empty()) { std::fprintf(stderr, "open: which file?\n"); return 2; }
    BOOL open = HasFlag(args, "--no-open") ? FALSE : TRUE;
    int r = s.plugin.Slot<PFN_apiOpenResult>(kSlotOpenResult)(CString(args[0].c_str()), open);
    std::printf("apiOpenResult -> %d\n", r);
    return 0;
}

HostCommand tables("tables", "", "lists the table's slots, calls the fixed-result slots and apiInit without engine keys",
                   RunTables);
HostCommand extension("extension", "", "prints what apiGetExtension copies for the current format", RunExtension);
HostCommand open("open", "FILE [--no-open]", "asks the plug-in to open a produced file (apiOpenResult)", RunOpen);

} // namespace
