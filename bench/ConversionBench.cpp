// The conversion's costs, printed as ratios. The program is the host: it loads DUDERIZ.dll, which
// binds the adaptor stand-in beside this program, and runs apiOcr under three loads:
//  (a) CPU time of this process over wall time while the adaptor sleeps per document, against a
//      literal zero-time-out polling waiter written here for comparison;
//  (b) the plug-in's time per document beyond the adaptor's own, for 10,000 one-page documents
//      and for one 10,000-page document;
//  (c) the intervals between changes of the progress text while the adaptor blocks.
#include "HostContract.h"
#include <shlobj.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kBenchKey[] = "Software\\DudeRizBench";
const int kManyDocuments = 10000;
const int kSleepDocuments = 4;
const int kSleepMs = 1000;
const int kTickBlockMs = 5000;

typedef int (*PFN_Multi)(int, const wchar_t*, int, int, const wchar_t*);

// A host context that shows nothing: nothing here asks the host for a message.
class BenchHost : public HostContext, public HostMessageService
{
public:
    const CString& GetCaption() const override { return m_caption; }
    HICON GetIcon() const override { return nullptr; }
    HostMessageService* GetMessageService() const override { return const_cast<BenchHost*>(this); }
    void GetMessageText(int, char* buffer, int bufferSize) override { if (bufferSize > 0) buffer[0] = '\0'; }
    void ShowMessage(HWND, int, const char*, int, const char*, UINT, HICON) override {}
private:
    CString m_caption = "Bench";
};

double Seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto toSeconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return toSeconds(kernel) + toSeconds(user);
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    char* slash = std::strrchr(path, '\\');
    if (slash) *slash = '\0';
    return path;
}

void WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

class Bench
{
public:
    Bench() : m_module(nullptr), m_table(nullptr), m_multi(nullptr) {}
    ~Bench()
    {
        if (m_module) FreeLibrary(m_module);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBenchKey);
        DeleteFileA(m_control.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    bool Start()
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        m_folder = std::string(temp) + "duderiz-bench";
        CreateDirectoryA(m_folder.c_str(), nullptr);
        m_control = m_folder + "\\control.txt";
        SetEnvironmentVariableA("ZELOCR_CONTROL", m_control.c_str());
        SetEnvironmentVariableA("ZELOCR_JOURNAL", nullptr);
        Control(0);

        RegDeleteTreeA(HKEY_CURRENT_USER, kBenchKey);
        std::string engineKey = std::string(kBenchKey) + "\\engines\\DUDERIZ11 1";
        std::string folder = ProgramFolder();
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, engineKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr))
            return false;
        RegSetValueExA(h, "Exe RegPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(h);

        m_module = LoadLibraryA((folder + "\\DUDERIZ.dll").c_str());
        if (!m_module) return false;
        auto entry = reinterpret_cast<PFN_OcrInterfaceEntry>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "OcrInterfaceEntry")));
        m_table = entry ? entry() : nullptr;
        return m_table != nullptr;
    }

    // Pages per document for the next Init: 0 is one document of all pages.
    bool Init(int pagesPerDoc)
    {
        std::string privateKey = std::string(kBenchKey) + "\\plugin\\Private";
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, privateKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr))
            return false;
        DWORD single = pagesPerDoc ? 1 : 0, pages = pagesPerDoc ? pagesPerDoc : 1;
        RegSetValueExA(h, "Page Single File", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&single), sizeof single);
        RegSetValueExA(h, "PagesToFile", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pages), sizeof pages);
        RegCloseKey(h);

        CRegExt engineRoot, pluginKey;
        engineRoot.Open(HKEY_CURRENT_USER, (std::string(kBenchKey) + "\\engines").c_str(), KEY_READ);
        pluginKey.Open(HKEY_CURRENT_USER, (std::string(kBenchKey) + "\\plugin").c_str(), KEY_ALL_ACCESS);
        OcrDescriptor* descriptor = nullptr;
        int r = reinterpret_cast<PFN_apiInit>(m_table[kSlotInit])(&descriptor, engineRoot, pluginKey, &m_host);
        m_multi = reinterpret_cast<PFN_Multi>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ZELOCR.dll"), "ZELMultiImage2File")));
        return r == 1 && m_multi;
    }

    void Control(int sleepMs) { WriteFile(m_control, "write_output=0\ndoc_sleep_ms=" + std::to_string(sleepMs) + "\n"); }

    double Ocr(int pages, int documents)
    {
        CStringArray images, outputs;
        for (int i = 0; i < pages; ++i) images.Add(Page(i).c_str());
        for (int i = 0; i < documents; ++i) outputs.Add(Output(i).c_str());
        double t0 = Seconds();
        reinterpret_cast<PFN_apiOcr>(m_table[kSlotOcr])(&images, &outputs);
        return Seconds() - t0;
    }

    // The adaptor alone, called as the plug-in calls it, once per document.
    double AdaptorAlone(int pagesPerDocument, int documents)
    {
        std::wstring list;
        for (int i = 0; i < pagesPerDocument; ++i) list += Wide(Page(i)) + L",";
        std::wstring output = Wide(Output(0) + "txt");
        double t0 = Seconds();
        for (int i = 0; i < documents; ++i) m_multi(1, list.c_str(), 0, 0, output.c_str());
        return Seconds() - t0;
    }

