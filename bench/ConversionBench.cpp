// The conversion's costs, printed as ratios, each as minimum / median / maximum of its runs. The
// program is the host: it loads DUDERIZ.dll, which binds the adaptor stand-in beside this program,
// and runs apiOcr under three loads:
//  (a) CPU time over wall time while the adaptor sleeps, of this process and of the prefix's
//      wineserver, both read from Linux's /proc, against a literal zero-time-out polling waiter
//      written here for comparison;
//  (b) the plug-in's time per document and per page beyond the adaptor's own, each the slope
//      between two sizes, so that the window's fixed cost drops out;
//  (c) the intervals between changes of the progress text while the adaptor blocks.
#include "Clock.h"
#include "Guard.h"
#include "HostKit.h"
#include "SettingsSchema.h"
#include "Spread.h"
#include "UnixCpu.h"
#include <shlobj.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kBenchKey[] = "Software\\DudeRizBench";
// Runs of every figure that takes seconds; the shorter ones get more.
const int kRuns = 3;
const int kQuickRuns = 5;
// (a): the waiting is read inside the first document, from after the window is up until before
// the adaptor returns, a span of three timer ticks.
const int kSleepDocuments = 2;
const int kSleepMs = 2000;
const double kWaitFrom = 0.45;
const double kWaitTo = 1.95;
const int kPollingSettleMs = 300;
const int kPollingMs = 1500;
const int kIdleMs = 1500;
// The span over which the cost of a reading is taken, and the pause around it that lets the
// kernel bring the reading thread's run time up to date.
const double kReadingSpan = 0.25;
const int kSettleMs = 20;
// (b): the two sizes of each slope.
const int kFewDocuments = 200;
const int kManyDocuments = 1200;
const int kFewPages = 10000;
const int kManyPages = 200000;
// (c)
const int kTickBlockMs = 5000;
const double kTickMs = 500;

typedef int (*PFN_Multi)(int, const wchar_t*, int, int, const wchar_t*);

void SleepUntil(double when)
{
    double left = when - Seconds();
    if (left > 0) Sleep(static_cast<DWORD>(left * 1000));
}

void WriteText(const std::string& path, const std::string& text)
{
    StdFileGuard file(std::fopen(path.c_str(), "wb"));
    if (file) std::fwrite(text.data(), 1, text.size(), file.Get());
}

// CPU seconds of this process and of its wineserver at one moment of the wall clock.
struct CpuReading
{
    double wall;
    double process;
    double server;
};

class CpuClock
{
public:
    ~CpuClock() { unixcpu::WatchThreadEnds(nullptr); }

    // False when this process cannot be found in /proc; a wineserver that is not found counts 0.
    bool Start()
    {
        unsigned long pid = unixcpu::OwnPid();
        if (!pid) return false;
        m_process.reset(new unixcpu::ThreadCpuMeter(pid, unixcpu::ThreadCpuMeter::Listing::WhenThisProcessStartsThread));
        m_processKernelAtStart = unixcpu::KernelTickSeconds(pid);
        unixcpu::WatchThreadEnds(m_process.get());
        if (unsigned long server = unixcpu::PrefixServerPid(pid)) {
            m_server.reset(new unixcpu::ThreadCpuMeter(server, unixcpu::ThreadCpuMeter::Listing::Once));
            m_serverKernelAtStart = unixcpu::KernelTickSeconds(server);
        }
        m_atStart = Now();
        return true;
    }

    CpuReading Now()
    {
        CpuReading r;
        r.wall = Seconds();
        r.process = m_process->Seconds();
        r.server = m_server ? m_server->Seconds() : 0;
        return r;
    }

    unsigned long ProcessPid() const { return m_process->Pid(); }
    unsigned long ServerPid() const { return m_server ? m_server->Pid() : 0; }

