/*
 * Counts what the process holds by walking the system's tables and lists itself: handle values,
 * the GDI table, windows, a thread snapshot, the address space and the heaps. CountProcess runs
 * the counters one after another, so its figures are not taken at one instant. CheckCounters
 * proves the same counters first: it counts, creates a sample object, counts again, removes it and
 * counts a third time. Those comparisons are mostly exact, so other threads must not create or
 * free objects meanwhile.
 */
#include "ProcessCounters.h"
#include "Guard.h"
#include <tlhelp32.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Kernel handles are multiples of four; the table is walked until a long run of free slots.
long CountHandles()
{
    const unsigned kMaxHandle = 1u << 20;
    // 2048 free slots in a row cover 8192 handle values. An open handle beyond such a gap is not
    // counted, and kMaxHandle bounds the walk in any case.
    const unsigned kFreeRunEnd = 2048;
    long count = 0;
    unsigned freeRun = 0;
    for (unsigned value = 4; value < kMaxHandle && freeRun < kFreeRunEnd; value += 4) {
        DWORD flags = 0;
        // The call fails for a value that is not an open handle, so its success alone marks a used
        // slot; flags is not looked at.
        if (GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)), &flags)) {
            ++count;
            freeRun = 0;
        } else {
            ++freeRun;
        }
    }
    return count;
}

// The GDI handle table that the process environment block points to: 65,536 entries of 24 bytes,
// each with the handle's upper word and its type (0: free). Wine keeps one table per process and
// leaves the owner field 0, so every used entry is this process's, stock objects included.
#pragma pack(push, 1)
struct GdiTableEntry
{
    unsigned long long object;
    unsigned short ownerProcess;
    unsigned short count;
    unsigned short unique;
    unsigned char type;
    unsigned char flags;
    unsigned long long userPointer;
};
#pragma pack(pop)
static_assert(sizeof(GdiTableEntry) == 24, "GDI table entry is 24 bytes");
const unsigned kGdiTableEntries = 0x10000;
const unsigned kTebPebOffset = 0x30;      // 32-bit thread environment block
const unsigned kPebGdiTableOffset = 0x94; // 32-bit process environment block

// GCC 12 takes the inline fs read of NtCurrentTeb for an access to an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
const GdiTableEntry* GdiTable()
{
    // Follows two pointers, from thread block to process block to table. Both offsets and the
    // pointer size hold for a 32-bit build only.
    const unsigned char* teb = reinterpret_cast<const unsigned char*>(NtCurrentTeb());
    const unsigned char* peb = *reinterpret_cast<const unsigned char* const*>(teb + kTebPebOffset);
    return *reinterpret_cast<const GdiTableEntry* const*>(peb + kPebGdiTableOffset);
}
#pragma GCC diagnostic pop

// True when the table's entry for object describes it; the counts are only trusted then.
bool GdiTableHolds(HGDIOBJ object)
{
    const GdiTableEntry* table = GdiTable();
    if (!table) return false;
    ULONG_PTR h = reinterpret_cast<ULONG_PTR>(object);
    // The low 16 bits of a handle are the index, which therefore stays within the 65,536 entries,
    // and the high 16 bits must match unique. Handle 0x00120034 means entry 0x34 with unique 0x12.
    const GdiTableEntry& e = table[h & 0xFFFF];
    return e.type != 0 && e.unique == (h >> 16);
}

long CountGdiObjects()
{
    const GdiTableEntry* table = GdiTable();
    // -1 keeps an unreadable table apart from a count of zero.
    if (!table) return -1;
    long count = 0;
    for (unsigned i = 0; i < kGdiTableEntries; ++i)
        if (table[i].type != 0) ++count;
    return count;
}

// The LPARAM carries the address of the caller's long. Returning TRUE keeps the enumeration going;
// FALSE would end it early.
BOOL CALLBACK CountChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<long*>(count);
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Enumeration passes over the windows of all processes, so foreign ones are dropped here.
    // EnumChildWindows also reaches grandchildren, so CountChild need not recurse.
    if (process == GetCurrentProcessId()) {
        ++*reinterpret_cast<long*>(count);
        EnumChildWindows(window, CountChild, count);
    }
    return TRUE;
}

long CountWindows()
{
    long count = 0;
    EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
    // Message-only windows are not top-level windows and EnumWindows passes them over.
    for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
         w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr))
        CountTopLevel(w, reinterpret_cast<LPARAM>(&count));
    return count;
}

long CountThreads()
{
    // A thread snapshot covers the whole system whatever process number is passed, hence the owner
    // check in the loop.
    HandleGuard snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot.Valid()) return -1;
    THREADENTRY32 entry = {};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    long count = 0;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    return count;
}

