// The worker count for a document on this machine: its CPU affinity, /proc/meminfo's available
// memory, the largest page's header (see WorkerCount.h for the rule).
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

MachineWorkers WorkersForDocument(unsigned jobs, const std::vector<std::string>& images, bool pdf);

} // namespace ocr_bridge