    // The meters' sums since Start against the kernel's own counts of the two processes, in 10 ms
    // ticks with ended threads included: a thread the meters missed would show here.
    void PrintCheck()
    {
        CpuReading now = Now();
        PrintCheckLine("this process's", now.process - m_atStart.process, m_process->ThreadsSeen(),
                       KernelSince(m_process->Pid(), m_processKernelAtStart));
        if (m_server)
            PrintCheckLine("the wineserver's", now.server - m_atStart.server, m_server->ThreadsSeen(),
                           KernelSince(m_server->Pid(), m_serverKernelAtStart));
    }

private:
    static double KernelSince(unsigned long pid, double atStart)
    {
        double now = unixcpu::KernelTickSeconds(pid);
        return now < 0 || atStart < 0 ? -1 : now - atStart;
    }
    static void PrintCheckLine(const char* whose, double metered, size_t threads, double kernel)
    {
        if (kernel <= 0) return;
        std::printf("check: %s %u threads ran %.3f s since the first reading, %.4f x the kernel's count (%.2f s)\n",
                    whose, static_cast<unsigned>(threads), metered, metered / kernel, kernel);
    }

    std::unique_ptr<unixcpu::ThreadCpuMeter> m_process;
    std::unique_ptr<unixcpu::ThreadCpuMeter> m_server;
    double m_processKernelAtStart = -1;
    double m_serverKernelAtStart = -1;
    CpuReading m_atStart{};
};

// CPU over wall time between pairs of readings: of this process, of its wineserver, of both.
struct CpuShare
{
    std::vector<double> process, server, both, wallMs;
    void Add(const CpuReading& from, const CpuReading& to)
    {
        double wall = to.wall - from.wall;
        process.push_back((to.process - from.process) / wall);
        server.push_back((to.server - from.server) / wall);
        both.push_back((to.process - from.process + to.server - from.server) / wall);
        wallMs.push_back(1e3 * wall);
    }
};

std::string Format(const Spread& s, const char* format)
{
    char text[96];
    std::snprintf(text, sizeof text, (std::string(format) + " / " + format + " / " + format).c_str(), s.min, s.median,
                  s.max);
    return text;
}

std::string Percent(const std::vector<double>& ratios)
{
    std::vector<double> percent;
    for (double r : ratios) percent.push_back(100 * r);
    return Format(SpreadOf(percent), "%.3f");
}

void PrintShare(const char* label, const CpuShare& share)
{
    std::printf("    %-44s %-26s %-26s %s\n", label, Percent(share.process).c_str(), Percent(share.server).c_str(),
                Percent(share.both).c_str());
}

class Bench
{
public:
    ~Bench()
    {
        // Unloaded before the key goes, so that nothing the plug-in does on unloading outlives it.
        m_plugin.Unload();
        RegDeleteTreeA(HKEY_CURRENT_USER, kBenchKey);
        DeleteFileA(m_control.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    bool Start(std::string& error)
    {
        char temp[MAX_PATH] = "";
        DWORD n = GetTempPathA(sizeof temp, temp);
        if (n == 0 || n >= sizeof temp) {
            error = "no temporary folder";
            return false;
        }
        m_folder = std::string(temp) + "duderiz-bench";
        CreateDirectoryA(m_folder.c_str(), nullptr);
        m_control = m_folder + "\\control.txt";
        SetEnvironmentVariableA("ZELOCR_CONTROL", m_control.c_str());
        SetEnvironmentVariableA("ZELOCR_JOURNAL", nullptr);
        Control(0);

        RegDeleteTreeA(HKEY_CURRENT_USER, kBenchKey);
        std::string engineKey = std::string(kBenchKey) + "\\engines\\DUDERIZ11 1";
        std::string folder = hostkit::ProgramFolder();
        RegKeyGuard key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, engineKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(),
                            nullptr) != ERROR_SUCCESS ||
            RegSetValueExA(key.Get(), "Exe RegPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>(folder.size() + 1)) != ERROR_SUCCESS) {
            error = "cannot register the engine stand-in below HKCU\\" + engineKey;
            return false;
        }
        return m_plugin.Load(std::string(), error);
    }

    // Pages per document for the next conversions: 0 is one document of all pages.
    bool Init(int pagesPerDoc)
    {
        std::string privateKey = std::string(kBenchKey) + "\\plugin\\" + kPrivateKeyName;
        RegKeyGuard key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, privateKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(),
                            nullptr) != ERROR_SUCCESS)
            return false;
        if (!SetDword(key.Get(), settings_schema::kPageSingleFile, pagesPerDoc ? 1 : 0) ||
            !SetDword(key.Get(), settings_schema::kPagesToFile, pagesPerDoc ? pagesPerDoc : 1))
            return false;
        key.Reset();

