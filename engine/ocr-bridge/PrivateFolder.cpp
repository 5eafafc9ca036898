#include "PrivateFolder.h"
#include "RunCleanup.h"
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ocr_bridge {

namespace {

const char kPrefix[] = "ocr-bridge-run-";
// mkdtemp's part: six letters or digits.
bool IsOurName(const std::string& name)
{
    const size_t prefix = sizeof kPrefix - 1;
    if (name.size() != prefix + 6 || name.compare(0, prefix, kPrefix) != 0) return false;
    for (size_t i = prefix; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

} // namespace

std::string PrivateFolder::Temporary()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

int PrivateFolder::RemoveStale(const std::string& temporary)
{
    DIR* dir = opendir(temporary.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsOurName(name)) continue;
        const std::string path = temporary + "/" + name;
        int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // A free lock: its run has ended, or is making it (and then checks that it is still there).
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            run_cleanup::RemoveFolder(path.c_str());
            ++removed;
        }
        close(fd);
    }
    closedir(dir);
    return removed;
}

bool PrivateFolder::Create(std::string& error)
{
    const std::string temporary = Temporary();
    RemoveStale(temporary);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = temporary + "/" + kPrefix + "XXXXXX";
        if (pattern.size() >= 4096) {
            error = "the temporary folder's path is too long: " + temporary;
            return false;
        }
        // A signal before the folder is registered leaves it unlocked: the next run's sweep takes it.
        if (!mkdtemp(&pattern[0])) {
            error = "cannot make a folder in " + temporary + ": " + std::strerror(errno);
            return false;
        }
        const int made = run_cleanup::Remember(run_cleanup::Kind::Folder, pattern);
        int fd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat held, named;
        // Another run's sweep may take the folder between mkdtemp and the lock: then again.
        const bool ours = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && held.st_nlink > 0 &&
                          lstat(pattern.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev;
        if (ours) {
            m_path = pattern;
            m_fd = fd;
            m_slot = made;
            return true;
        }
        if (fd >= 0) close(fd);
        run_cleanup::Forget(made);
    }
    error = "cannot keep a folder in " + temporary;
    return false;
}

PrivateFolder::~PrivateFolder()
{
    if (m_fd < 0) return;
    run_cleanup::RemoveFolder(m_path.c_str());
    run_cleanup::Forget(m_slot);
    close(m_fd);
}

} // namespace ocr_bridge
