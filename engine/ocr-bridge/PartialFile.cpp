#include "PartialFile.h"
#include "RunCleanup.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ocr_bridge {

namespace {

// Longer file names would not fit NAME_MAX with the temporary name's additions.
const size_t kMaxNameKept = 180;
const char kMarker[] = ".partial";
const char kLockPrefix[] = ".ocr-bridge.";
const char kLockSuffix[] = ".lock";
const size_t kRandomLength = 12;
const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string RandomPart()
{
    unsigned char bytes[kRandomLength] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Without the kernel's random bytes the time and process id still make the name unlikely to meet another.
    unsigned long long mix = static_cast<unsigned long long>(getpid()) * 0x9E3779B97F4A7C15ull ^
                             static_cast<unsigned long long>(time(nullptr));
    std::string part;
    for (size_t i = 0; i < kRandomLength; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        part += kAlphabet[(bytes[i] ^ static_cast<unsigned char>(mix >> 33)) % (sizeof kAlphabet - 1)];
    }
    return part;
}

bool IsRandomPart(const std::string& s)
{
    if (s.size() != kRandomLength) return false;
    for (char c : s)
        if (!std::strchr(kAlphabet, c) || c == '\0') return false;
    return true;
}

// The random part of a lock file's name ".ocr-bridge.RANDOM.lock"; empty for any other name.
std::string LockRandom(const std::string& name)
{
    const size_t prefix = sizeof kLockPrefix - 1, suffix = sizeof kLockSuffix - 1;
    if (name.size() != prefix + kRandomLength + suffix || name.compare(0, prefix, kLockPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kLockSuffix) != 0)
        return std::string();
    std::string random = name.substr(prefix, kRandomLength);
    return IsRandomPart(random) ? random : std::string();
}

// Whether name is a temporary file this program makes with the random part:
// ".NAME.RANDOM.partial" or ".NAME.RANDOM.partial.pdf".
bool IsPartialOf(const std::string& name, const std::string& random)
{
    if (name.size() < 2 || name[0] != '.') return false;
    const std::string mark = "." + random + kMarker;
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0) return false;
    const std::string rest = name.substr(at + mark.size());
    return rest.empty() || rest == ".pdf";
}

} // namespace

PartialFile::PartialFile(const std::string& output, const std::string& suffix) : m_output(output), m_suffix(suffix)
{
    size_t slash = output.rfind('/');
    m_folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    m_name = slash == std::string::npos ? output : output.substr(slash + 1);
    if (m_name.size() > kMaxNameKept) m_name = "ocr-bridge";
    NewNames();
}

void PartialFile::NewNames()
{
    const std::string random = RandomPart();
    m_partial = m_folder + "." + m_name + "." + random + kMarker + m_suffix;
    m_lock = m_folder + kLockPrefix + random + kLockSuffix;
}

PartialFile::~PartialFile() { RemoveOwnFiles(); }

int PartialFile::RemoveStale(const std::string& folder)
{
    const std::string where = folder.empty() ? "." : folder;
    DIR* dir = opendir(where.c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
    closedir(dir);
    int removed = 0;
    for (const std::string& lockName : names) {
        const std::string random = LockRandom(lockName);
        if (random.empty()) continue;
        const std::string path = folder + lockName;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        // A free lock: its run has ended, or is only making the lock file (and then checks that it
        // is still there once it holds the lock, before it makes the temporary file).
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const std::string& name : names)
                if (IsPartialOf(name, random) && unlink((folder + name).c_str()) == 0) ++removed;
            unlink(path.c_str());
        }
        close(fd);
    }
    return removed;
}

bool PartialFile::Create(std::string& error)
{
    RemoveStale(m_folder);
    // Another run's sweep may take the lock file between its making and the lock: then other names.
    for (int attempt = 0;; ++attempt) {
        // Registered before each is made: a signal in between leaves nothing behind.
        m_lockSlot = run_cleanup::Remember(run_cleanup::Kind::File, m_lock);
        m_partialSlot = run_cleanup::Remember(run_cleanup::Kind::File, m_partial);
        if (m_lockSlot < 0 || m_partialSlot < 0) return Fail("output path too long: " + m_output, error);
        // Open for reading only: the lock file holds nothing but its name, and no write of it can fail.
        int lock = open(m_lock.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) return Fail("cannot write beside " + m_output + ": " + std::strerror(errno), error);
        m_lockFd = lock;
        // Held until the temporary file is renamed or removed: the sign for a later run that it is live.
        const bool locked = flock(lock, LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK && errno != ENOLCK && errno != EOPNOTSUPP)
            return Fail(std::string("cannot lock the temporary file: ") + std::strerror(errno), error);
        struct stat held, named;
        const bool kept = (locked || errno != EWOULDBLOCK) && fstat(lock, &held) == 0 && held.st_nlink > 0 &&
                          lstat(m_lock.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
                          named.st_dev == held.st_dev;
        if (kept) break;
        // The sweep that took it removes it.
        close(lock);
        m_lockFd = -1;
        run_cleanup::Forget(m_lockSlot);
        run_cleanup::Forget(m_partialSlot);
        m_lockSlot = m_partialSlot = -1;
        if (attempt == 3) {
            error = "cannot keep a lock beside " + m_output;
            return false;
        }
        NewNames();
    }
    int fd = open(m_partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return Fail("cannot write beside " + m_output + ": " + std::strerror(errno), error);
    m_fd = fd;
    m_made = true;
    return true;
}

void PartialFile::RemoveOwnFiles()
{
    if (m_partialSlot >= 0) {
        if (m_fd >= 0) close(m_fd);
        if (m_made) unlink(m_partial.c_str());
        run_cleanup::Forget(m_partialSlot);
    }
    m_fd = -1;
    m_made = false;
    m_partialSlot = -1;
    if (m_lockSlot >= 0) {
        // The lock file goes first: while it is there, the lock still marks the run live.
        if (m_lockFd >= 0) unlink(m_lock.c_str());
        if (m_lockFd >= 0) close(m_lockFd);
        run_cleanup::Forget(m_lockSlot);
    }
    m_lockFd = -1;
    m_lockSlot = -1;
}

bool PartialFile::Fail(const std::string& reason, std::string& error)
{
    error = reason;
    RemoveOwnFiles();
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

bool PartialFile::Commit(off_t expectedSize, const Check& check, std::string& error, const MayRename& mayRename)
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
    const bool closed = close(m_fd) == 0;
    m_fd = -1;
    if (!closed) return Fail("cannot write " + m_output + ": " + std::strerror(errno), error);
    if (mayRename && !mayRename()) return Fail("the result came too late", error);
    if (std::rename(m_partial.c_str(), m_output.c_str()) != 0)
        return Fail("cannot rename the result to " + m_output + ": " + std::strerror(errno), error);
    run_cleanup::Forget(m_partialSlot);
    m_partialSlot = -1;
    m_made = false;
    // The rename reaches the disk with the folder's own sync.
    int folder = open(m_folder.empty() ? "." : m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        if (fsync(folder) != 0 && errno != EINVAL && errno != EROFS)
            std::fprintf(stderr, "ocr-bridge: cannot sync the folder of %s: %s\n", m_output.c_str(), std::strerror(errno));
        close(folder);
    }
    RemoveOwnFiles();
    return true;
}

} // namespace ocr_bridge