        CRegExt engineRoot, pluginKey;
        engineRoot.Open(HKEY_CURRENT_USER, (std::string(kBenchKey) + "\\engines").c_str(), KEY_READ);
        pluginKey.Open(HKEY_CURRENT_USER, (std::string(kBenchKey) + "\\plugin").c_str(), KEY_ALL_ACCESS);
        OcrDescriptor* descriptor = nullptr;
        int r = m_plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot, pluginKey, &m_host);
        m_multi = reinterpret_cast<PFN_Multi>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ZELOCR.dll"), "ZELMultiImage2File")));
        return r == 1 && m_multi;
    }

    void Control(int sleepMs) { WriteText(m_control, "write_output=0\ndoc_sleep_ms=" + std::to_string(sleepMs) + "\n"); }

    // Wall seconds of one apiOcr call.
    double Ocr(int pages, int documents)
    {
        CStringArray images, outputs;
        for (int i = 0; i < pages; ++i) images.Add(Page(i).c_str());
        for (int i = 0; i < documents; ++i) outputs.Add(Output(i).c_str());
        double t0 = Seconds();
        m_plugin.Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs);
        return Seconds() - t0;
    }

    // The adaptor alone, called as the plug-in calls it, once per document; wall seconds.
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
    static bool SetDword(HKEY key, const SettingValue& value, DWORD number)
    {
        return RegSetValueExA(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
               ERROR_SUCCESS;
    }
    std::string Page(int i) const { return m_folder + "\\page" + std::to_string(i) + ".png"; }
    std::string Output(int i) const { return m_folder + "\\doc" + std::to_string(i) + "."; }
    static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

    hostkit::PluginModule m_plugin;
    // Nothing here asks the host for a message: the kit's context shows nothing.
    hostkit::HostContextBase m_host{ "Bench", nullptr };
    PFN_Multi m_multi = nullptr;
    std::string m_folder;
    std::string m_control;
};

// One conversion whose adaptor sleeps: the whole of it, and the waiting within the first
// document, read by a watcher thread that lives from before the conversion until after it.
void MeasureSleepingConversion(Bench& bench, CpuClock& clock, CpuShare& whole, CpuShare& waiting)
{
    HandleGuard done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!done) return;
    const double start = Seconds() + 0.05;
    CpuReading from{}, to{};
    std::thread watcher([&] {
        SleepUntil(start + kWaitFrom);
        from = clock.Now();
        SleepUntil(start + kWaitTo);
        to = clock.Now();
        WaitForSingleObject(done.Get(), INFINITE);
    });
    SleepUntil(start);
    CpuReading before = clock.Now();
    bench.Ocr(kSleepDocuments, kSleepDocuments);
    CpuReading after = clock.Now();
    SetEvent(done.Get());
    watcher.join();
    whole.Add(before, after);
    waiting.Add(from, to);
}

// The waiting the description gives, written out: the waiting thread polls its event with a zero
// time-out and drains its queue, a 500 ms timer ticking in it.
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

void MeasurePollingWaiter(CpuClock& clock, CpuShare& share)
{
    HandleGuard done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!done) return;
    HandleGuard thread(CreateThread(nullptr, 0, PollingWaiterThread, done.Get(), 0, nullptr));
    if (!thread) return;
    Sleep(kPollingSettleMs);
    CpuReading from = clock.Now();
    Sleep(kPollingMs);
    CpuReading to = clock.Now();
    SetEvent(done.Get());
    WaitForSingleObject(thread.Get(), INFINITE);
    share.Add(from, to);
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

