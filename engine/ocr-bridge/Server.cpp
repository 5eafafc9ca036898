#include "Server.h"
#include "Arguments.h"
#include "DocumentRun.h"
#include "Recognizer.h"
#include "ExitStatus.h"
#include "RunCleanup.h"
#include "WarmProtocol.h"
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace ocr_bridge {

namespace {

// A request is a document's command line; this is far beyond any page list the adaptor sends.
const size_t kMaxRequestBytes = 64u << 20;
// Where the kernel offers no process descriptor, how often the server looks for its host: a killed
// host's server ends within this (and nobody waits for it meanwhile).
const int kHostPollMs = 20;

int Fail(const char* what)
{
    std::fprintf(stderr, "ocr-bridge: the warm recogniser %s: %s\n", what, std::strerror(errno));
    return kExitRecognitionFailed;
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Gone, or a zombie: a killed host stays one until its parent reaps it.
bool HostGone(pid_t host)
{
    if (kill(host, 0) != 0) return errno == ESRCH;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(host));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char stat[512];
    ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) return false;
    stat[n] = '\0';
    const char* paren = std::strrchr(stat, ')');
    return paren && paren[1] == ' ' && paren[2] == 'Z';
}

// Ends the server the moment its connection closes or its host ends, even in the middle of a
// document: nobody is left to take the result.
void WatchHost(int connection, int hostFd, pid_t host)
{
    pollfd fds[2] = { { connection, POLLRDHUP, 0 }, { hostFd, POLLIN, 0 } };
    for (;;) {
        int n = poll(fds, hostFd >= 0 ? 2 : 1, hostFd >= 0 ? -1 : kHostPollMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[0].revents || (hostFd >= 0 && fds[1].revents)) break;
        if (hostFd < 0 && HostGone(host)) break;
    }
    run_cleanup::RemoveAll();
    _exit(kExitOk);
}

[[noreturn]] void ServeConnection(int connection)
{
    KeepEnginesBetweenDocuments();
    std::string buffer;
    for (;;) {
        std::vector<std::string> args;
        WarmParse parsed;
        while ((parsed = TakeWarmRequest(buffer, args)) == WarmParse::Partial) {
            char chunk[65536];
            ssize_t n = recv(connection, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || buffer.size() + static_cast<size_t>(n) > kMaxRequestBytes) _exit(kExitOk);
            buffer.append(chunk, static_cast<size_t>(n));
        }
        if (parsed == WarmParse::Bad) _exit(kExitUsage);
        // The answer leaves only once the result is in place (the run renames it there), or from the
        // run's watchdog when its deadline has passed.
        RunRequest(args, [connection](int status) {
            if (!SendAll(connection, WarmReply(status))) {
                run_cleanup::RemoveAll();
                _exit(kExitOk);
            }
        });
    }
}

// The server's side after the fork: connected, said hello, told the launcher; then it serves.
[[noreturn]] void StartServer(int ready, unsigned short port, const std::string& token, pid_t host)
{
    // Nothing of the host's pipes stays open here but the error output: whoever reads the host's
    // output must not wait for the server too.
    // Nor any other descriptor that Wine left open to its child.
    if (ready > STDERR_FILENO + 1) close_range(STDERR_FILENO + 1, static_cast<unsigned>(ready) - 1, 0);
    close_range(static_cast<unsigned>(ready) + 1, ~0u, 0);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        if (null > STDERR_FILENO) close(null);
    }
    // The system call itself: some of Debian 12's glibc headers declare pidfd_open without C linkage.
    int hostFd = static_cast<int>(syscall(SYS_pidfd_open, host, 0));
    if (hostFd < 0 && errno == ESRCH) _exit(Fail("found its host gone"));
    if (hostFd >= 0) fcntl(hostFd, F_SETFD, FD_CLOEXEC);

    int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) _exit(Fail("has no socket"));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int r;
    do r = connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (r != 0 && errno == EINTR);
    if (r != 0) _exit(Fail("cannot connect to the adaptor"));
    if (!SendAll(connection, WarmHello(token, static_cast<unsigned long>(getpid())))) _exit(Fail("cannot say hello"));
    const char ok = 'R';
    if (write(ready, &ok, 1) != 1) _exit(Fail("cannot tell its launcher"));
    close(ready);

    try {
        std::thread(WatchHost, connection, hostFd, host).detach();
    } catch (const std::system_error&) {
        _exit(Fail("cannot watch its host"));
    }
    ServeConnection(connection);
}

// The secret the server proves to the adaptor, handed over in a file only this user can read: a
// command line is readable by every local user, and a stranger who knew the secret could connect
// to the adaptor's port first and be taken for its recogniser. The folder must be one that no other
// user can change (a file there cannot be replaced behind our back), the file a new one of our own.
bool WriteTokenFile(const std::string& path, std::string& token, std::string& error)
{
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size()) {
        error = "the secret's file must be an absolute path";
        return false;
    }
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "no folder " + folder + " for the secret";
        return false;
    }
    if (st.st_uid != geteuid() || ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))) {
        error = "the folder " + folder + " for the secret is open to other users";
        return false;
    }
    unsigned char bytes[kWarmTokenDigits / 2];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "no random numbers for the secret";
            return false;
        }
        got += static_cast<size_t>(n);
    }
    const char digits[] = "0123456789abcdef";
    token.clear();
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make the secret's file " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = fchmod(fd, 0600) == 0 && write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
    if (close(fd) != 0 || !written) {
        unlink(path.c_str());
        error = "cannot write the secret's file " + path;
        return false;
    }
    return true;
}


// What follows --serve: the port, and the new secret written into its file; false after the
// reason has been printed.
bool ParseServeArguments(int argc, char** argv, unsigned short& port, std::string& token)
{
    unsigned long number = 0;
    if (argc != 4 || !ParseUnsigned(argv[2], 65535, number) || number == 0) {
        std::fprintf(stderr, "usage: ocr-bridge %s PORT SECRET-FILE\n", kServeOption);
        return false;
    }
    std::string error;
    if (!WriteTokenFile(argv[3], token, error)) {
        std::fprintf(stderr, "ocr-bridge: the warm recogniser: %s\n", error.c_str());
        return false;
    }
    port = static_cast<unsigned short>(number);
    return true;
}

} // namespace

bool IsServeCommand(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], kServeOption) == 0; }

int Serve(int argc, char** argv)
{
    unsigned short port = 0;
    std::string token;
    if (!ParseServeArguments(argc, argv, port, token)) return kExitUsage;
    // The host waits for this launcher, so it is alive and its id is its own while the server
    // looks it up.
    const pid_t host = getppid();
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return Fail("has no pipe");
    pid_t server = fork();
    if (server < 0) return Fail("cannot fork");
    if (server == 0) {
        close(ready[0]);
        StartServer(ready[1], port, token, host);
    }
    close(ready[1]);
    char c = 0;
    ssize_t n;
    do n = read(ready[0], &c, 1);
    while (n < 0 && errno == EINTR);
    if (n == 1 && c == 'R') return kExitOk;
    // The adaptor reads the secret only after a server said hello.
    unlink(argv[3]);
    int status = 0;
    waitpid(server, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) ? WEXITSTATUS(status) : kExitRecognitionFailed;
}

} // namespace ocr_bridge
