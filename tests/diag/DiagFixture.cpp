/*
 * Builds the surroundings the diagnostics tests run in and takes them down again. The fixture
 * makes scratch folders, points two shell folder registry values at them and asks the shell
 * whether that took hold, after which the INI writers fill the folders. The probe class loads a
 * DLL and binds its exports to function pointers. The viewer class starts a child process, finds
 * its window by process id and title, and reads back its record file. Helpers at the end split log
 * lines and hold or read named shared memory blocks.
 */
#include "DiagFixture.h"
#include <shlobj.h>
#include <cstdio>
#include <cstring>
#include <regex>

using namespace testing_support;

namespace diag_tests {

namespace {

const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Asks for the size first, then for the bytes. A missing key or value comes back with present
// false, which PutValue later turns into a deletion, so restoring also removes what was not there
// before.
ShellFolderRedirect::SavedValue SaveValue(HKEY root, const char* key, const char* name)
{
    ShellFolderRedirect::SavedValue v{ root, key, name, false, REG_NONE, {} };
    RegKeyGuard h;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, h.Receive()) != ERROR_SUCCESS) return v;
    DWORD size = 0;
    if (RegQueryValueExA(h.Get(), name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.data.resize(size);
        v.present = RegQueryValueExA(h.Get(), name, nullptr, &v.type, v.data.data(), &size) == ERROR_SUCCESS;
        v.data.resize(size);
    }
    return v;
}

void PutValue(HKEY root, const std::string& key, const std::string& name, bool present, DWORD type,
              const std::vector<BYTE>& data)
{
    RegKeyGuard h;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, h.Receive(), nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot open " << key;
        return;
    }
    if (present)
        RegSetValueExA(h.Get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    else
        RegDeleteValueA(h.Get(), name.c_str());
}

// The terminating zero is counted, as REG_SZ data expects: "AB" gives three bytes.
std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1); }

void MakeDirs(const std::string& path)
{
    // The search starts at index 3 to pass over a drive root. "C:\a\b" makes "C:\a" first, then
    // the whole path once no backslash is left. Results are ignored because existing folders make
    // the call fail too.
    for (size_t pos = path.find('\\', 3); ; pos = path.find('\\', pos + 1)) {
        CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
        if (pos == std::string::npos) break;
    }
}

// A backslash pair is consumed together, so an escaped backslash followed by n yields a backslash
// and an n, not a newline. A lone backslash at the very end is kept.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

struct WindowSearch
{
    std::string title;
    DWORD processId;
    HWND found;
};

// Stops the enumeration at the first match by returning FALSE. With no match, found stays null and
// the caller can enumerate again.
BOOL CALLBACK FindProcessWindow(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char title[128] = "";
    // A window of another process: its title is read without a message, so a hung one answers too.
    if (pid == s->processId && GetWindowTextA(h, title, sizeof title) && s->title == title) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// ---- shell folders

ShellFolderRedirect::ShellFolderRedirect(const std::string& documents, const std::string& commonAppData)
{
    struct Folder { HKEY root; const char* name; const std::string* path; const char* wineDefault; };
    const Folder folders[] = {
        { HKEY_CURRENT_USER, "Personal", &documents, "%USERPROFILE%\\Documents" },
        { HKEY_LOCAL_MACHINE, "Common AppData", &commonAppData, "%ProgramData%" },
    };
    for (const Folder& f : folders) {
        SavedValue user = SaveValue(f.root, kUserShellFolders, f.name);
        // Only the User Shell Folders value is redirected, but this one is saved as well, since
        // the shell can rewrite it from the other when a folder is looked up.
        SavedValue cached = SaveValue(f.root, kShellFolders, f.name);
        // A run that died while redirected left a scratch folder behind: put Wine's own value back.
        std::string userText(user.data.begin(), user.data.end());
        if (userText.find("\\duderiz-tests\\") != std::string::npos) {
            user.present = true;
            user.type = REG_EXPAND_SZ;
            user.data = Bytes(f.wineDefault);
            // Marked absent, so the destructor deletes this copy instead of restoring a stale
            // scratch path.
            cached.present = false;
        }
        m_saved.push_back(user);
        m_saved.push_back(cached);
        PutValue(f.root, kUserShellFolders, f.name, true, REG_SZ, Bytes(*f.path));
    }
}

// The fixture declares redirect last, so this runs before its ScratchDir is destroyed and the
// registry stops naming the scratch folders first.
ShellFolderRedirect::~ShellFolderRedirect()
{
    for (auto v = m_saved.rbegin(); v != m_saved.rend(); ++v) PutValue(v->root, v->key, v->name, v->present, v->type, v->data);
}

// ---- the scratch world

DiagTest::DiagTest()
    : documents(dir.MakeDir("Documents")), appData(dir.MakeDir("ProgramData")), redirect(documents, appData)
{
    char path[MAX_PATH] = "";
    EXPECT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path));
    EXPECT_EQ(documents, path);
    // Cleared so that a failing second call cannot leave the documents path to be compared.
    path[0] = '\0';
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    EXPECT_EQ(appData, path);
}

