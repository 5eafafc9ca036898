// The CPU time of Linux processes, read by a Windows program under Wine from /proc through the
// Z: drive: the Wine process itself and its prefix's wineserver, which does part of the work of
// every Win32 call that waits, signals or opens something.
#pragma once
#include "Guard.h"
#include <map>
#include <string>

namespace unixcpu {

// The whole text of a Linux file; false when it cannot be opened or read.
bool ReadLinuxFile(const std::string& unixPath, std::string& text);

// The Unix process id of this Wine process; 0 when /proc cannot be read.
unsigned long OwnPid();

// The Unix process id of the wineserver of the prefix that process pid runs in; 0 when none is found.
unsigned long PrefixServerPid(unsigned long pid);

// A process's CPU time to the nanosecond: the sum over its threads of the time each has run
// (/proc/<pid>/task/<tid>/schedstat; the process's own /proc/<pid>/stat counts 10 ms ticks).
// A thread keeps its last reading in the sum after it ends, so a thread that ends between two
// readings loses what it ran after the first; WatchThreadEnds closes that gap for this process.
class ThreadCpuMeter
{
public:
    enum class Listing
    {
        // This process: its task folder is listed again after one of its threads has started.
        WhenThisProcessStartsThread,
        // Another process whose threads stay, such as the wineserver, which serves every client
        // from one thread: its threads are listed once.
        Once,
    };
    ThreadCpuMeter(unsigned long pid, Listing listing);
    ~ThreadCpuMeter();
    ThreadCpuMeter(const ThreadCpuMeter&) = delete;
    ThreadCpuMeter& operator=(const ThreadCpuMeter&) = delete;

    unsigned long Pid() const { return m_pid; }
    // Seconds run by the threads seen since the meter was made, read now; safe from any thread.
    double Seconds();
    // Threads read since the meter was made, ended ones included.
    size_t ThreadsSeen();

private:
    struct Thread
    {
        FileHandleGuard schedstat;
        unsigned long long startNs = 0;
        unsigned long long lastNs = 0;
    };
    void FindNewThreads(bool meterMade);

    unsigned long m_pid;
    Listing m_listing;
    unsigned long m_startsListed = 0;
    std::map<unsigned long, Thread> m_threads;
    CRITICAL_SECTION m_lock;
};

// Reads meter, which must measure this process, as every thread of this process ends; null stops.
// The meter must outlive every thread that ends while it is watched.
void WatchThreadEnds(ThreadCpuMeter* meter);

// Seconds of CPU of process pid as the kernel counts them for /proc/<pid>/stat (user plus system,
// in ticks of 1/100 s), ended threads included; a negative number when it cannot be read.
double KernelTickSeconds(unsigned long pid);

} // namespace unixcpu
