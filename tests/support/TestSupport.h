// Shared fixtures for the test programs: scratch registry keys and folders, a recording host,
// a message-box watcher, child host processes, and loading the plug-in.
#pragma once
#include "HostKit.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Folder of the test program, where the build puts every binary.
std::string BinDir();
// The current test's name, usable in key and folder names.
std::string TestTag();

// HKCU\Software\DudeRizTests\<test>[\<suffix>], wiped before and after.
class ScratchKey
{
public:
    explicit ScratchKey(const std::string& suffix = "");
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    const std::string& Path() const { return m_path; }          // below HKCU
    std::string HostArgument() const { return "HKCU\\" + m_path; } // as Pagenta takes it
    // A key object on the scratch key (read and write).
    CRegExt Key() const;
    // Writes below the scratch key; sub may be "" or hold backslashes.
    void SetString(const std::string& sub, const char* name, const std::string& value, DWORD type = REG_SZ) const;
    void SetRaw(const std::string& sub, const char* name, DWORD type, const void* data, DWORD size) const;
    void SetDWord(const std::string& sub, const char* name, DWORD value) const;
    bool GetString(const std::string& sub, const char* name, std::string& value) const;
    bool GetDWord(const std::string& sub, const char* name, DWORD& value) const;
    bool Exists(const std::string& sub) const;
private:
    std::string m_path;
};

// A folder of its own below the temp folder, deleted with everything in it afterwards.
class ScratchDir
{
public:
    explicit ScratchDir(const std::string& suffix = "");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "\\" + name; }
    std::string MakeDir(const std::string& name) const;
private:
    std::string m_path;
};

bool FileExists(const std::string& path);
std::string ReadTextFile(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& content);
// Copies name from BinDir() into folder (as newName when given).
void CopyFromBin(const std::string& name, const std::string& folder, const std::string& newName = "");
void DeleteTree(const std::string& path);

using hostkit::HostMessageCall;

// A host context whose message service records calls and shows nothing.
class RecordingHost : public hostkit::HostContextBase
{
public:
    RecordingHost();
};

// The test program's application object and main window (created by the test main).
HWND TestMainWindow();

// The plug-in loaded from a path (empty: DUDERIZ.dll of the build); a failed load fails the test.
// Unloaded at the end of the scope.
class PluginLibrary : public hostkit::PluginModule
{
public:
    explicit PluginLibrary(const std::string& path = "");
};

// A message box or dialog that the watcher saw.
struct SeenBox
{
    std::string caption;
    std::string text;  // the static texts of the box, joined by "\n"
    HWND owner;
    DWORD processId;
};

// A message box that a host stand-in printed and closed ("Pagenta: message box ..." lines of its
// output), in the order they came.
struct ReportedBox
{
    std::string caption;
    std::string text;
    bool owned;
};
std::vector<ReportedBox> ReportedBoxes(const std::string& output);

// Watches for top-level dialog windows with the given caption (of this process and the processes
// it started), records them and closes each by pressing its OK (or the given) button.
class MessageBoxWatcher
{
public:
    explicit MessageBoxWatcher(const std::string& caption, int button = IDOK);
    ~MessageBoxWatcher();
    // Stops watching and returns every box seen.
    std::vector<SeenBox> Stop();
    std::vector<SeenBox> Seen();
private:
    void Run();
    std::string m_caption;
    int m_button;
    std::atomic<bool> m_stop;
    std::mutex m_mutex;
    std::vector<SeenBox> m_seen;
    std::vector<HWND> m_handled;
    std::thread m_thread;
};

// A host program (Pagenta.exe and its dependencies) copied into a folder of its own, so that
// what lies beside the host (the adaptor, the resource module) is the test's choice.
class HostFolder
{
public:
    // withAdaptor copies ZELOCR.dll beside the host.
    HostFolder(const ScratchDir& dir, const std::string& name, bool withAdaptor, const std::string& exeName = "Pagenta.exe");
    const std::string& Path() const { return m_path; }
    std::string Exe() const { return m_path + "\\" + m_exe; }
private:
    std::string m_path;
    std::string m_exe;
};

struct ProcessResult
{
    DWORD exitCode;
    std::string output; // stdout and stderr
    bool timedOut;
};

// Runs a command line, capturing its output; environment additions as "NAME=value".
ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs = 60000,
                         const std::vector<std::string>& environment = {});

// Starts a command line and returns at once: the process's handle (the caller closes it), or
// nullptr when it cannot start.
HANDLE StartProcess(const std::string& commandLine);

// The lines of a program's output (CR LF or LF) that start with prefix, without their line ends.
std::vector<std::string> OutputLines(const std::string& output, const std::string& prefix = "");

// Quotes one command-line argument.
std::string Quote(const std::string& arg);

// The Windows version that Wine reports to one program name ("win7", "win10"...), a prefix setting,
// taken back at the end.
class ProgramVersion
{
public:
    ProgramVersion(const std::string& exe, const char* version);
    ~ProgramVersion();
    ProgramVersion(const ProgramVersion&) = delete;
    ProgramVersion& operator=(const ProgramVersion&) = delete;
private:
    std::string m_key;
};

// Waits until pred() holds or timeoutMs passes, pumping this thread's messages.
bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs);

// HKEY_LOCAL_MACHINE\Software\Corvane Corp, taken away for the test (a copy waits below a
// scratch key) and put back at the end. Tests using it run under LOCK pdfa_library.
class PdfaLibraryKey
{
public:
    PdfaLibraryKey();
    ~PdfaLibraryKey();
    PdfaLibraryKey(const PdfaLibraryKey&) = delete;
    PdfaLibraryKey& operator=(const PdfaLibraryKey&) = delete;
    // "Common Files" with "BrennixPDFA Library" naming path.
    void Name(const std::string& path) const;
    // "Common Files" without the value, or with a value of another type.
    void KeyOnly() const;
    void NameAsDWord() const;
private:
    ScratchKey m_backup;
    bool m_saved;
};

} // namespace testing_support
