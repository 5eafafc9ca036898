// How many pages of a document are recognised at once: no more than the processors this process
// may run on, the engines that fit the memory available, and the pages; an explicit --jobs wins
// over the first two.
#pragma once
#include <cstddef>
#include <string>

namespace ocr_bridge {

// What one engine holds while it recognises a page, measured with Tesseract 5.3 on 300 dpi A4
// pages: about 40 MiB of language data and working state, plus twice the page's decoded pixels.
const unsigned long long kEngineBaseBytes = 48ull << 20;
unsigned long long EngineBytes(unsigned long long pagePixelBytes);

// The engines a document needs beside its workers. A PDF takes pages in page order, and a page
// recognised ahead of its turn keeps its engine until then; a few spare engines let its worker go
// on meanwhile.
size_t SpareEnginesFor(size_t workers, bool pdf);

struct WorkerLimits
{
    unsigned jobs = 0;                  // 0: none asked for
    unsigned affinity = 1;              // processors the process may run on
    bool memoryKnown = false;
    unsigned long long memoryAvailable = 0;
    unsigned long long engineBytes = kEngineBaseBytes;
    size_t pages = 1;
    bool pdf = false;
};

struct WorkerChoice
{
    unsigned workers = 1;
    unsigned memoryBound = 0;           // 0: not known
    std::string reason;                 // "affinity", "memory", "pages" or "jobs"
    // "workers: 6 by affinity (affinity 6, memory 410, pages 16)"
    std::string Describe(const WorkerLimits& limits) const;
};

WorkerChoice ChooseWorkers(const WorkerLimits& limits);

// The memory a document's engines may take: the smaller of MemAvailable and what the cgroup has
// left, each plus what the process's kept engines hold, which the document reuses or frees before
// it starts its own (both figures count them as used). False when neither figure is known.
struct MemoryFigures
{
    bool available = false;            // MemAvailable was read
    unsigned long long availableBytes = 0;
    bool cgroup = false;               // a cgroup limit applies
    unsigned long long cgroupLeft = 0;
    unsigned long long keptBytes = 0;
};
bool DocumentMemory(const MemoryFigures& m, unsigned long long& bytes);

// MemAvailable of /proc/meminfo's text, in bytes; false when it is not there.
bool ParseMemAvailable(const std::string& meminfo, unsigned long long& bytes);

} // namespace ocr_bridge
