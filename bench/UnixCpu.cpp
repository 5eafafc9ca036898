#include "UnixCpu.h"
#include "ProcText.h"
#include <atomic>
#include <cstdlib>
#include <vector>

namespace unixcpu {

namespace {

// Linux's user-space clock tick, fixed at 100 per second on x86.
const double kTicksPerSecond = 100.0;

std::atomic<ThreadCpuMeter*> g_endsWatched(nullptr);
// Threads of this process started so far, counted from the start of the program.
std::atomic<unsigned long> g_threadsStarted(0);

class Lock
{
public:
    explicit Lock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~Lock() { LeaveCriticalSection(&m_section); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
private:
    CRITICAL_SECTION& m_section;
};

FileHandleGuard OpenLinuxFile(const std::string& unixPath)
{
    return FileHandleGuard(CreateFileA(ZDrivePath(unixPath).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
}

// The names in a Linux folder that are numbers: processes in /proc, threads in a task folder.
std::vector<std::string> NumberedEntries(const std::string& unixFolder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    FindHandleGuard find(FindFirstFileA(ZDrivePath(unixFolder + "/*").c_str(), &found));
    if (!find) return names;
    do {
        if (AllDigits(found.cFileName)) names.push_back(found.cFileName);
    } while (FindNextFileA(find.Get(), &found));
    return names;
}

// A thread's time on a processor in ns, read again from the start of its open schedstat: the
// kernel writes the text anew for every read from offset 0. Moving the file pointer and reading
// stays in this process; a read given its offset in an OVERLAPPED costs a wineserver request.
bool ReadRunNs(HANDLE schedstat, unsigned long long& ns)
{
    char text[128];
    DWORD n = 0;
    if (SetFilePointer(schedstat, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    if (!ReadFile(schedstat, text, sizeof text - 1, &n, nullptr) || n == 0) return false;
    text[n] = '\0';
    return LeadingNumber(text, ns);
}

std::string PrefixOfProcess(const std::string& pid)
{
    std::string environment;
    return ReadLinuxFile("/proc/" + pid + "/environ", environment) ? WinePrefixOf(environment) : std::string();
}

void NTAPI ThreadCallback(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH) ++g_threadsStarted;
    if (reason != DLL_THREAD_DETACH) return;
    if (ThreadCpuMeter* meter = g_endsWatched.load()) meter->Seconds();
}

} // namespace

bool ReadLinuxFile(const std::string& unixPath, std::string& text)
{
    FileHandleGuard file = OpenLinuxFile(unixPath);
    if (!file) return false;
    text.clear();
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    return true;
}

unsigned long OwnPid()
{
    // Wine's server opens files for its clients, so a file opened below /proc/self is the
    // wineserver's; but Wine looks a path up in this process first, and there /proc/self/task
    // holds this process's threads, the first of which has the process's number.
    for (const std::string& pid : NumberedEntries("/proc"))
        if (GetFileAttributesA(ZDrivePath("/proc/self/task/" + pid).c_str()) != INVALID_FILE_ATTRIBUTES)
            return std::strtoul(pid.c_str(), nullptr, 10);
    return 0;
}

unsigned long PrefixServerPid(unsigned long pid)
{
    std::string prefix = PrefixOfProcess(std::to_string(pid));
    if (prefix.empty()) return 0;
    for (const std::string& candidate : NumberedEntries("/proc")) {
        std::string cmdline;
        if (!ReadLinuxFile("/proc/" + candidate + "/cmdline", cmdline)) continue;
        // "wineserver", or the build's "wineserver32" / "wineserver64".
        if (ProgramName(cmdline).compare(0, 10, "wineserver") != 0) continue;
        if (PrefixOfProcess(candidate) == prefix) return std::strtoul(candidate.c_str(), nullptr, 10);
    }
    return 0;
}

ThreadCpuMeter::ThreadCpuMeter(unsigned long pid, Listing listing) : m_pid(pid), m_listing(listing)
{
    InitializeCriticalSection(&m_lock);
    Lock lock(m_lock);
    m_startsListed = g_threadsStarted.load();
    FindNewThreads(true);
}

ThreadCpuMeter::~ThreadCpuMeter()
{
    if (g_endsWatched.load() == this) g_endsWatched = nullptr;
    m_threads.clear();
    DeleteCriticalSection(&m_lock);
}

void ThreadCpuMeter::FindNewThreads(bool meterMade)
{
    const std::string task = "/proc/" + std::to_string(m_pid) + "/task/";
    for (const std::string& name : NumberedEntries(task)) {
        unsigned long tid = std::strtoul(name.c_str(), nullptr, 10);
        if (m_threads.count(tid)) continue;
        Thread thread;
        thread.schedstat = OpenLinuxFile(task + name + "/schedstat");
        // A thread that is already gone has nothing left to count.
        if (!thread.schedstat || !ReadRunNs(thread.schedstat.Get(), thread.startNs)) continue;
        thread.lastNs = thread.startNs;
        // Threads there when the meter is made count from then, later ones from their start.
        if (!meterMade) thread.startNs = 0;
        m_threads.emplace(tid, std::move(thread));
    }
}

double ThreadCpuMeter::Seconds()
{
    Lock lock(m_lock);
    // Listing the task folder costs wineserver requests; reading an open schedstat does not.
    if (m_listing == Listing::WhenThisProcessStartsThread) {
        unsigned long started = g_threadsStarted.load();
        if (started != m_startsListed) {
            m_startsListed = started;
            FindNewThreads(false);
        }
    }
    unsigned long long ns = 0;
    for (auto& entry : m_threads) {
        Thread& thread = entry.second;
        unsigned long long now = 0;
        if (thread.schedstat && ReadRunNs(thread.schedstat.Get(), now)) thread.lastNs = now;
        else thread.schedstat.Reset(); // ended: its last reading stays
        ns += thread.lastNs - thread.startNs;
    }
    return static_cast<double>(ns) / 1e9;
}

size_t ThreadCpuMeter::ThreadsSeen()
{
    Lock lock(m_lock);
    return m_threads.size();
}

void WatchThreadEnds(ThreadCpuMeter* meter) { g_endsWatched = meter; }

double KernelTickSeconds(unsigned long pid)
{
    std::string stat;
    unsigned long long ticks = 0;
    if (!ReadLinuxFile("/proc/" + std::to_string(pid) + "/stat", stat) || !StatCpuTicks(stat, ticks)) return -1;
    return static_cast<double>(ticks) / kTicksPerSecond;
}

} // namespace unixcpu

// The program's TLS callbacks run in every thread of the process as it starts and as it ends,
// the plug-in's and Wine's too.
extern "C" {
PIMAGE_TLS_CALLBACK g_unixCpuThreadCallback __attribute__((section(".CRT$XLB"), used)) = unixcpu::ThreadCallback;
}
