// Runs build/native's ocr-bridge as a child process for the program tests, and the small file
// helpers they share.
#pragma once
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bridge_process {

const char kProgram[] = OCR_BRIDGE_PROGRAM;

struct Options
{
    std::vector<std::pair<std::string, std::string>> environment; // set in the child
    std::vector<std::string> unset;                                 // removed in the child
    long long fileSizeLimit = -1;                                   // RLIMIT_FSIZE in bytes; -1: none
    std::string errorFile;                                          // non-empty: the error output goes here
};

// Starts the program with the arguments, its error output discarded; the child's id, or -1.
inline pid_t StartBridge(const std::vector<std::string>& args, const Options& options = Options())
{
    std::vector<std::string> all = { kProgram };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null = options.errorFile.empty() ? open("/dev/null", O_WRONLY)
                                         : open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null >= 0) dup2(null, 2);
    for (const auto& e : options.environment) setenv(e.first.c_str(), e.second.c_str(), 1);
    for (const std::string& name : options.unset) unsetenv(name.c_str());
    if (options.fileSizeLimit >= 0) {
        struct rlimit limit = { static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit) };
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(kProgram, argv.data());
    _exit(127);
}

// The exit status of a child; -1 when a signal ended it.
inline int WaitBridge(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's exit status; -1 when it did not start or did not end normally.
inline int RunBridge(const std::vector<std::string>& args, const Options& options = Options())
{
    pid_t pid = StartBridge(args, options);
    return pid < 0 ? -1 : WaitBridge(pid);
}

inline std::string Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch folder under /tmp, removed with what it holds.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/ocr-bridge-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(nullptr, made);
        m_path = made ? made : "/tmp";
    }
    ~ScratchFolder()
    {
        for (const std::string& n : Names(m_path)) std::remove((m_path + "/" + n).c_str());
        rmdir(m_path.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The PDF without its creation date, the one part that differs from run to run.
inline std::string Undated(const std::string& pdf)
{
    std::string out;
    std::istringstream lines(pdf);
    for (std::string line; std::getline(lines, line);)
        if (line.find("/CreationDate") == std::string::npos) out += line + "\n";
    return out;
}

} // namespace bridge_process
