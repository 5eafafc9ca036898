#include "MachineWorkers.h"
#include <leptonica/allheaders.h>
#include <sched.h>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

namespace ocr_bridge {

namespace {

// The processors of the affinity mask, which std::thread::hardware_concurrency ignores.
unsigned AffinityCount()
{
    for (int cpus = 1024; cpus <= 1 << 16; cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const bool got = sched_getaffinity(0, size, set) == 0;
        const int count = got ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (got) return count > 0 ? static_cast<unsigned>(count) : 1;
        if (errno != EINVAL) break; // EINVAL: the kernel's mask is larger than this one
    }
    unsigned processors = std::thread::hardware_concurrency();
    return processors ? processors : 1;
}

bool MemAvailable(unsigned long long& bytes)
{
    std::ifstream f("/proc/meminfo");
    if (!f) return false;
    std::ostringstream text;
    text << f.rdbuf();
    return ParseMemAvailable(text.str(), bytes);
}

// The decoded size of the largest page, from the image headers; unreadable pages count for
// nothing here (recognition reports them).
unsigned long long LargestPagePixels(const std::vector<std::string>& images)
{
    unsigned long long largest = 0;
    for (const std::string& path : images) {
        l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
        if (pixReadHeader(path.c_str(), &format, &w, &h, &bps, &spp, &cmap) != 0 || w <= 0 || h <= 0) continue;
        // Leptonica holds colour as 32 bits a pixel.
        unsigned long long bits = static_cast<unsigned long long>(std::max(1, bps)) * std::max(1, spp);
        if (bits > 8 || cmap) bits = 32;
        largest = std::max(largest, static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) * bits / 8);
    }
    return largest;
}

} // namespace

MachineWorkers WorkersForDocument(unsigned jobs, const std::vector<std::string>& images, bool pdf)
{
    MachineWorkers m;
    m.limits.jobs = jobs;
    m.limits.affinity = AffinityCount();
    m.limits.memoryKnown = MemAvailable(m.limits.memoryAvailable);
    m.limits.engineBytes = EngineBytes(LargestPagePixels(images));
    m.limits.pages = images.size();
    m.limits.pdf = pdf;
    m.choice = ChooseWorkers(m.limits);
    return m;
}

} // namespace ocr_bridge
