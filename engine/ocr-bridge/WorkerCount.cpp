#include "WorkerCount.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ocr_bridge {

unsigned long long EngineBytes(unsigned long long pagePixelBytes)
{
    const unsigned long long most = std::numeric_limits<unsigned long long>::max() / 4;
    return kEngineBaseBytes + 2 * std::min(pagePixelBytes, most);
}

size_t SpareEnginesFor(size_t workers, bool pdf) { return pdf ? (workers + 3) / 4 : 0; }

WorkerChoice ChooseWorkers(const WorkerLimits& limits)
{
    WorkerChoice c;
    const size_t pages = std::max<size_t>(1, limits.pages);
    if (limits.memoryKnown) {
        // The largest worker count whose engines, spare ones included, fit; always at least one.
        const unsigned long long engines = limits.memoryAvailable / std::max(1ull, limits.engineBytes);
        unsigned long long w = 1;
        while (w < 4096 && w + 1 + SpareEnginesFor(static_cast<size_t>(w + 1), limits.pdf) <= engines) ++w;
        c.memoryBound = static_cast<unsigned>(w);
    }
    if (limits.jobs) {
        c.workers = static_cast<unsigned>(std::min<size_t>(limits.jobs, pages));
        c.reason = limits.jobs <= pages ? "jobs" : "pages";
        return c;
    }
    c.workers = std::max(1u, limits.affinity);
    c.reason = "affinity";
    if (c.memoryBound && c.memoryBound < c.workers) {
        c.workers = c.memoryBound;
        c.reason = "memory";
    }
    if (pages < c.workers) {
        c.workers = static_cast<unsigned>(pages);
        c.reason = "pages";
    }
    return c;
}

std::string WorkerChoice::Describe(const WorkerLimits& limits) const
{
    std::string s = "workers: " + std::to_string(workers) + " by " + reason + " (";
    if (limits.jobs) s += "jobs " + std::to_string(limits.jobs) + ", ";
    s += "affinity " + std::to_string(limits.affinity) + ", memory " +
         (memoryBound ? std::to_string(memoryBound) : std::string("unknown")) + ", pages " +
         std::to_string(limits.pages) + ")";
    return s;
}

bool DocumentMemory(const MemoryFigures& m, unsigned long long& bytes)
{
    if (!m.available && !m.cgroup) return false;
    const unsigned long long most = std::numeric_limits<unsigned long long>::max() / 2;
    const unsigned long long kept = std::min(m.keptBytes, most);
    const unsigned long long available = std::min(m.availableBytes, most) + kept;
    const unsigned long long cgroup = std::min(m.cgroupLeft, most) + kept;
    bytes = m.available && m.cgroup ? std::min(available, cgroup) : m.available ? available : cgroup;
    return true;
}

bool ParseMemAvailable(const std::string& meminfo, unsigned long long& bytes)
{
    const std::string key = "MemAvailable:";
    size_t at = 0;
    while ((at = meminfo.find(key, at)) != std::string::npos && at != 0 && meminfo[at - 1] != '\n') ++at;
    if (at == std::string::npos) return false;
    const char* p = meminfo.c_str() + at + key.size();
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    unsigned long long kib = std::strtoull(p, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    // The kernel gives it in kB (KiB).
    if (std::strncmp(end, "kB", 2) != 0 || kib > std::numeric_limits<unsigned long long>::max() / 1024) return false;
    bytes = kib * 1024;
    return true;
}

} // namespace ocr_bridge
