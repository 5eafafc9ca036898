// The warm recogniser seen from the adaptor: "ocr-bridge --serve" started once, with its language
// data loaded, serving one command line after the other over a loopback connection (see
// engine/protocol/WarmProtocol.h). It ends when the connection closes: at Stop, or with the host.
#pragma once
#include "WineBridge.h"
#include <string>
#include <vector>

namespace reference_engine {

class WarmEngine
{
public:
    WarmEngine() = default;
    // Leaves the connection to the process's end: Winsock may be gone by the time a global
    // destructor runs.
    ~WarmEngine() = default;
    WarmEngine(const WarmEngine&) = delete;
    WarmEngine& operator=(const WarmEngine&) = delete;

    // Starts the recogniser's server and waits for its hello with the secret that the launcher
    // left in a file of the user's own; false when it did not come up (a recogniser without the
    // server, or none at all). Whoever else connects to the port meanwhile is refused.
    bool Start(const WineBridge& wine, const std::string& recogniser);
    // Whether the server is still connected; a server that ended between documents is stopped.
    bool Alive();
    // One command line without the program's name: the exit status the server answered, or
    // kSpawnKilled when it ended without an answer, or kTimedOut after timeoutSeconds (0: no
    // limit); after either the server is stopped.
    DWORD Run(const std::vector<std::string>& args, unsigned long long timeoutSeconds);
    void Stop();
    // The server's Linux process id, from its hello.
    unsigned long Pid() const { return m_pid; }

    static const DWORD kTimedOut = 6; // the recogniser's status for a passed deadline

private:
    UINT_PTR m_socket = ~static_cast<UINT_PTR>(0);
    unsigned long m_pid = 0;
    std::string m_buffer;
};

} // namespace reference_engine
