// LD_PRELOAD library that makes one write to a regular file fail as on a full disk (ENOSPC).
//   FAIL_WRITES_AT=N      the Nth counted call fails (from 1); 0 or unset: none fails
//   FAIL_WRITES_COUNT=F   F receives the number of counted calls so far, after each of them
// Counted: write, pwrite, writev, fwrite, fflush, fclose, close, fsync and fdatasync on a regular
// file open for writing, from any thread. A failed fflush or fclose first drops what the stream still buffers, as
// a write-out that failed does; a failed close and fclose still close.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

static atomic_long g_calls;

static long FailAt(void)
{
    static long at = -1;
    if (at < 0) {
        const char* text = getenv("FAIL_WRITES_AT");
        at = text ? strtol(text, NULL, 10) : 0;
    }
    return at;
}

static void Record(long calls)
{
    const char* path = getenv("FAIL_WRITES_COUNT");
    if (!path) return;
    char text[32];
    int n = snprintf(text, sizeof text, "%ld\n", calls);
    // The raw system calls: this library's own write and close would count themselves.
    long fd = syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    syscall(SYS_write, fd, text, n);
    syscall(SYS_close, fd);
}

// True when this call on fd is the one to fail.
static int Fails(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    // Files read (page images, language data) only: their close cannot lose output.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return 0;
    long calls = atomic_fetch_add(&g_calls, 1) + 1;
    Record(calls);
    return calls == FailAt();
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* data, size_t size)
{
    if (Fails(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return REAL(write)(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    if (Fails(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return REAL(pwrite)(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    if (Fails(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return REAL(pwrite64)(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    if (Fails(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return REAL(writev)(fd, parts, count);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    if (Fails(fileno(stream))) {
        stream->_flags |= _IO_ERR_SEEN;
        errno = ENOSPC;
        return 0;
    }
    return REAL(fwrite)(data, size, count, stream);
}

int fflush(FILE* stream)
{
    if (stream && Fails(fileno(stream))) {
        __fpurge(stream);
        stream->_flags |= _IO_ERR_SEEN;
        errno = ENOSPC;
        return EOF;
    }
    return REAL(fflush)(stream);
}

int fclose(FILE* stream)
{
    if (Fails(fileno(stream))) {
        __fpurge(stream);
        REAL(fclose)(stream);
        errno = ENOSPC;
        return EOF;
    }
    return REAL(fclose)(stream);
}

int close(int fd)
{
    if (Fails(fd)) {
        REAL(close)(fd);
        errno = ENOSPC;
        return -1;
    }
    return REAL(close)(fd);
}

int fsync(int fd)
{
    if (Fails(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return REAL(fsync)(fd);
}

int fdatasync(int fd)
{
    if (Fails(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return REAL(fdatasync)(fd);
}