void RunCpu(Bench& bench, CpuClock& clock)
{
    // What a reading itself costs: part of every figure's span holds about one. A running thread's
    // schedstat lags by up to a scheduler tick, so one reading cannot time another; many readings
    // are timed instead, from and to a moment just after a pause.
    std::vector<double> readingProcessUs, readingServerUs;
    for (int i = 0; i < kQuickRuns; ++i) {
        Sleep(kSettleMs);
        CpuReading from = clock.Now();
        int readings = 0;
        while (clock.Now().wall - from.wall < kReadingSpan) ++readings;
        Sleep(kSettleMs);
        CpuReading to = clock.Now();
        readingProcessUs.push_back(1e6 * (to.process - from.process) / readings);
        readingServerUs.push_back(1e6 * (to.server - from.server) / readings);
    }
    std::printf("CPU from Linux's /proc: this process (Unix pid %lu)", clock.ProcessPid());
    if (clock.ServerPid()) std::printf(" and the prefix's wineserver (pid %lu)", clock.ServerPid());
    else std::printf("; the prefix's wineserver was NOT found, its CPU counts as 0");
    std::printf(",\n  each the sum of its threads' run times (schedstat, ns); a reading costs %.1f us of the\n"
                "  process's CPU and %.1f us of the wineserver's (medians)\n",
                SpreadOf(readingProcessUs).median, SpreadOf(readingServerUs).median);

    // After a first conversion has loaded what the first window of a process needs.
    bench.Control(0);
    bench.Ocr(1, 1);
    CpuShare window;
    for (int i = 0; i < kQuickRuns; ++i) {
        CpuReading from = clock.Now();
        bench.Ocr(1, 1);
        window.Add(from, clock.Now());
    }
    bench.Control(kSleepMs);
    CpuShare idle, whole, waiting, polling;
    for (int i = 0; i < kRuns; ++i) {
        CpuReading from = clock.Now();
        Sleep(kIdleMs);
        idle.Add(from, clock.Now());
    }
    for (int i = 0; i < kRuns; ++i) MeasureSleepingConversion(bench, clock, whole, waiting);
    for (int i = 0; i < kRuns; ++i) MeasurePollingWaiter(clock, polling);

    std::printf("(a) CPU time over wall time, in %% of one core\n");
    std::printf("    %-44s %-26s %-26s %s\n", "", "this process", "wineserver", "both");
    PrintShare("this program in Sleep, 1.5 s, for a baseline", idle);
    PrintShare("a conversion, the adaptor sleeping 2 x 2 s", whole);
    PrintShare("the waiting in it, 0.45 s to 1.95 s", waiting);
    std::printf("      (goal for both: at most 1%%: %s)\n", SpreadOf(waiting.both).max <= 0.01 ? "met" : "missed");
    PrintShare("zero-time-out polling waiter, 1.5 s", polling);
    PrintShare("a conversion whose adaptor returns at once", window);
    std::printf("      (the window made, shown and destroyed: %s ms of wall time)\n",
                Format(SpreadOf(window.wallMs), "%.0f").c_str());
}

// One figure of (b): the plug-in's wall time per unit beyond the adaptor's, from two sizes.
struct Slopes
{
    std::vector<double> ratio, overheadUs, adaptorUs;
    void Add(double pluginFew, double pluginMany, double adaptorFew, double adaptorMany, int few, int many)
    {
        double plugin = (pluginMany - pluginFew) / (many - few);
        double adaptor = (adaptorMany - adaptorFew) / (many - few);
        ratio.push_back((plugin - adaptor) / adaptor);
        overheadUs.push_back(1e6 * (plugin - adaptor));
        adaptorUs.push_back(1e6 * adaptor);
    }
    void Print(const char* unit) const
    {
        std::printf("      %s x the adaptor's own time per %s (%s us over the adaptor's %s us)\n",
                    Format(SpreadOf(ratio), "%.3f").c_str(), unit, Format(SpreadOf(overheadUs), "%.2f").c_str(),
                    Format(SpreadOf(adaptorUs), "%.2f").c_str());
    }
};

