// The diagnostics tests' world: the documents and all-users application data folders moved to
// scratch folders (and back), the maker's INI and products' "Root.ini" files in them, the probe
// module that carries the diagnostics code, and the viewer stand-in as a process of its own.
#pragma once
#include "Guard.h"
#include "LiveLog.h"
#include "TestSupport.h"
#include <string>
#include <vector>

namespace diag_tests {

// Points the shell's documents folder (HKCU) and all-users application data folder (HKLM) at
// folders of their own; puts back every value it changed at the end.
class ShellFolderRedirect
{
public:
    ShellFolderRedirect(const std::string& documents, const std::string& commonAppData);
    ~ShellFolderRedirect();
    ShellFolderRedirect(const ShellFolderRedirect&) = delete;
    ShellFolderRedirect& operator=(const ShellFolderRedirect&) = delete;

    struct SavedValue
    {
        HKEY root;
        std::string key;
        std::string name;
        bool present;
        DWORD type;
        std::vector<BYTE> data;
    };
private:
    std::vector<SavedValue> m_saved;
};

// A test's scratch world: documents, application data and a folder for everything else.
class DiagTest : public testing::Test
{
protected:
    DiagTest();

    // "Corvane Corp.ini" with the given company entries (entry 1 first); written as lines.
    void WriteMakerIni(const std::vector<std::string>& companies) const;
    void WriteMakerIniText(const std::string& text) const;
    // appData\company\product\Root.ini with the given content; the folders are made.
    std::string WriteRootIni(const std::string& company, const std::string& product, const std::string& content) const;
    // "SYSTEM DIRECTORY=<folder of this test program>".
    static std::string HostLine();
    // [PerformanceLog] SavePerformanceLog=value in the file at path (its folders made).
    static void WriteSwitch(const std::string& path, const std::string& value);

    testing_support::ScratchDir dir;
    std::string documents;
    std::string appData;
    ShellFolderRedirect redirect;
};

// The probe module: the diagnostics code with its own process-wide values.
class LiveLogProbe
{
public:
    explicit LiveLogProbe(const std::string& path = "");
    LiveLogProbe(const LiveLogProbe&) = delete;
    LiveLogProbe& operator=(const LiveLogProbe&) = delete;
    bool Loaded() const { return m_module.Valid(); }
    const std::string& Path() const { return m_path; }

    typedef void(__cdecl* AddLogFn)(const char*, const char*, int, const char*, const char*);
    typedef void(__cdecl* SendLiveFn)(const char*, int, DWORD, const char*, ...);
    typedef const char*(__cdecl* TextFn)();
    typedef int(__cdecl* IntFn)();
    typedef int(__cdecl* ReadEntryFn)(int, char*, int, const char*);
    typedef int(__cdecl* MatchFn)(const char*);
    typedef DWORD(__cdecl* VersionFn)(const char*);
    typedef HWND(__cdecl* WindowFn)();
    typedef const LiveLogValues*(__cdecl* ValuesFn)();

    AddLogFn AddLog = nullptr;       // (source, function, line, format, one string argument)
    SendLiveFn SendLive = nullptr;   // (source, line, tick, format, ...)
    TextFn GetDebugInfoIniPath = nullptr;
    IntFn FindCompanyFolder = nullptr;
    TextFn CompanyName = nullptr;
    ReadEntryFn ReadCompanyEntry = nullptr;
    MatchFn MatchRootIni = nullptr;
    VersionFn GetModuleVersionNumber = nullptr;
    WindowFn FindLogViewerWindow = nullptr;
    ValuesFn Values = nullptr;

private:
    std::string m_path;
    ModuleGuard m_module;
};

// A process started without waiting for it; ended at the end of the scope if still running.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { Terminate(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool Start(const std::string& commandLine);
    bool Running() const;
    // Waits up to timeoutMs for the process to end; true when it has.
    bool Wait(DWORD timeoutMs) const;
    void Terminate();
    DWORD Id() const { return m_id; }
private:
    HandleGuard m_process;
    DWORD m_id = 0;
};

// What the viewer received for one message.
struct ViewerRecord
{
    DWORD key;
    DWORD tick;
    bool read;        // false: the block was gone or could not be mapped
    std::string text;
};

// The viewer stand-in LogViewer.exe with a record file, its window found.
class LogViewerProcess
{
public:
    // host: "Pagenta" or "Scorvel"; extra: further options (--stall-ms, --hang).
    LogViewerProcess(const testing_support::ScratchDir& dir, const std::string& host, const std::string& extra = "");
    ~LogViewerProcess();
    LogViewerProcess(const LogViewerProcess&) = delete;
    LogViewerProcess& operator=(const LogViewerProcess&) = delete;

    HWND Window() const { return m_window; }
    std::string Title() const { return "LogInfo_" + m_host; }
    std::vector<ViewerRecord> Records() const;
    // Waits, pumping this thread's messages, until at least count records are there.
    bool WaitForRecords(size_t count, DWORD timeoutMs) const;
    // Closes the window and waits for the process to end.
    void Close();
private:
    std::string m_host;
    std::string m_recordFile;
    ChildProcess m_process;
    HWND m_window = nullptr;
};

// The six pieces of a live line, split at its brackets; false when it is not shaped like one.
struct LiveLinePieces
{
    std::string time;     // "HH : MM : SS"
    std::string thread;   // the digits
    std::string module;   // "name:version"
    std::string source;
    std::string line;     // "Line:0042"
    std::string message;
};
bool SplitLiveLine(const std::string& line, LiveLinePieces& pieces);

// A shared block under name filled with 'Z', held by this process.
class HeldBlock
{
public:
    explicit HeldBlock(const std::string& name);
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;
    bool Held() const { return m_handle.Valid(); }
    // The block's 1024 bytes as they are now.
    std::string Content() const;
private:
    HandleGuard m_handle;
};

// A shared block's 1024 bytes, opened by name; empty when no block has that name.
std::string ReadBlockByName(const std::string& name);

std::string BlockName(DWORD key, DWORD tick);

} // namespace diag_tests
