#include "PartialFile.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ocr_bridge {

namespace {

// The temporary file's path for a signal handler, which must not touch a std::string. One per
// process: the recogniser writes one output per run.
char g_partialPath[4096];
volatile sig_atomic_t g_partialSet = 0;

// Longer file names would not fit NAME_MAX with the temporary name's additions.
const size_t kMaxNameKept = 180;

void OnSignal(int signal)
{
    PartialFile::RemoveFromAnywhere();
    _exit(128 + signal);
}

} // namespace

PartialFile::PartialFile(const std::string& output, const std::string& suffix) : m_output(output)
{
    size_t slash = output.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    if (name.size() > kMaxNameKept) name = "ocr-bridge";
    m_partial = folder + "." + name + "." + std::to_string(getpid()) + ".partial" + suffix;
}

PartialFile::~PartialFile()
{
    if (m_created) {
        g_partialSet = 0;
        unlink(m_partial.c_str());
    }
}

bool PartialFile::Create(std::string& error)
{
    if (m_partial.size() >= sizeof g_partialPath) {
        error = "output path too long: " + m_output;
        return false;
    }
    std::memcpy(g_partialPath, m_partial.c_str(), m_partial.size() + 1);
    // A file left by a killed run of an earlier process with the same id is ours to replace.
    int fd = open(m_partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = "cannot write beside " + m_output + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    m_created = true;
    g_partialSet = 1;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : { SIGINT, SIGTERM, SIGHUP, SIGPIPE }) sigaction(s, &action, nullptr);
    return true;
}

bool PartialFile::Commit(std::string& error)
{
    if (!m_created) {
        error = "nothing written";
        return false;
    }
    if (std::rename(m_partial.c_str(), m_output.c_str()) != 0) {
        error = "cannot rename the result to " + m_output + ": " + std::strerror(errno);
        return false;
    }
    g_partialSet = 0;
    m_created = false;
    return true;
}

void PartialFile::RemoveFromAnywhere()
{
    if (g_partialSet) unlink(g_partialPath);
}

} // namespace ocr_bridge
