// LD_PRELOAD library that makes one allocation of a worker thread fail as when memory runs out.
//   FAIL_NEW_ABOVE=BYTES   the first operator new of at least BYTES on a thread other than the
//                          process's first throws std::bad_alloc; unset or 0: none does
#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_failed{ false };

size_t Threshold()
{
    static const size_t above = [] {
        const char* text = std::getenv("FAIL_NEW_ABOVE");
        return text ? static_cast<size_t>(std::strtoull(text, nullptr, 10)) : 0;
    }();
    return above;
}

void* Allocate(size_t size)
{
    const size_t above = Threshold();
    if (above && size >= above && syscall(SYS_gettid) != getpid() && !g_failed.exchange(true)) throw std::bad_alloc();
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
