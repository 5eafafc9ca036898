#include "RunCleanup.h"
#include <atomic>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ocr_bridge {

namespace run_cleanup {

namespace {

// A document registers three entries at most; the warm server's documents come one at a time.
const int kSlots = 32;
const size_t kMaxPath = 4096;

// A seqlock per slot: an odd sequence is being written. A reader that sees the sequence change
// while it copies the path skips the slot, whose owner has then forgotten it.
struct Slot
{
    std::atomic<unsigned> sequence{ 0 };
    std::atomic<int> kind{ -1 }; // -1: free
    char path[kMaxPath];
};
Slot g_slots[kSlots];
std::atomic<unsigned> g_next{ 0 };

void OnSignal(int signal)
{
    RemoveAll();
    _exit(128 + signal);
}

} // namespace

int Remember(Kind kind, const std::string& path)
{
    if (path.empty() || path.size() >= kMaxPath) return -1;
    for (int tries = 0; tries < kSlots; ++tries) {
        const int i = static_cast<int>(g_next.fetch_add(1) % kSlots);
        Slot& s = g_slots[i];
        int free = -1;
        if (!s.kind.compare_exchange_strong(free, -2)) continue; // -2: being set
        s.sequence.fetch_add(1);
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        s.sequence.fetch_add(1);
        s.kind.store(static_cast<int>(kind));
        return i;
    }
    return -1;
}

void Forget(int slot)
{
    if (slot < 0 || slot >= kSlots) return;
    g_slots[slot].kind.store(-1);
}

void RemoveFolder(const char* path)
{
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // Entries removed while the folder is read may hide others: read again until none is left.
        for (bool removed = true; removed;) {
            removed = false;
            lseek(fd, 0, SEEK_SET);
            alignas(8) char buffer[4096];
            long n;
            while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
                for (long at = 0; at < n;) {
                    struct Entry
                    {
                        unsigned long long ino;
                        long long off;
                        unsigned short reclen;
                        unsigned char type;
                        char name[1];
                    };
                    const Entry* e = reinterpret_cast<const Entry*>(buffer + at);
                    at += e->reclen;
                    if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) continue;
                    if (unlinkat(fd, e->name, 0) == 0) removed = true;
                }
            }
        }
        close(fd);
    }
    rmdir(path);
}

void RemoveAll()
{
    for (Slot& s : g_slots) {
        const unsigned before = s.sequence.load();
        const int kind = s.kind.load();
        if (kind < 0 || (before & 1)) continue;
        char path[kMaxPath];
        std::memcpy(path, s.path, sizeof path);
        path[kMaxPath - 1] = '\0';
        if (s.sequence.load() != before || s.kind.load() != kind) continue;
        if (kind == static_cast<int>(Kind::File)) unlink(path);
        else RemoveFolder(path);
    }
}

void InstallSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : { SIGINT, SIGTERM, SIGHUP, SIGPIPE }) sigaction(s, &action, nullptr);
    signal(SIGXFSZ, SIG_IGN);
}

} // namespace run_cleanup

} // namespace ocr_bridge