private:
    std::string Page(int i) const { return m_folder + "\\page" + std::to_string(i) + ".png"; }
    std::string Output(int i) const { return m_folder + "\\doc" + std::to_string(i) + "."; }
    static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

    HMODULE m_module;
    OcrTableSlot* m_table;
    PFN_Multi m_multi;
    BenchHost m_host;
    std::string m_folder;
    std::string m_control;
};

// The waiting the description gives, written out: the waiting thread polls its event with a zero
// time-out and drains its queue (a 500 ms timer ticking in it), the job thread sleeps as in the
// adaptor, then polls the thread's end the same way.
DWORD WINAPI PollingWaiterThread(LPVOID done)
{
    UINT_PTR timer = SetTimer(nullptr, 0, 500, nullptr);
    MSG msg;
    while (WaitForSingleObject(static_cast<HANDLE>(done), 0) != WAIT_OBJECT_0)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    KillTimer(nullptr, timer);
    return 0;
}

double PollingWaiterCpuOverWall(int sleepMs)
{
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    double cpu0 = ProcessCpuSeconds(), t0 = Seconds();
    HANDLE thread = CreateThread(nullptr, 0, PollingWaiterThread, done, 0, nullptr);
    Sleep(static_cast<DWORD>(sleepMs));
    SetEvent(done);
    MSG msg;
    while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    double ratio = (ProcessCpuSeconds() - cpu0) / (Seconds() - t0);
    CloseHandle(thread);
    CloseHandle(done);
    return ratio;
}

BOOL CALLBACK FindProgress(HWND h, LPARAM lp)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t title[32] = L"";
    InternalGetWindowText(h, title, 32);
    if (pid == GetCurrentProcessId() && std::wcscmp(title, L"DUDERIZ11") == 0 && IsWindowVisible(h)) {
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
    }
    return TRUE;
}

// Times of every change of the progress text, read every millisecond without a message.
std::vector<double> WatchProgressText(std::atomic<bool>& stop)
{
    std::vector<double> changes;
    std::wstring last;
    while (!stop) {
        HWND window = nullptr;
        EnumWindows(FindProgress, reinterpret_cast<LPARAM>(&window));
        if (window) {
            wchar_t text[64] = L"";
            InternalGetWindowText(GetDlgItem(window, 8001), text, 64);
            if (text != last) {
                if (!last.empty()) changes.push_back(Seconds());
                last = text;
            }
        }
        Sleep(1);
    }
    return changes;
}