void DiagTest::WriteMakerIniText(const std::string& text) const
{
    std::string folder = appData + "\\Corvane Corp\\Common Files";
    MakeDirs(folder);
    WriteTextFile(folder + "\\Corvane Corp.ini", text);
}

void DiagTest::WriteMakerIni(const std::vector<std::string>& companies) const
{
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Corvane Corp\\Scanner]\r\n";
    char key[32];
    for (size_t i = 0; i < companies.size(); ++i) {
        // Keys count from 1 and carry their quotes as part of the name: { "Alpha", "Beta" } gives
        // "Company 0001"=Alpha, then "Company 0002"=Beta.
        std::snprintf(key, sizeof key, "\"Company %04u\"", static_cast<unsigned>(i + 1));
        text += std::string(key) + "=" + companies[i] + "\r\n";
    }
    WriteMakerIniText(text);
}

std::string DiagTest::WriteRootIni(const std::string& company, const std::string& product, const std::string& content) const
{
    // Empty arguments drop out of the path, so two empty ones put the file directly in appData.
    std::string folder = appData;
    if (!company.empty()) folder += "\\" + company;
    if (!product.empty()) folder += "\\" + product;
    MakeDirs(folder);
    std::string path = folder + "\\Root.ini";
    WriteTextFile(path, content);
    return path;
}

std::string DiagTest::HostLine() { return "SYSTEM DIRECTORY=" + BinDir(); }

void DiagTest::WriteSwitch(const std::string& path, const std::string& value)
{
    // The path needs a folder part: without a backslash, rfind gives npos and the whole path would
    // be made as a folder.
    MakeDirs(path.substr(0, path.rfind('\\')));
    WriteTextFile(path, "[PerformanceLog]\r\nSavePerformanceLog=" + value + "\r\n");
}

// ---- probe

LiveLogProbe::LiveLogProbe(const std::string& path) : m_path(path.empty() ? BinDir() + "\\DUDERIZ_LiveLogProbe.dll" : path)
{
    // A second load of a loaded module would share its values instead of starting afresh.
    if (GetModuleHandleA(m_path.c_str())) {
        ADD_FAILURE() << m_path << " is loaded already";
        // Leaves the module unset and the function pointers null, so tests check Loaded() before
        // calling through them.
        return;
    }
    m_module.Reset(LoadLibraryA(m_path.c_str()));
    if (!m_module) {
        ADD_FAILURE() << "cannot load " << m_path << " error " << GetLastError();
        return;
    }
    auto get = [this](const char* name) {
        void* entry = reinterpret_cast<void*>(GetProcAddress(m_module.Get(), name));
        if (!entry) ADD_FAILURE() << "no " << name << " in " << m_path;
        return entry;
    };
    // The casts check nothing: each typedef must match the signature and calling convention of the
    // export bound to it. A missing export is reported by name and the remaining lookups still
    // run.
    AddLog = reinterpret_cast<AddLogFn>(get("ProbeAddLog"));
    SendLive = reinterpret_cast<SendLiveFn>(get("ProbeSendLiveLogLine"));
    GetDebugInfoIniPath = reinterpret_cast<TextFn>(get("ProbeGetDebugInfoIniPath"));
    FindCompanyFolder = reinterpret_cast<IntFn>(get("ProbeFindCompanyFolder"));
    CompanyName = reinterpret_cast<TextFn>(get("ProbeCompanyName"));
    ReadCompanyEntry = reinterpret_cast<ReadEntryFn>(get("ProbeReadCompanyEntry"));
    MatchRootIni = reinterpret_cast<MatchFn>(get("ProbeMatchRootIni"));
    GetModuleVersionNumber = reinterpret_cast<VersionFn>(get("ProbeGetModuleVersionNumber"));
    FindLogViewerWindow = reinterpret_cast<WindowFn>(get("ProbeFindLogViewerWindow"));
    Values = reinterpret_cast<ValuesFn>(get("ProbeLiveLogValues"));
}

// ---- processes

bool ChildProcess::Start(const std::string& commandLine)
{
    // One object holds one child at a time, so a previous one is ended first.
    Terminate();
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes a non-const command line, hence the writable, zero-terminated copy.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start " << commandLine << " error " << GetLastError();
        return false;
    }
    CloseHandle(pi.hThread);
    m_process.Reset(pi.hProcess);
    m_id = pi.dwProcessId;
    return true;
}

bool ChildProcess::Running() const { return m_process && WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT; }

bool ChildProcess::Wait(DWORD timeoutMs) const
{
    // No process counts as ended.
    return !m_process || WaitForSingleObject(m_process.Get(), timeoutMs) == WAIT_OBJECT_0;
}

void ChildProcess::Terminate()
{
    if (!m_process) return;
    if (Running()) {
        TerminateProcess(m_process.Get(), 1);
        // TerminateProcess returns before the process is gone, so its end is awaited before the
        // handle is dropped.
        WaitForSingleObject(m_process.Get(), 10000);
    }
    m_process.Reset();
    m_id = 0;
}

