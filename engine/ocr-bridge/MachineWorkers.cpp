#include "MachineWorkers.h"
#include "CgroupMemory.h"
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

// The decoded size of a page from its image header; 0 for an unreadable one (recognition reports it).
unsigned long long PagePixelBytes(const std::string& path, int frame)
{
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0, resolution = 0;
    const bool read = frame < 0 ? pixReadHeader(path.c_str(), &format, &w, &h, &bps, &spp, &cmap) == 0
                                : readHeaderTiff(path.c_str(), frame, &w, &h, &bps, &spp, &resolution, &cmap, &format) == 0;
    if (!read || w <= 0 || h <= 0) return 0;
    // Leptonica holds colour as 32 bits a pixel.
    unsigned long long bits = static_cast<unsigned long long>(std::max(1, bps)) * std::max(1, spp);
    if (bits > 8 || cmap) bits = 32;
    return static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) * bits / 8;
}

// The largest page: every frame of a multi-page TIFF is one.
unsigned long long LargestPagePixels(const std::vector<std::string>& images, const std::vector<int>& frames)
{
    unsigned long long largest = 0;
    for (size_t i = 0; i < images.size(); ++i)
        largest = std::max(largest, PagePixelBytes(images[i], i < frames.size() ? frames[i] : -1));
    return largest;
}

} // namespace

MachineWorkers WorkersForDocument(unsigned jobs, const std::vector<std::string>& images, const std::vector<int>& frames,
                                  bool pdf, unsigned long long keptEngineBytes)
{
    MachineWorkers m;
    m.limits.jobs = jobs;
    m.limits.affinity = AffinityCount();
    MemoryFigures memory;
    memory.available = MemAvailable(memory.availableBytes);
    memory.cgroup = CgroupMemoryLeft("", memory.cgroupLeft);
    memory.keptBytes = keptEngineBytes;
    m.limits.memoryKnown = DocumentMemory(memory, m.limits.memoryAvailable);
    m.limits.engineBytes = EngineBytes(LargestPagePixels(images, frames));
    m.limits.pages = images.size();
    m.limits.pdf = pdf;
    m.choice = ChooseWorkers(m.limits);
    return m;
}

} // namespace ocr_bridge
