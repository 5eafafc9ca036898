#include "PartialFile.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ocr_bridge {

namespace {

// The temporary file's path for a signal handler, which must not touch a std::string. One per
// process: the recogniser writes one output per run.
char g_partialPath[4096];
volatile sig_atomic_t g_partialSet = 0;

// Longer file names would not fit NAME_MAX with the temporary name's additions.
const size_t kMaxNameKept = 180;
const char kMarker[] = ".partial";

void OnSignal(int signal)
{
    PartialFile::RemoveFromAnywhere();
    _exit(128 + signal);
}

// The process id in a temporary name ".NAME.PID.partial" or ".NAME.PID.partial.pdf"; 0 for any
// other name.
pid_t OwnerOf(const std::string& name)
{
    if (name.size() < 2 || name[0] != '.') return 0;
    size_t marker = name.rfind(kMarker);
    if (marker == std::string::npos) return 0;
    const std::string rest = name.substr(marker + sizeof kMarker - 1);
    if (!rest.empty() && rest != ".pdf") return 0;
    size_t dot = name.rfind('.', marker - 1);
    if (dot == std::string::npos || dot == 0 || dot + 1 >= marker || marker - dot - 1 > 9) return 0;
    pid_t pid = 0;
    for (size_t i = dot + 1; i < marker; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// True when the process runs this program: a recogniser whose file may be in its first moments,
// before it holds the lock. A process id taken again by another program does not count.
bool RunsThisProgram(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    struct stat self, other;
    if (stat("/proc/self/exe", &self) != 0) return true;
    if (stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &other) != 0)
        return errno == EACCES || errno == EPERM;
    return self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

} // namespace

PartialFile::PartialFile(const std::string& output, const std::string& suffix) : m_output(output)
{
    size_t slash = output.rfind('/');
    m_folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    if (name.size() > kMaxNameKept) name = "ocr-bridge";
    m_partial = m_folder + "." + name + "." + std::to_string(getpid()) + kMarker + suffix;
}

PartialFile::~PartialFile()
{
    if (m_fd >= 0) {
        g_partialSet = 0;
        unlink(m_partial.c_str());
        close(m_fd);
    }
}

int PartialFile::RemoveStale(const std::string& folder)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const pid_t self = getpid();
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = OwnerOf(name);
        if (owner <= 0 || owner == self) continue;
        const std::string path = folder + name;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        // A free lock: its process has ended, or has only just created the file.
        bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                     !RunsThisProgram(owner);
        if (stale && unlink(path.c_str()) == 0) ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

bool PartialFile::Create(std::string& error)
{
    if (m_partial.size() >= sizeof g_partialPath) {
        error = "output path too long: " + m_output;
        return false;
    }
    RemoveStale(m_folder);
    std::memcpy(g_partialPath, m_partial.c_str(), m_partial.size() + 1);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : { SIGINT, SIGTERM, SIGHUP, SIGPIPE }) sigaction(s, &action, nullptr);
    // Past a file-size limit a write then fails as on a full disk, instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    // A file left by a killed run of an earlier process with the same id is ours to replace.
    int fd = open(m_partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = "cannot write beside " + m_output + ": " + std::strerror(errno);
        return false;
    }
    m_fd = fd;
    g_partialSet = 1;
    // Held until the process ends, however it ends: the sign for a later run that this file is live.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
        return Fail(std::string("cannot lock the temporary file: ") + std::strerror(errno), error);
    return true;
}

bool PartialFile::Fail(const std::string& reason, std::string& error)
{
    error = reason;
    if (m_fd >= 0) {
        g_partialSet = 0;
        unlink(m_partial.c_str());
        close(m_fd);
        m_fd = -1;
    }
    return false;
}

bool PartialFile::Write(const std::string& data, std::string& error)
{
    if (m_fd < 0) {
        error = "nothing to write to";
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = pwrite(m_fd, data.data() + done, data.size() - done, m_written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail("cannot write " + m_output + ": " + std::strerror(n < 0 ? errno : ENOSPC), error);
        done += static_cast<size_t>(n);
        m_written += n;
    }
    return true;
}

bool PartialFile::Commit(off_t expectedSize, const Check& check, std::string& error)
{
    if (m_fd < 0) {
        error = "nothing written";
        return false;
    }
    // A write the writer did not see fail (a library's last buffered one) shows here or in the size.
    if (fsync(m_fd) != 0)
        return Fail("cannot write " + m_output + ": " + std::strerror(errno), error);
    struct stat st;
    if (fstat(m_fd, &st) != 0) return Fail("cannot check " + m_output + ": " + std::strerror(errno), error);
    if (expectedSize < 0 && st.st_size == 0) return Fail("cannot write " + m_output + ": nothing reached the file", error);
    if (expectedSize >= 0 && st.st_size != expectedSize)
        return Fail("cannot write " + m_output + ": " + std::to_string(st.st_size) + " of " +
                        std::to_string(expectedSize) + " bytes reached the file",
                    error);
    std::string why;
    if (check && !check(m_fd, st.st_size, why)) return Fail("cannot write " + m_output + ": " + why, error);
    // The lock goes with the descriptor; until the rename the process id still marks the file live.
    const bool closed = close(m_fd) == 0;
    m_fd = -1;
    const int closeError = errno;
    const bool renamed = closed && std::rename(m_partial.c_str(), m_output.c_str()) == 0;
    const int renameError = errno;
    g_partialSet = 0;
    if (renamed) return true;
    unlink(m_partial.c_str());
    error = closed ? "cannot rename the result to " + m_output + ": " + std::strerror(renameError)
                   : "cannot write " + m_output + ": " + std::strerror(closeError);
    return false;
}

void PartialFile::RemoveFromAnywhere()
{
    if (g_partialSet) unlink(g_partialPath);
}

} // namespace ocr_bridge