// ---- viewer

LogViewerProcess::LogViewerProcess(const ScratchDir& dir, const std::string& host, const std::string& extra)
    : m_host(host), m_recordFile(dir.File("viewer-" + host + ".txt"))
{
    // Records left by an earlier viewer for the same host would otherwise be counted as this
    // one's.
    DeleteFileA(m_recordFile.c_str());
    std::string cmd = Quote(BinDir() + "\\LogViewer.exe") + " --host " + host + " --record " + Quote(m_recordFile) +
                      " --geometry 640x300+20+20" + (extra.empty() ? "" : " " + extra);
    if (!m_process.Start(cmd)) return;
    WindowSearch search{ Title(), m_process.Id(), nullptr };
    // Polls because the window appears some time after the process starts. A viewer that exits
    // early ends the wait before the 30 seconds are up.
    WaitFor([&] {
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr || !m_process.Running();
    }, 30000);
    m_window = search.found;
    if (!m_window) ADD_FAILURE() << "no window " << Title() << " from " << cmd;
}

LogViewerProcess::~LogViewerProcess() { Close(); }

void LogViewerProcess::Close()
{
    if (!m_process.Running()) return;
    // A viewer that answers ends by its own menu's way out; one that does not is ended.
    DWORD_PTR ignored = 0;
    // WM_NULL asks nothing of the window; an answer within a second shows that its thread still
    // handles messages. At worst closing takes about 21 seconds: 1 here, 10 for WM_CLOSE and 10 in
    // Terminate.
    if (m_window && SendMessageTimeoutA(m_window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored)) {
        PostMessageA(m_window, WM_CLOSE, 0, 0);
        if (m_process.Wait(10000)) return;
    }
    m_process.Terminate();
}

// Parses the whole file afresh on each call. The fields are tab-separated: hexadecimal key and
// tick, a status word, then the escaped text. Key 1A and tick 2B become 26 and 43.
std::vector<ViewerRecord> LogViewerProcess::Records() const
{
    std::vector<ViewerRecord> records;
    std::string text = ReadTextFile(m_recordFile);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) break; // a record still being written
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        if (t3 == std::string::npos) continue;
        ViewerRecord r;
        r.key = std::strtoul(line.substr(0, t1).c_str(), nullptr, 16);
        r.tick = std::strtoul(line.substr(t1 + 1, t2 - t1 - 1).c_str(), nullptr, 16);
        r.read = line.substr(t2 + 1, t3 - t2 - 1) == "read";
        r.text = Unescape(line.substr(t3 + 1));
        records.push_back(r);
    }
    return records;
}

bool LogViewerProcess::WaitForRecords(size_t count, DWORD timeoutMs) const
{
    // Counts records since the viewer started, including those whose block could not be read.
    return WaitFor([&] { return Records().size() >= count; }, timeoutMs);
}

// ---- lines and blocks

bool SplitLiveLine(const std::string& line, LiveLinePieces& p)
{
    // The middle fields end at their first closing bracket, while the message runs to the last one
    // and may hold brackets itself. A trailing line end prevents a match, and the pieces are then
    // left untouched.
    static const std::regex shape(R"(^(\d{2} : \d{2} : \d{2})\t\[(\d{8,})\]\[([^\]]*)\]\[([^\]]*)\]\[(Line:-?\d{4,})\]\[(.*)\]$)");
    std::smatch m;
    if (!std::regex_match(line, m, shape)) return false;
    p = { m[1], m[2], m[3], m[4], m[5], m[6] };
    return true;
}

// BlockName(26, 43) gives "0000001A - 0000002B".
std::string BlockName(DWORD key, DWORD tick)
{
    char name[32];
    std::snprintf(name, sizeof name, "%08lX - %08lX", key, tick);
    return name;
}

HeldBlock::HeldBlock(const std::string& name)
    : m_handle(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kLiveBlockBytes, name.c_str()))
{
    // The block lives as long as a handle or view to it does, so m_handle keeps it after the view
    // is gone. If the name already exists, that block is opened and its content overwritten.
    if (!m_handle) return;
    MappedViewGuard view(MapViewOfFile(m_handle.Get(), FILE_MAP_WRITE, 0, 0, kLiveBlockBytes));
    if (view) std::memset(view.Get(), 'Z', kLiveBlockBytes);
}

namespace {

std::string BlockContent(HANDLE block)
{
    MappedViewGuard view(MapViewOfFile(block, FILE_MAP_READ, 0, 0, kLiveBlockBytes));
    // The explicit length keeps zero bytes inside the block; an empty string means that mapping
    // failed.
    return view ? std::string(static_cast<const char*>(view.Get()), kLiveBlockBytes) : std::string();
}

} // namespace

std::string HeldBlock::Content() const { return m_handle ? BlockContent(m_handle.Get()) : std::string(); }

std::string ReadBlockByName(const std::string& name)
{
    HandleGuard block(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
    return block ? BlockContent(block.Get()) : std::string();
}

} // namespace diag_tests