long long PrivateCommitted()
{
    long long total = 0;
    MEMORY_BASIC_INFORMATION info;
    // Goes from region to region, starting at address 0, until VirtualQuery no longer fills info,
    // which happens past the top of the user address space.
    for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        // A region that ends at the top of the address space makes next wrap around to 0; without
        // this check the walk would start over and never end.
        if (next <= at) break;
        at = next;
    }
    return total;
}

long long HeapInUse()
{
    std::vector<HANDLE> heaps(64);
    DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    // GetProcessHeaps returns the number of heaps even when the array is too small, so a second
    // call with enough room follows.
    if (n > heaps.size()) {
        heaps.resize(n);
        n = GetProcessHeaps(n, heaps.data());
    }
    long long total = 0;
    // n can exceed the array again if a heap is created between the two calls, so the size bounds
    // the loop as well.
    for (DWORD i = 0; i < n && i < heaps.size(); ++i) {
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked adds nothing to the total.
        if (!HeapLock(heaps[i])) continue;
        // A zeroed entry makes HeapWalk start at the heap's first block. Only busy blocks are
        // summed, free ones are not.
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
}

// Keeps the sample thread of CheckCounters alive until the event is set, so that it is there to be
// counted.
DWORD WINAPI WaitForEvent(LPVOID event)
{
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

void Line(std::string& report, const char* kind, long long before, long long with, long long after, bool ok)
{
    char line[160];
    std::snprintf(line, sizeof line, "  %-22s %lld -> %lld with one more -> %lld after removing it: %s\n", kind, before,
                  with, after, ok ? "counted" : "NOT COUNTED");
    report += line;
}

} // namespace

ProcessCounts CountProcess()
{
    ProcessCounts c;
    c.handles = CountHandles();
    c.gdiObjects = CountGdiObjects();
    c.windows = CountWindows();
    c.threads = CountThreads();
    c.privateBytes = PrivateCommitted();
    c.heapBytes = HeapInUse();
    return c;
}

// A failed check does not end the function: all is only narrowed, so the report still gets its
// line for every kind.
bool CheckCounters(std::string& report)
{
    bool all = true;

    long before = CountHandles();
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    long with = CountHandles();
    CloseHandle(event);
    long after = CountHandles();
    bool ok = with == before + 1 && after == before;
    Line(report, "handles", before, with, after, ok);
    all &= ok;

    before = CountGdiObjects();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    with = CountGdiObjects();
    // Must come before DeleteObject, while the pen still has its table entry.
    bool described = GdiTableHolds(pen);
    DeleteObject(pen);
    after = CountGdiObjects();
    ok = described && with == before + 1 && after == before;
    Line(report, "GDI objects", before, with, after, ok);
    all &= ok;

    // A thread's first window brings the thread's input method window with it, and its last takes
    // it away: an anchor window keeps it in place while the two counted ones come and go.
    HWND anchor = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    before = CountWindows();
    // One ordinary and one message-only window, so that both searches in CountWindows are tried:
    // 13 windows must become 15. Neither is made visible.
    HWND window = CreateWindowExA(0, "STATIC", "counter check", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND message = CreateWindowExA(0, "STATIC", "counter check", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    with = CountWindows();
    DestroyWindow(window);
    DestroyWindow(message);
    after = CountWindows();
    DestroyWindow(anchor);
    ok = with == before + 2 && after == before;
    Line(report, "windows (+2)", before, with, after, ok);
    all &= ok;

    before = CountThreads();
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, release, 0, nullptr);
    with = CountThreads();
    SetEvent(release);
    // The thread must have ended before the last count, or it would still be seen. The event is
    // closed after that, since the thread waits on it.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(release);
    after = CountThreads();
    ok = with == before + 1 && after == before;
    Line(report, "threads", before, with, after, ok);
    all &= ok;

    const SIZE_T kBlock = 1 << 20;
    long long pBefore = PrivateCommitted();
    void* block = VirtualAlloc(nullptr, kBlock, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    long long pWith = PrivateCommitted();
    VirtualFree(block, 0, MEM_RELEASE);
    long long pAfter = PrivateCommitted();
    // The growth can be exact because 1 MiB is a whole number of pages, 256 of 4 KiB.
    ok = block && pWith - pBefore == static_cast<long long>(kBlock) && pAfter == pBefore;
    Line(report, "private bytes (+1 MiB)", pBefore, pWith, pAfter, ok);
    all &= ok;

    const size_t kBytes = 265;
    long long hBefore = HeapInUse();
    void* bytes = std::malloc(kBytes);
    long long hWith = HeapInUse();
    std::free(bytes);
    long long hAfter = HeapInUse();
    // The heap may round a block up, so a growth from 265 to 328 bytes passes. After the free the
    // total must be back exactly.
    ok = bytes && hWith - hBefore >= static_cast<long long>(kBytes) && hWith - hBefore < 64 + static_cast<long long>(kBytes) &&
         hAfter == hBefore;
    Line(report, "heap bytes (+265)", hBefore, hWith, hAfter, ok);
    all &= ok;
    return all;
}
