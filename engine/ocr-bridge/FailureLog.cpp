#include "FailureLog.h"
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace ocr_bridge {

void LogFailure(const std::string& file, const std::string& output, const std::string& message)
{
    if (file.empty()) return;
    char stamp[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = std::string(stamp) + " ocr-bridge: " + (output.empty() ? "" : output + ": ") + message + "\n";
    // One write of an O_APPEND file: lines of runs that end together do not interleave.
    int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    close(fd);
}

} // namespace ocr_bridge
