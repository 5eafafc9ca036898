// The live stage of the log: one shared block per line, announced to the viewer window with the
// registered message and closed once the viewer has handled it or the send has given up.
#include "LiveLog.h"
#include "DiagnosticsFolder.h"
#include "Guard.h"
#include "LogLine.h"
#include <cstring>
#include <ctime>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

const DWORD kSwitchNotRead = 0xFFFFFFFF;
// wvsprintfA writes at most 1024 characters and leaves a cut result unterminated.
const size_t kFormatScratchBytes = 1025;

LiveLogValues g_live = { false, kSwitchNotRead, 0, 0, "", "", 0, 0 };

// A movable global memory block, locked while held.
class GlobalBlock
{
public:
    explicit GlobalBlock(SIZE_T size) : m_memory(GlobalAlloc(GMEM_MOVEABLE, size)), m_data(nullptr)
    {
        if (m_memory) m_data = GlobalLock(m_memory);
    }
    ~GlobalBlock()
    {
        if (m_data) GlobalUnlock(m_memory);
        if (m_memory) GlobalFree(m_memory);
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    void* Data() const { return m_data; }
private:
    HGLOBAL m_memory;
    void* m_data;
};

// This module's path in the ANSI code page; empty when it does not fit a path buffer.
void ThisModulePath(char* path, size_t size)
{
    path[0] = '\0';
    wchar_t wide[kPathBufferBytes];
    DWORD n = GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), wide, kPathBufferBytes);
    if (n == 0 || n >= kPathBufferBytes) return;
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, path, static_cast<int>(size), nullptr, nullptr)) path[0] = '\0';
}

void SendLine(const char* sourceFile, int lineNumber, const char* format, va_list arguments, DWORD tick)
{
    if (!g_live.switchRead) {
        const char* iniPath = GetDebugInfoIniPath();
        g_live.performanceSwitch =
            *iniPath ? GetPrivateProfileIntA("PerformanceLog", "SavePerformanceLog", 0, iniPath) : 0;
        g_live.switchRead = true;
    }
    if (g_live.performanceSwitch != 0) return;

    HWND viewer = FindLogViewerWindow();
    if (g_live.messageId == 0) {
        g_live.messageId = RegisterWindowMessageA("___LogInfo");
        if (g_live.messageId == 0) return;
    }
    if (!viewer) return;
    if (g_live.waitedMs >= kLiveWaitBudgetMs) return;

    tick = NextUniqueTick(tick, g_live.lastTick);
    g_live.lastTick = tick;

    char modulePath[kPathBufferBytes];
    ThisModulePath(modulePath, sizeof modulePath);
    DWORD version = modulePath[0] ? GetModuleVersionNumber(modulePath) : 0;
    char moduleName[kModuleNameBytes];
    ModuleFileName(modulePath, moduleName, sizeof moduleName);
    if (std::strcmp(moduleName, g_live.moduleFileName) != 0) {
        std::memcpy(g_live.moduleFileName, moduleName, sizeof moduleName);
        g_live.moduleNumber = GetModuleNumber(moduleName);
    }

    DWORD threadId = GetCurrentThreadId();
    DWORD key = g_live.moduleNumber + threadId;
    char blockName[kLiveBlockNameBytes];
    LiveBlockName(key, tick, blockName, sizeof blockName);

    HandleGuard block(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         static_cast<DWORD>(kLiveBlockBytes), blockName));
    if (!block) return;
    // Someone else's block under this name: not ours to write.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return;
    MappedViewGuard view(MapViewOfFile(block.Get(), FILE_MAP_WRITE, 0, 0, kLiveBlockBytes));
    if (!view) return;

    time_t now = std::time(nullptr);
    struct tm local = {};
    struct tm* t = std::localtime(&now);
    if (t) local = *t;
    char message[kFormatScratchBytes] = "";
    if (format) wvsprintfA(message, format, arguments);
    message[sizeof message - 1] = '\0';
    LiveLineValues values = { local.tm_hour, local.tm_min, local.tm_sec, threadId, moduleName, version,
                              sourceFile, lineNumber, message };
    char line[kLiveLineBytes];
    BuildLiveLine(values, line, sizeof line);
    PutLineInBlock(static_cast<char*>(view.Get()), kLiveBlockBytes, line);
    view.Reset();

    // The viewer reads the block while it handles the message; a hung or stalled viewer must not
    // hold up the scan, and the block is closed when the send returns either way.
    const DWORD left = kLiveWaitBudgetMs - g_live.waitedMs;
    const DWORD started = GetTickCount();
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(viewer, g_live.messageId, key, tick, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                        left < kLiveSendBoundMs ? left : kLiveSendBoundMs, &ignored);
    const DWORD waited = GetTickCount() - started;
    g_live.waitedMs = waited < left ? g_live.waitedMs + waited : kLiveWaitBudgetMs;
}

} // namespace

void SendLiveLogLine(const char* sourceFile, int lineNumber, const char* format, va_list arguments, DWORD tick)
{
    // The log call never fails towards its caller.
    try {
        SendLine(sourceFile, lineNumber, format, arguments, tick);
    } catch (...) {
    }
}

HWND FindLogViewerWindow()
{
    if (!g_live.hostImageName[0]) {
        char exe[kPathBufferBytes];
        DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
        if (n > 0 && n < sizeof exe) {
            size_t length = 0;
            const char* name = LastPathPiece(exe, &length);
            lstrcpynA(g_live.hostImageName, name, static_cast<int>(length + 1 < sizeof g_live.hostImageName
                                                                    ? length + 1 : sizeof g_live.hostImageName));
        }
    }
    const char* title = std::strcmp(g_live.hostImageName, "Pagenta.exe") == 0 ? "LogInfo_Pagenta" : "LogInfo_Scorvel";
    return FindWindowA(nullptr, title);
}

DWORD GetModuleVersionNumber(const char* path)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return 0;
    GlobalBlock block(size);
    if (!block.Data() || !GetFileVersionInfoA(path, 0, size, block.Data())) return 0;
    void* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.Data(), "\\", &fixed, &length) || !fixed || length < sizeof(VS_FIXEDFILEINFO)) return 0;
    const VS_FIXEDFILEINFO* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    if (info->dwSignature != 0xFEEF04BD) return 0;
    return ModuleVersionNumber(info->dwFileVersionMS, info->dwFileVersionLS);
}

const LiveLogValues& CurrentLiveLogValues() { return g_live; }

void RenewLiveWaitBudget() { g_live.waitedMs = 0; }
