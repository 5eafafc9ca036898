// The warm recogniser: build/native's ocr-bridge --serve, driven over a loopback connection as the
// reference adaptor drives it, on a page rendered at build time.
#include "ExitStatus.h"
#include "WarmProtocol.h"
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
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
// The page three times (grey, colour, black and white) as the frames of one TIFF.
const char kThreeFrames[] = OCR_BRIDGE_TEST_TIFF;
const char kEnglishData[] = OCR_BRIDGE_ENGLISH_DATA;
const char kFailAllocation[] = OCR_BRIDGE_FAIL_ALLOCATION;

// Starts a program with this process's environment and the settings ("NAME=value") over it.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& settings = {})
{
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<std::string> environment = settings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& s : settings)
            replaced = replaced || entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, all[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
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

// Every name below a folder, relative to it, sorted.
std::vector<std::string> Tree(const std::string& folder, const std::string& prefix = "")
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            names.push_back(prefix + n);
            struct stat st;
            if (lstat((folder + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                for (const std::string& inner : Tree(folder + "/" + n, prefix + n + "/")) names.push_back(inner);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names) s += n + " ";
    return s;
}

// Waits up to thirty seconds for the predicate.
template <typename Predicate> bool WaitUntil(Predicate ready)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Keeps writing a line into a named pipe whenever a reader waits on it, until it is destroyed: a
// page on a stalled file system that comes back.
class PipeFeeder
{
public:
    explicit PipeFeeder(const std::string& path) : m_path(path) {}
    ~PipeFeeder() { Stop(); }
    void Start()
    {
        // A reader that closes before the line arrives would end this process.
        signal(SIGPIPE, SIG_IGN);
        m_thread = std::thread([this] {
            while (!m_stop) {
                int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    (void)!write(fd, "x\n", 2);
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::string m_path;
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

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
    bool Start(const std::vector<std::string>& settings = {})
    {
        int launcher = Wait(Spawn({ kProgram, kServeOption, port, SecretFile() }, settings));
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
    bool Send(const std::vector<std::string>& args)
    {
        const std::string m = WarmRequest(args);
        return send(connection, m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size());
    }
    // One request's answer, or -1 when the connection ended first.
    int Request(const std::vector<std::string>& args)
    {
        if (!Send(args)) return -1;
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
    // The port stays bound, not listening: a test running beside this one cannot take it.
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<unsigned short>(std::stoi(port)));
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
    EXPECT_NE(kExitOk, Wait(Spawn({ kProgram, kServeOption, port, SecretFile() })));
    EXPECT_FALSE(Exists(SecretFile())) << "a launcher whose server did not start left its secret";
}

TEST_F(WarmServer, ACheckWithOrientationNeedsItsDataAsAOneShotRunDoes)
{
    // A data folder with the English data and no orientation data.
    const std::string data = dir + "/tessdata";
    ASSERT_EQ(0, mkdir(data.c_str(), 0700));
    ASSERT_EQ(0, symlink(kEnglishData, (data + "/eng.traineddata").c_str()));
    const std::string installed = std::string(kEnglishData).substr(0, std::string(kEnglishData).rfind('/'));
    ASSERT_TRUE(Exists(installed + "/osd.traineddata")) << "the machine has no orientation data";
    ASSERT_TRUE(Start());
    // request                                                       status
    const struct { std::vector<std::string> args; int status; } cases[] = {
        { { "--check", "eng", "--tessdata", data }, kExitOk },
        { { "--check", "eng", "--tessdata", data, "--orient" }, kExitLanguageMissing },
        { { "--check", "eng", "--orient", "--tessdata", installed }, kExitOk },
        { { "--check", "zzz", "--tessdata", data, "--orient" }, kExitLanguageMissing },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        EXPECT_EQ(c.status, Request(c.args)) << "served";
        std::vector<std::string> oneShot = { kProgram };
        oneShot.insert(oneShot.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(c.status, Wait(Spawn(oneShot))) << "one-shot";
    }
}

TEST_F(WarmServer, EveryWayAServerEndsLeavesNoPageCopyAndNoPartialResult)
{
    enum Way { kConnectionClosed, kHostKilled, kTerminated, kKilled };
    // how the server ends                      what removes its files
    const struct { Way way; const char* what; } cases[] = {
        { kConnectionClosed, "the connection closed: the server" },
        { kHostKilled, "the host killed: the server's watch" },
        { kTerminated, "SIGTERM: the server's handler" },
        { kKilled, "SIGKILL: the next run" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tmp = dir + "/tmp" + std::to_string(n), out = dir + "/out" + std::to_string(n);
        ++n;
        ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
        ASSERT_EQ(0, mkdir(out.c_str(), 0700));
        const std::vector<std::string> settings = { "TMPDIR=" + tmp };
        pid_t host = -1;
        if (c.way == kHostKilled) {
            host = Spawn({ "/bin/sh", "-c", "\"$0\" --serve \"$1\" \"$2\" && exec sleep 600", kProgram, port, SecretFile() },
                         settings);
            ASSERT_GT(host, 0);
            ASSERT_TRUE(Accept());
        } else {
            ASSERT_TRUE(Start(settings));
        }
        // A PDF of TIFF frames: every frame goes into the PDF from a PNG copy.
        std::vector<std::string> args = { "--jobs", "1", "eng", "pdf", out + "/doc.pdf" };
        args.insert(args.end(), 20, kThreeFrames);
        ASSERT_TRUE(Send(args));
        const bool copied = WaitUntil([&] {
            for (const std::string& name : Tree(tmp))
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) return true;
            return false;
        });
        EXPECT_TRUE(copied) << "no page copy appeared in " << tmp;
        switch (c.way) {
        case kConnectionClosed: close(connection); connection = -1; break;
        case kHostKilled: kill(host, SIGKILL); Wait(host); break;
        case kTerminated: kill(serverPid, SIGTERM); break;
        case kKilled: kill(serverPid, SIGKILL); break;
        }
        EXPECT_GE(WaitGone(serverPid), 0) << "the server did not end";
        serverPid = -1;
        if (connection >= 0) close(connection);
        connection = -1;
        if (c.way == kKilled) {
            EXPECT_NE("", Joined(Tree(tmp))) << "a SIGKILL cannot remove them: the next run must";
            const std::vector<std::string> next = { kProgram, "eng", "pdf", out + "/next.pdf", kThreeFrames };
            EXPECT_EQ(kExitOk, Wait(Spawn(next, settings)));
            std::remove((out + "/next.pdf").c_str());
        }
        EXPECT_EQ("", Joined(Tree(tmp))) << "left in TMPDIR";
        EXPECT_EQ("", Joined(Tree(out))) << "left in the output folder";
    }
}

TEST_F(WarmServer, ADeadlineFailsItsDocumentWithItsStatusAndTheServerGoesOn)
{
    ASSERT_TRUE(Start());
    // Long enough for the watchdog's answer; a server that never answers fails the test here.
    timeval wait = { 20, 0 };
    ASSERT_EQ(0, setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait));
    const std::string stalled = dir + "/stalled.png";
    ASSERT_EQ(0, mkfifo(stalled.c_str(), 0600));
    std::vector<std::string> many = { "--jobs", "1", "--deadline", "1", "eng", "text", dir + "/many.txt" };
    many.insert(many.end(), 60, kPage);
    // request                                                            what stops it
    const struct { std::vector<std::string> args; const char* what; } cases[] = {
        { many, "Tesseract's own deadline" },
        { { "--deadline", "1", "eng", "text", dir + "/stalled.txt", kPage, stalled }, "the watchdog: a page that never comes" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kExitDeadline, Request(c.args));
        EXPECT_FALSE(Gone(serverPid)) << "the server ended with its document";
    }
    // The stalled page comes back: the run it held ends, and its result never goes into place.
    PipeFeeder feeder(stalled);
    feeder.Start();
    EXPECT_EQ(kExitOk, Request(Document("eng", "text", "after.txt")));
    feeder.Stop();
    EXPECT_TRUE(Exists(dir + "/after.txt"));
    EXPECT_NE(std::string::npos, Read(dir + "/after.txt").find("Harbour"));
    for (const std::string& name : Tree(dir))
        EXPECT_TRUE(name == "after.txt" || name == "stalled.png") << name << " was left";
    EXPECT_FALSE(Gone(serverPid));
}

// The server's threads, and how many of them wait in the kernel for a named pipe's other end.
struct Threads
{
    size_t all = 0;
    size_t waitingOnPipe = 0;
};
Threads ThreadsOf(pid_t pid)
{
    Threads t;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const std::string& tid : Tree(tasks)) {
        if (tid.find('/') != std::string::npos) continue;
        ++t.all;
        // What Linux shows for a thread blocked in open() on a FIFO without a writer.
        if (Read(tasks + "/" + tid + "/wchan") == "wait_for_partner") ++t.waitingOnPipe;
    }
    return t;
}

TEST_F(WarmServer, AnEngineThatFailedToStartIsNotKeptForTheNextDocument)
{
    // The English data, then a named pipe in its place: an engine starting then waits until the
    // test lets it fail, after the document has failed for another reason.
    const std::string data = dir + "/tessdata", english = data + "/eng.traineddata";
    ASSERT_EQ(0, mkdir(data.c_str(), 0700));
    ASSERT_EQ(0, symlink(kEnglishData, english.c_str()));
    std::ofstream(dir + "/broken.png") << "not an image\n";
    ASSERT_TRUE(Start());
    // The check starts the engine that the document's first worker takes.
    ASSERT_EQ(kExitOk, Request({ "--check", "eng", "--tessdata", data }));
    const Threads idle = ThreadsOf(serverPid);
    ASSERT_EQ(0, std::remove(english.c_str()));
    ASSERT_EQ(0, mkfifo(english.c_str(), 0600));
    // One worker fails on the broken page with the kept engine; the other starts an engine for the
    // second page, unless the failure came first: then the document goes again.
    bool engineFailed = false;
    for (int attempt = 0; attempt < 50 && !engineFailed; ++attempt) {
        ASSERT_TRUE(Send({ "--jobs", "2", "--tessdata", data, "eng", "text", dir + "/x.txt", dir + "/broken.png", kPage }));
        Threads t;
        const bool decided = WaitUntil([&] {
            t = ThreadsOf(serverPid);
            pollfd p = { connection, POLLIN, 0 };
            // Answered, or one worker gone and the other waiting for the language data.
            return poll(&p, 1, 0) == 1 || (t.waitingOnPipe == 1 && t.all == idle.all + 1);
        });
        ASSERT_TRUE(decided) << t.all << " threads, " << t.waitingOnPipe << " waiting";
        engineFailed = t.waitingOnPipe == 1;
        PipeFeeder feeder(english);
        if (engineFailed) feeder.Start();
        std::string buffer;
        int status = -1;
        while (TakeWarmReply(buffer, status) == WarmParse::Partial && Receive(buffer)) {
        }
        feeder.Stop();
        EXPECT_EQ(kExitUnreadableImage, status) << "the broken page decides the document";
    }
    ASSERT_TRUE(engineFailed) << "no engine started while the document was failing";
    ASSERT_EQ(0, std::remove(english.c_str()));
    ASSERT_EQ(0, symlink(kEnglishData, english.c_str()));
    // request                                                                      status
    const std::vector<std::string> next = { "--jobs", "1", "--psm", "4", "--tessdata", data, "eng", "text", dir + "/next.txt", kPage };
    EXPECT_EQ(kExitOk, Request(next)) << "the next document took the engine that had not started";
    EXPECT_NE(std::string::npos, Read(dir + "/next.txt").find("Harbour"));
}

TEST_F(WarmServer, AnAllocationThatFailsInAWorkerFailsItsDocumentAndTheServerGoesOn)
{
    // The first large allocation of a worker thread fails: the language data of the engine that
    // the second worker starts.
    ASSERT_TRUE(Start({ std::string("LD_PRELOAD=") + kFailAllocation, "FAIL_NEW_ABOVE=1048576" }));
    EXPECT_EQ(kExitRecognitionFailed, Request({ "--jobs", "2", "eng", "text", dir + "/failed.txt", kPage, kPage }));
    EXPECT_FALSE(Gone(serverPid)) << "the server ended with its document";
    EXPECT_FALSE(Exists(dir + "/failed.txt"));
    EXPECT_EQ(kExitOk, Request({ "--jobs", "2", "--psm", "4", "eng", "text", dir + "/next.txt", kPage, kPage }));
    EXPECT_NE(std::string::npos, Read(dir + "/next.txt").find("Harbour"));
}

} // namespace
