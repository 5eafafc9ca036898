// The warm recogniser: build/native's ocr-bridge --serve, driven over a loopback connection as the
// reference adaptor drives it, on a page rendered at build time.
#include "ExitStatus.h"
#include "WarmProtocol.h"
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace ocr_bridge;

const char kProgram[] = OCR_BRIDGE_PROGRAM;
const char kPage[] = OCR_BRIDGE_TEST_PAGE;

pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, all[0].c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int Wait(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Gone, or a zombie nobody has reaped yet.
bool Gone(pid_t pid)
{
    if (kill(pid, 0) != 0) return true;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    size_t paren = line.rfind(')');
    return paren == std::string::npos || line.compare(paren + 1, 3, " Z ") == 0;
}

// Waits up to ten seconds for the process to end; the milliseconds it took, or -1.
long WaitGone(pid_t pid)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        if (Gone(pid)) {
            return static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The adaptor's side: a loopback listener, the launcher run to its end, the server's connection.
class WarmServer : public testing::Test
{
protected:
    WarmServer()
    {
        char pattern[] = "/tmp/ocr-bridge-warm-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp";
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        EXPECT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
        EXPECT_EQ(0, listen(listener, 1));
        EXPECT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n));
        port = std::to_string(ntohs(a.sin_port));
    }
    ~WarmServer() override
    {
        if (connection >= 0) close(connection);
        close(listener);
        if (serverPid > 0) {
            kill(serverPid, SIGKILL);
            WaitGone(serverPid);
        }
        std::system(("rm -rf " + dir).c_str());
    }

    // Takes the connection the launcher left and its hello; false with a failure recorded.
    bool Accept()
    {
        pollfd p = { listener, POLLIN, 0 };
        if (poll(&p, 1, 10000) != 1) {
            ADD_FAILURE() << "the server did not connect";
            return false;
        }
        connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::string buffer, token;
        unsigned long pid = 0;
        WarmParse r;
        while ((r = TakeWarmHello(buffer, token, pid)) == WarmParse::Partial && Receive(buffer)) {
        }
        EXPECT_EQ(WarmParse::Complete, r) << buffer;
        secret = TakeSecret();
        EXPECT_TRUE(IsWarmToken(secret)) << secret;
        EXPECT_EQ(secret, token) << "the server proves the secret of its file";
        serverPid = static_cast<pid_t>(pid);
        return r == WarmParse::Complete && serverPid > 0 && token == secret;
    }
    // The launcher's secret, read and removed as the adaptor does; only its owner may read it.
    std::string TakeSecret()
    {
        struct stat st;
        if (stat(SecretFile().c_str(), &st) != 0) return "(no secret file)";
        EXPECT_EQ(0600u, st.st_mode & 0777) << "the secret is readable by others";
        EXPECT_EQ(geteuid(), st.st_uid);
        std::string secret = Read(SecretFile());
        std::remove(SecretFile().c_str());
        return secret;
    }
    std::string SecretFile() const { return dir + "/hello.secret"; }
    bool Start()
    {
        int launcher = Wait(Spawn({ kProgram, kServeOption, port, SecretFile() }));
        EXPECT_EQ(kExitOk, launcher) << "the launcher returns once its server is connected";
        return launcher == kExitOk && Accept();
    }
    bool Receive(std::string& buffer)
    {
        char chunk[4096];
        ssize_t n = recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
    // One request's answer, or -1 when the connection ended first.
    int Request(const std::vector<std::string>& args)
    {
        const std::string m = WarmRequest(args);
        if (send(connection, m.data(), m.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(m.size())) return -1;
        std::string buffer;
        int status = -1;
        WarmParse r;
        while ((r = TakeWarmReply(buffer, status)) == WarmParse::Partial)
            if (!Receive(buffer)) return -1;
        return r == WarmParse::Complete ? status : -1;
    }
    std::vector<std::string> Document(const std::string& language, const std::string& format, const std::string& out,
                                      const std::string& page = kPage)
    {
        return { "--psm", "4", language, format, dir + "/" + out, page };
    }

    std::string dir;
    int listener = -1;
    int connection = -1;
    std::string port;
    pid_t serverPid = -1;
    std::string secret;
};

TEST_F(WarmServer, ServesDocumentsOneAfterTheOtherInTheirLanguage)
{
    ASSERT_TRUE(Start());
    // request                                                        status
    const struct { std::vector<std::string> args; int status; const char* out; } cases[] = {
        { { "--check", "eng" }, kExitOk, nullptr },
        { Document("eng", "text", "one.txt"), kExitOk, "one.txt" },
        { Document("eng", "pdf", "two.pdf"), kExitOk, "two.pdf" },
        { Document("eng", "text", "three.txt"), kExitOk, "three.txt" },
        // Another language list is that list's engines, not the kept ones.
        { { "--check", "zzz" }, kExitLanguageMissing, nullptr },
        { Document("zzz", "text", "none.txt"), kExitLanguageMissing, nullptr },
        { Document("deu", "rtf", "four.rtf"), kExitOk, "four.rtf" },
        { Document("eng", "text", "five.txt"), kExitOk, "five.txt" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() > 2 ? 2 : 1]);
        EXPECT_EQ(c.status, Request(c.args));
        if (c.out) EXPECT_TRUE(Exists(dir + "/" + c.out)) << c.out;
    }
    const std::string first = Read(dir + "/one.txt");
    EXPECT_NE(std::string::npos, first.find("Harbour")) << first;
    EXPECT_EQ(first, Read(dir + "/three.txt"));
    EXPECT_EQ(first, Read(dir + "/five.txt"));
    EXPECT_FALSE(Exists(dir + "/none.txt"));
    EXPECT_FALSE(Gone(serverPid));
}

TEST_F(WarmServer, AFailedDocumentLeavesNoFileAndTheServerGoesOn)
{
    ASSERT_TRUE(Start());
    std::ofstream(dir + "/broken.png") << "not an image\n";
    // request                                                      status
    const struct { std::vector<std::string> args; int status; } cases[] = {
        { { "eng", "text" }, kExitUsage },
        { { "--jobs", "x", "eng", "text", dir + "/a.txt", kPage }, kExitUsage },
        { Document("eng", "text", "a.txt", dir + "/broken.png"), kExitUnreadableImage },
        { Document("eng", "pdf", "a.pdf", dir + "/absent.png"), kExitUnreadableImage },
        { Document("eng", "text", "no/folder/a.txt"), kExitWriteFailed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(c.status, Request(c.args));
    }
    std::string names;
    for (const char* n : { "a.txt", "a.pdf" })
        if (Exists(dir + "/" + n)) names += n;
    EXPECT_EQ("", names);
    EXPECT_EQ(kExitOk, Request(Document("eng", "text", "good.txt")));
    EXPECT_TRUE(Exists(dir + "/good.txt"));
}

TEST_F(WarmServer, EndsWithItsConnection)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(kExitOk, Request({ "--check", "eng" }));
    close(connection);
    connection = -1;
    long ms = WaitGone(serverPid);
    EXPECT_GE(ms, 0) << "the server outlived its connection";
    std::printf("the server ended %ld ms after its connection closed\n", ms);
}

TEST_F(WarmServer, EndsWithItsHostEvenWhileItsConnectionStaysOpen)
{
    // The host is a shell that starts the server and goes on; this test keeps the connection.
    pid_t host = Spawn({ "/bin/sh", "-c", "\"$0\" --serve \"$1\" \"$2\" && exec sleep 600", kProgram, port, SecretFile() });
    ASSERT_GT(host, 0);
    ASSERT_TRUE(Accept());
    ASSERT_EQ(kExitOk, Request({ "--check", "eng" }));
    ASSERT_EQ(0, kill(host, SIGKILL));
    Wait(host);
    long ms = WaitGone(serverPid);
    EXPECT_GE(ms, 0) << "the server outlived its host";
    std::printf("the server ended %ld ms after its host was killed\n", ms);
}

TEST_F(WarmServer, TheLauncherRefusesWhatItCannotServe)
{
    // A folder that another user could change, and a secret file that is already there.
    const std::string open = dir + "/open";
    ASSERT_EQ(0, mkdir(open.c_str(), 0700));
    ASSERT_EQ(0, chmod(open.c_str(), 0777));
    std::ofstream(dir + "/there.secret") << "mine";
    ASSERT_EQ(0, symlink((dir + "/elsewhere").c_str(), (dir + "/link.secret").c_str()));
    // arguments after --serve
    const std::vector<std::vector<std::string>> cases = {
        {},
        { port },
        { port, "relative.secret" },
        { port, dir + "/missing/hello.secret" },
        { port, open + "/hello.secret" },
        { port, dir + "/there.secret" },
        { port, dir + "/link.secret" },
        { port, dir + "/" },
        { "0", SecretFile() },
        { "65536", SecretFile() },
        { port, SecretFile(), "extra" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = { kProgram, kServeOption };
        args.insert(args.end(), c.begin(), c.end());
        EXPECT_EQ(kExitUsage, Wait(Spawn(args))) << (c.size() > 1 ? c[1] : std::to_string(c.size()));
    }
    pollfd p = { listener, POLLIN, 0 };
    EXPECT_EQ(0, poll(&p, 1, 0)) << "a refused launcher connected";
    EXPECT_EQ("mine", Read(dir + "/there.secret")) << "a file that was there is left alone";
    EXPECT_FALSE(Exists(dir + "/elsewhere")) << "the secret followed a link";
    EXPECT_FALSE(Exists(open + "/hello.secret"));
}

TEST_F(WarmServer, TheSecretIsOnNoCommandLine)
{
    ASSERT_TRUE(Start());
    const std::string cmdline = Read("/proc/" + std::to_string(serverPid) + "/cmdline");
    EXPECT_NE(std::string::npos, cmdline.find(kServeOption)) << cmdline;
    EXPECT_EQ(std::string::npos, cmdline.find(secret)) << cmdline;
    EXPECT_FALSE(Exists(SecretFile()));
    EXPECT_EQ(kExitOk, Request({ "--check", "eng" }));
}

TEST_F(WarmServer, NoListenerNoServer)
{
    close(listener);
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_NE(kExitOk, Wait(Spawn({ kProgram, kServeOption, port, SecretFile() })));
    EXPECT_FALSE(Exists(SecretFile())) << "a launcher whose server did not start left its secret";
}

} // namespace
