// The worker count for a document on this machine: its CPU affinity, /proc/meminfo's available
// memory and the cgroup's limit (with what the kept engines hold), the largest page's header, every
// frame of a TIFF counted (see WorkerCount.h for the rule).
#pragma once
#include "WorkerCount.h"
#include <string>
#include <vector>

namespace ocr_bridge {

struct MachineWorkers
{
    WorkerLimits limits;
    WorkerChoice choice;
    std::string Describe() const { return choice.Describe(limits); }
};

// images and frames as ListPages gives them (frame -1: a file's only image).
MachineWorkers WorkersForDocument(unsigned jobs, const std::vector<std::string>& images, const std::vector<int>& frames,
                                  bool pdf, unsigned long long keptEngineBytes);

} // namespace ocr_bridge
