#include <winsock2.h>
#include "WarmEngine.h"
#include "WarmProtocol.h"
#include <bcrypt.h>
#include <algorithm>
#include <climits>
#include <cstddef>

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

// A name for the file in which the launcher hands over the server's secret: random, so that
// nobody can make it first.
bool NewSecretName(std::wstring& name)
{
    unsigned char bytes[16];
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return false;
    const wchar_t digits[] = L"0123456789abcdef";
    name = L"ocr-bridge-";
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    name += L".secret";
    return true;
}

// The launcher's secret file: its text, read once and removed. Empty when there is none.
std::string TakeSecret(const std::wstring& path)
{
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char chunk[64];
        DWORD n = 0;
        while (text.size() <= ocr_bridge::kWarmTokenDigits && ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0)
            text.append(chunk, n);
        CloseHandle(file);
    }
    DeleteFileW(path.c_str());
    return ocr_bridge::IsWarmToken(text) ? text : std::string();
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

// A connection on the adaptor's port and what it said so far.
struct Caller
{
    SOCKET socket;
    std::string buffer;
};

// Among the connections on the listener within the time, the one whose hello carries the token:
// whoever else connected (first or not) is refused, and the wait goes on for the server.
SOCKET TakeServer(SOCKET listener, const std::string& token, unsigned long& pid)
{
    // More strangers than this at once are refused as they come.
    const size_t kMaxCallers = 32;
    std::vector<Caller> callers;
    SOCKET server = INVALID_SOCKET;
    const ULONGLONG start = GetTickCount64();
    while (server == INVALID_SOCKET) {
        const long long left = kHelloWaitMs - static_cast<long long>(GetTickCount64() - start);
        if (left <= 0) break;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(listener, &set);
        for (const Caller& c : callers) FD_SET(c.socket, &set);
        timeval t = { static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000 };
        if (select(0, &set, nullptr, nullptr, &t) <= 0) break;
        if (FD_ISSET(listener, &set)) {
            SOCKET s = accept(listener, nullptr, nullptr);
            if (s != INVALID_SOCKET && callers.size() < kMaxCallers) callers.push_back({ s, std::string() });
            else if (s != INVALID_SOCKET) closesocket(s);
        }
        for (size_t i = 0; i < callers.size();) {
            Caller& c = callers[i];
            bool drop = false;
            if (FD_ISSET(c.socket, &set)) {
                std::string said;
                unsigned long saidPid = 0;
                if (!Receive(c.socket, c.buffer, 0)) {
                    drop = true;
                } else {
                    std::string rest = c.buffer;
                    ocr_bridge::WarmParse parsed = ocr_bridge::TakeWarmHello(rest, said, saidPid);
                    if (parsed == ocr_bridge::WarmParse::Complete && said == token && rest.empty() && server == INVALID_SOCKET) {
                        server = c.socket;
                        pid = saidPid;
                        c.socket = INVALID_SOCKET;
                        drop = true;
                    } else if (parsed != ocr_bridge::WarmParse::Partial) {
                        drop = true;
                    }
                }
            }
            if (drop) {
                if (c.socket != INVALID_SOCKET) closesocket(c.socket);
                callers.erase(callers.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    for (const Caller& c : callers) closesocket(c.socket);
    return server;
}

} // namespace

bool WarmEngine::Start(const WineBridge& wine, const std::string& recogniser)
{
    Stop();
    wchar_t temp[MAX_PATH + 1];
    const DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring secretName, secretPath;
    std::string secretUnix;
    if (tempLength == 0 || tempLength > MAX_PATH || !NewSecretName(secretName)) return false;
    secretPath = std::wstring(temp, tempLength) + secretName;
    if (!WinsockReady() || !wine.ToUnix(secretPath, secretUnix)) return false;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    SOCKET connection = INVALID_SOCKET;
    unsigned long pid = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener, SOMAXCONN) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        const std::vector<std::string> argv = { recogniser, ocr_bridge::kServeOption,
                                                std::to_string(ntohs(address.sin_port)), secretUnix };
        if (wine.Run(argv) == 0) {
            // Only the server this adaptor started knows the token.
            const std::string token = TakeSecret(secretPath);
            if (!token.empty()) connection = TakeServer(listener, token, pid);
        } else {
            DeleteFileW(secretPath.c_str());
        }
    }
    closesocket(listener);
    if (connection == INVALID_SOCKET) return false;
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