bool RunOverhead(Bench& bench)
{
    bench.Control(0);
    if (!bench.Init(1)) return false;
    Slopes documents;
    for (int i = 0; i < kQuickRuns; ++i) {
        double pluginFew = bench.Ocr(kFewDocuments, kFewDocuments);
        double adaptorFew = bench.AdaptorAlone(1, kFewDocuments);
        double pluginMany = bench.Ocr(kManyDocuments, kManyDocuments);
        double adaptorMany = bench.AdaptorAlone(1, kManyDocuments);
        documents.Add(pluginFew, pluginMany, adaptorFew, adaptorMany, kFewDocuments, kManyDocuments);
    }
    if (!bench.Init(0)) return false;
    Slopes pages;
    for (int i = 0; i < kQuickRuns; ++i) {
        double pluginFew = bench.Ocr(kFewPages, 1);
        double adaptorFew = bench.AdaptorAlone(kFewPages, 1);
        double pluginMany = bench.Ocr(kManyPages, 1);
        double adaptorMany = bench.AdaptorAlone(kManyPages, 1);
        pages.Add(pluginFew, pluginMany, adaptorFew, adaptorMany, kFewPages, kManyPages);
    }
    std::printf("(b) the plug-in's wall time beyond the adaptor's own, per unit: the slope between two sizes\n");
    std::printf("    per one-page document, between %d and %d documents:\n", kFewDocuments, kManyDocuments);
    documents.Print("document");
    std::printf("    per page of one document, between %d and %d pages:\n", kFewPages, kManyPages);
    pages.Print("page");
    return true;
}

bool RunTicks(Bench& bench)
{
    bench.Control(kTickBlockMs);
    std::vector<double> intervals;
    for (int run = 0; run < kRuns; ++run) {
        std::atomic<bool> stop(false);
        std::vector<double> changes;
        std::thread watcher([&] { changes = WatchProgressText(stop); });
        bench.Ocr(1, 1);
        stop = true;
        watcher.join();
        for (size_t i = 1; i < changes.size(); ++i) intervals.push_back(1e3 * (changes[i] - changes[i - 1]) / kTickMs);
    }
    std::printf("(c) intervals between progress text changes while the adaptor blocks %d ms, %d conversions\n",
                kTickBlockMs, kRuns);
    if (intervals.size() < 2) {
        std::printf("    fewer than two changes seen\n");
        return false;
    }
    Spread s = SpreadOf(intervals);
    std::printf("    %u intervals: %s x 500 ms (goal 500 +- 60 ms: %s)\n", static_cast<unsigned>(intervals.size()),
                Format(s, "%.3f").c_str(), s.min >= 0.88 && s.max <= 1.12 ? "met" : "missed");
    return true;
}

} // namespace

int main()
{
    Bench bench;
    std::string error;
    if (!bench.Start(error) || !bench.Init(1)) {
        std::fprintf(stderr, "bench: %s\n", error.empty() ? "the plug-in does not bind the adaptor stand-in beside this program" : error.c_str());
        return 1;
    }
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    std::printf("DUDERIZ conversion benchmark: %lu cores; every figure is minimum / median / maximum of its runs\n",
                system.dwNumberOfProcessors);
    if (DesktopLogPresent()) std::printf("note: the desktop's AddLog.log exists, so every document also writes log lines\n");

    CpuClock clock;
    bool cpu = clock.Start();
    if (cpu) RunCpu(bench, clock);
    else std::printf("(a) skipped: this process is not found in Linux's /proc through the Z: drive\n");
    bool ok = RunOverhead(bench) && RunTicks(bench);
    if (cpu) clock.PrintCheck();
    return ok ? 0 : 1;
}
