#include "CgroupMemory.h"
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace ocr_bridge {

namespace {

// cgroup v1 writes "no limit" as a number near 2^63, rounded to pages.
const unsigned long long kNoLimit = 1ull << 60;

bool ReadNumber(const std::string& path, unsigned long long& value, bool& unlimited)
{
    std::ifstream f(path);
    std::string text;
    if (!f || !std::getline(f, text)) return false;
    unlimited = text == "max";
    if (unlimited) return true;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    unlimited = value >= kNoLimit;
    return true;
}

// The folder of the hierarchy, then each ancestor up to the mount's root. Without a cgroup
// namespace a container sees the host's path for its own cgroup, which its mount has at the root:
// levels that do not exist are passed over.
std::vector<std::string> Levels(const std::string& mount, std::string path)
{
    std::vector<std::string> levels;
    while (!path.empty() && path.back() == '/') path.pop_back();
    for (;;) {
        levels.push_back(mount + path);
        if (path.empty()) break;
        size_t slash = path.rfind('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    return levels;
}

bool LeftOver(const std::vector<std::string>& levels, const char* limitFile, const char* usageFile,
              unsigned long long& bytes)
{
    bool found = false;
    for (const std::string& level : levels) {
        unsigned long long limit = 0, usage = 0;
        bool unlimited = false, usageUnlimited = false;
        if (!ReadNumber(level + "/" + limitFile, limit, unlimited) || unlimited) continue;
        if (!ReadNumber(level + "/" + usageFile, usage, usageUnlimited)) continue;
        const unsigned long long left = usage >= limit ? 0 : limit - usage;
        bytes = found ? std::min(bytes, left) : left;
        found = true;
    }
    return found;
}

} // namespace

bool CgroupMemoryLeft(const std::string& root, unsigned long long& bytes)
{
    std::ifstream f(root + "/proc/self/cgroup");
    if (!f) return false;
    bool found = false;
    for (std::string line; std::getline(f, line);) {
        // "ID:CONTROLLERS:PATH"; v2 is "0::PATH".
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        unsigned long long left = 0;
        bool limited = false;
        if (id == "0" && controllers.empty()) {
            limited = LeftOver(Levels(root + "/sys/fs/cgroup", path), "memory.max", "memory.current", left);
        } else {
            std::istringstream names(controllers);
            for (std::string name; std::getline(names, name, ',');)
                if (name == "memory")
                    limited = LeftOver(Levels(root + "/sys/fs/cgroup/memory", path), "memory.limit_in_bytes",
                                       "memory.usage_in_bytes", left);
        }
        if (!limited) continue;
        bytes = found ? std::min(bytes, left) : left;
        found = true;
    }
    return found;
}

} // namespace ocr_bridge