bool DesktopLogPresent()
{
    char desktop[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop))) return false;
    return GetFileAttributesA((std::string(desktop) + "\\AddLog.log").c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int main()
{
    Bench bench;
    if (!bench.Start() || !bench.Init(1)) {
        std::fprintf(stderr, "bench: cannot load DUDERIZ.dll or bind the adaptor stand-in beside this program\n");
        return 1;
    }
    std::printf("DUDERIZ conversion benchmark (process CPU only: Wine's wineserver is another process)\n");
    if (DesktopLogPresent()) std::printf("note: the desktop's AddLog.log exists, so every document also writes log lines\n");

    // (a), after a first conversion has loaded what the first window of a process needs. A
    // conversion's CPU is the window's fixed cost (made, shown, destroyed) plus its waiting.
    bench.Control(0);
    bench.Ocr(1, 1);
    const int kFixedRuns = 3;
    double fixedCpu = 0, fixedWall = 0;
    for (int i = 0; i < kFixedRuns; ++i) {
        double c = ProcessCpuSeconds(), w = Seconds();
        bench.Ocr(1, 1);
        fixedCpu += (ProcessCpuSeconds() - c) / kFixedRuns;
        fixedWall += (Seconds() - w) / kFixedRuns;
    }
    bench.Control(kSleepMs);
    double cpu0 = ProcessCpuSeconds(), t0 = Seconds();
    bench.Ocr(kSleepDocuments, kSleepDocuments);
    double wholeCpu = ProcessCpuSeconds() - cpu0, wholeWall = Seconds() - t0;
    double waitingRatio = std::max(0.0, wholeCpu - fixedCpu) / (wholeWall - fixedWall);
    double pollingRatio = PollingWaiterCpuOverWall(kSleepDocuments * kSleepMs);
    std::printf("(a) CPU time over wall time while the adaptor sleeps %d x %d ms (process times tick in 10 ms)\n",
                kSleepDocuments, kSleepMs);
    std::printf("    the whole conversion:                          %.4f  (%.2f%%)\n", wholeCpu / wholeWall,
                100 * wholeCpu / wholeWall);
    std::printf("      of it the window, made and destroyed:        %.0f ms CPU per conversion\n", 1e3 * fixedCpu);
    std::printf("    the waiting, MsgWaitForMultipleObjectsEx:      %.4f  (%.2f%%, goal <= 1%%)\n", waitingRatio,
                100 * waitingRatio);
    std::printf("    zero-time-out polling waiter, for comparison:  %.4f  (%.2f%%)\n", pollingRatio, 100 * pollingRatio);

    // (b)
    bench.Control(0);
    double manyPlugin = bench.Ocr(kManyDocuments, kManyDocuments);
    double manyAdaptor = bench.AdaptorAlone(1, kManyDocuments);
    if (!bench.Init(0)) return 1;
    double onePlugin = bench.Ocr(kManyDocuments, 1);
    double oneAdaptor = bench.AdaptorAlone(kManyDocuments, 1);
    double manyOverhead = (manyPlugin - manyAdaptor) / kManyDocuments;
    double oneOverhead = onePlugin - oneAdaptor;
    std::printf("(b) the plug-in's time per document beyond the adaptor's own\n");
    std::printf("    %d one-page documents: %.1f us per document over the adaptor's %.1f us = %.3f x the adaptor's time\n",
                kManyDocuments, 1e6 * manyOverhead, 1e6 * manyAdaptor / kManyDocuments, manyOverhead * kManyDocuments / manyAdaptor);
    std::printf("    one %d-page document:  %.2f ms over the adaptor's %.2f ms = %.3f x the adaptor's time (%.2f us per page)\n",
                kManyDocuments, 1e3 * oneOverhead, 1e3 * oneAdaptor, oneOverhead / oneAdaptor,
                1e6 * oneOverhead / kManyDocuments);

    // (c)
    bench.Control(kTickBlockMs);
    std::atomic<bool> stop(false);
    std::vector<double> changes;
    std::thread watcher([&] { changes = WatchProgressText(stop); });
    bench.Ocr(1, 1);
    stop = true;
    watcher.join();
    std::printf("(c) intervals between progress text changes while the adaptor blocks %d ms\n", kTickBlockMs);
    if (changes.size() < 2) {
        std::printf("    fewer than two changes seen\n");
        return 1;
    }
    double lo = 1e9, hi = 0, sum = 0;
    for (size_t i = 1; i < changes.size(); ++i) {
        double d = 1e3 * (changes[i] - changes[i - 1]);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        sum += d;
    }
    double mean = sum / static_cast<double>(changes.size() - 1);
    std::printf("    %u intervals: min %.1f ms, mean %.1f ms, max %.1f ms = %.3f / %.3f / %.3f x 500 ms (goal 500 +- 60 ms: %s)\n",
                static_cast<unsigned>(changes.size() - 1), lo, mean, hi, lo / 500, mean / 500, hi / 500,
                lo >= 440 && hi <= 560 ? "met" : "missed");
    return 0;
}
