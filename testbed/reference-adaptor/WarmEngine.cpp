#include <winsock2.h>
#include "WarmEngine.h"
#include "WarmProtocol.h"
#include <bcrypt.h>
#include <algorithm>
#include <climits>

namespace reference_engine {

namespace {

// The launcher returns once its server has connected and said hello, so both are here already;
// the wait only covers Wine's own latency.
const long kHelloWaitMs = 5000;

bool WinsockReady()
{
    static bool ready = false;
    if (!ready) {
        WSADATA data;
        ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return ready;
}

bool NewToken(std::string& token)
{
    unsigned char bytes[ocr_bridge::kWarmTokenDigits / 2];
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return false;
    const char digits[] = "0123456789abcdef";
    token.clear();
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return true;
}

// Readable within the time (milliseconds; negative: no limit).
bool WaitReadable(SOCKET s, long long ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval t;
    t.tv_sec = static_cast<long>(std::min<long long>(ms / 1000, INT_MAX));
    t.tv_usec = static_cast<long>(ms % 1000) * 1000;
    return select(0, &set, nullptr, nullptr, ms < 0 ? nullptr : &t) == 1;
}

bool SendAll(SOCKET s, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        int n = send(s, bytes.data() + sent, static_cast<int>(std::min<size_t>(bytes.size() - sent, INT_MAX)), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// More bytes into buffer within the time; false at the connection's end, an error or the time.
bool Receive(SOCKET s, std::string& buffer, long long ms)
{
    if (!WaitReadable(s, ms)) return false;
    char chunk[4096];
    int n = recv(s, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
}

} // namespace

bool WarmEngine::Start(const WineBridge& wine, const std::string& recogniser)
{
    Stop();
    std::string token;
    if (!WinsockReady() || !NewToken(token)) return false;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    SOCKET connection = INVALID_SOCKET;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        const std::vector<std::string> argv = { recogniser, ocr_bridge::kServeOption,
                                                std::to_string(ntohs(address.sin_port)), token };
        if (wine.Run(argv) == 0 && WaitReadable(listener, kHelloWaitMs)) connection = accept(listener, nullptr, nullptr);
    }
    closesocket(listener);
    if (connection == INVALID_SOCKET) return false;

    // Only the server this adaptor started knows the token.
    std::string buffer, said;
    unsigned long pid = 0;
    ocr_bridge::WarmParse parsed;
    while ((parsed = ocr_bridge::TakeWarmHello(buffer, said, pid)) == ocr_bridge::WarmParse::Partial)
        if (!Receive(connection, buffer, kHelloWaitMs)) break;
    if (parsed != ocr_bridge::WarmParse::Complete || said != token || !buffer.empty()) {
        closesocket(connection);
        return false;
    }
    m_socket = connection;
    m_pid = pid;
    m_buffer.clear();
    return true;
}

bool WarmEngine::Alive()
{
    if (m_socket == INVALID_SOCKET) return false;
    // Between documents the server sends nothing: anything readable is its end.
    if (WaitReadable(m_socket, 0)) Stop();
    return m_socket != INVALID_SOCKET;
}

DWORD WarmEngine::Run(const std::vector<std::string>& args, unsigned long long timeoutSeconds)
{
    if (m_socket == INVALID_SOCKET) return kSpawnKilled;
    if (!SendAll(m_socket, ocr_bridge::WarmRequest(args))) {
        Stop();
        return kSpawnKilled;
    }
    const long long ms = static_cast<long long>(std::min<unsigned long long>(timeoutSeconds, 30ull * 24 * 3600)) * 1000;
    const ULONGLONG start = GetTickCount64();
    int status = 0;
    ocr_bridge::WarmParse parsed;
    while ((parsed = ocr_bridge::TakeWarmReply(m_buffer, status)) == ocr_bridge::WarmParse::Partial) {
        const long long left = ms ? ms - static_cast<long long>(GetTickCount64() - start) : -1;
        if (left == 0 || (ms && left < 0) || !WaitReadable(m_socket, left)) {
            Stop();
            return kTimedOut;
        }
        if (!Receive(m_socket, m_buffer, 0)) {
            Stop();
            return kSpawnKilled;
        }
    }
    if (parsed == ocr_bridge::WarmParse::Bad) {
        Stop();
        return kSpawnKilled;
    }
    return static_cast<DWORD>(status);
}

void WarmEngine::Stop()
{
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    m_pid = 0;
    m_buffer.clear();
}

} // namespace reference_engine
