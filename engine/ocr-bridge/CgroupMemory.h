// The memory the control group of this process may still take, which MemAvailable does not show:
// in a container with a limit the kernel ends a process that goes beyond it.
#pragma once
#include <string>

namespace ocr_bridge {

// Over the process's cgroup and each of its ancestors, the smallest limit minus use: cgroup v2
// memory.max minus memory.current, v1 memory.limit_in_bytes minus memory.usage_in_bytes, found
// through /proc/self/cgroup. Every path lies under root ("" for this machine's own files). False
// when no limit applies.
bool CgroupMemoryLeft(const std::string& root, unsigned long long& bytes);

} // namespace ocr_bridge
