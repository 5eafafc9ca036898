#include "TestSupport.h"
#include "Guard.h"
#include <tlhelp32.h>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

std::string SafeName(std::string s)
{
    for (char& c : s)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

} // namespace

std::string BinDir() { return hostkit::ProgramFolder(); }

std::string TestTag()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = info ? std::string(info->test_suite_name()) + "_" + info->name() : "NoTest";
    return SafeName(tag) + "_" + std::to_string(GetCurrentProcessId());
}

// ---- registry

ScratchKey::ScratchKey(const std::string& suffix)
    : m_path("Software\\DudeRizTests\\" + TestTag() + (suffix.empty() ? "" : "_" + SafeName(suffix)))
{
    RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str());
    RegKeyGuard made;
    RegCreateKeyExA(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, made.Receive(), nullptr);
}

ScratchKey::~ScratchKey()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str());
}

CRegExt ScratchKey::Key() const
{
    CRegExt key;
    key.Open(HKEY_CURRENT_USER, m_path.c_str(), KEY_ALL_ACCESS);
    return key;
}

void ScratchKey::SetRaw(const std::string& sub, const char* name, DWORD type, const void* data, DWORD size) const
{
    std::string path = sub.empty() ? m_path : m_path + "\\" + sub;
    RegKeyGuard key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, key.Receive(), nullptr)) << path;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size)) << name;
}

void ScratchKey::SetString(const std::string& sub, const char* name, const std::string& value, DWORD type) const
{
    SetRaw(sub, name, type, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void ScratchKey::SetDWord(const std::string& sub, const char* name, DWORD value) const
{
    SetRaw(sub, name, REG_DWORD, &value, sizeof value);
}

bool ScratchKey::GetString(const std::string& sub, const char* name, std::string& value) const
{
    std::string path = sub.empty() ? m_path : m_path + "\\" + sub;
    char buffer[4096] = "";
    DWORD size = sizeof buffer - 1, type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ | RRF_NOEXPAND, &type, buffer, &size) != ERROR_SUCCESS)
        return false;
    value = buffer;
    return true;
}

bool ScratchKey::GetDWord(const std::string& sub, const char* name, DWORD& value) const
{
    std::string path = sub.empty() ? m_path : m_path + "\\" + sub;
    DWORD size = sizeof value;
    return RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

bool ScratchKey::Exists(const std::string& sub) const
{
    std::string path = sub.empty() ? m_path : m_path + "\\" + sub;
    RegKeyGuard key;
    return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

// ---- files

ScratchDir::ScratchDir(const std::string& suffix)
{
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    std::string base = std::string(temp) + "duderiz-tests";
    CreateDirectoryA(base.c_str(), nullptr);
    m_path = base + "\\" + TestTag() + (suffix.empty() ? "" : "_" + SafeName(suffix));
    DeleteTree(m_path);
    CreateDirectoryA(m_path.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { DeleteTree(m_path); }

std::string ScratchDir::MakeDir(const std::string& name) const
{
    std::string p = File(name);
    CreateDirectoryA(p.c_str(), nullptr);
    return p;
}

void DeleteTree(const std::string& path)
{
    WIN32_FIND_DATAA fd;
    FindHandleGuard search(FindFirstFileA((path + "\\*").c_str(), &fd));
    if (search) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteTree(child);
            else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search.Get(), &fd));
        search.Reset();
    }
    RemoveDirectoryA(path.c_str());
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteTextFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void CopyFromBin(const std::string& name, const std::string& folder, const std::string& newName)
{
    std::string from = BinDir() + "\\" + name;
    std::string to = folder + "\\" + (newName.empty() ? name : newName);
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to << " error " << GetLastError();
}

// ---- host context

RecordingHost::RecordingHost() : HostContextBase("Recording Host", LoadIconA(nullptr, IDI_QUESTION)) {}

// ---- plug-in

PluginLibrary::PluginLibrary(const std::string& path)
{
    std::string error;
    if (!Load(path, error)) ADD_FAILURE() << error;
}

// ---- message boxes

MessageBoxWatcher::MessageBoxWatcher(const std::string& caption, int button)
    : m_caption(caption), m_button(button), m_stop(false), m_thread([this] { Run(); })
{
}

MessageBoxWatcher::~MessageBoxWatcher() { Stop(); }

std::vector<SeenBox> MessageBoxWatcher::Stop()
{
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
    return Seen();
}

std::vector<SeenBox> MessageBoxWatcher::Seen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

namespace {

struct FindState
{
    const std::string* caption;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectBoxes(HWND h, LPARAM lp)
{
    auto* st = reinterpret_cast<FindState*>(lp);
    char cls[64] = "", title[256] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(h)) return TRUE;
    // GetWindowText would send WM_GETTEXT to the window's thread, which may be the one joining
    // this watcher in Stop(); InternalGetWindowText reads the title without a message.
    wchar_t wide[256] = L"";
    InternalGetWindowText(h, wide, sizeof wide / sizeof wide[0]);
    WideCharToMultiByte(CP_ACP, 0, wide, -1, title, sizeof title, nullptr, nullptr);
    if (*st->caption == title) st->found.push_back(h);
    return TRUE;
}

BOOL CALLBACK CollectTexts(HWND h, LPARAM lp)
{
    auto* texts = reinterpret_cast<std::string*>(lp);
    char cls[64] = "", text[1024] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (_stricmp(cls, "Static") == 0 && GetWindowTextA(h, text, sizeof text) > 0) {
        if (!texts->empty()) *texts += "\n";
        *texts += text;
    }
    return TRUE;
}

// This process or one it started, directly or through others: tests running side by side must
// neither press nor count each other's boxes.
bool StartedHere(DWORD processId)
{
    const DWORD self = GetCurrentProcessId();
    if (processId == self) return true;
    std::vector<PROCESSENTRY32> processes;
    {
        FileHandleGuard snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) return false;
        PROCESSENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot.Get(), &entry); more; more = Process32Next(snapshot.Get(), &entry))
            processes.push_back(entry);
    }
    for (int depth = 0; depth < 16 && processId != 0; ++depth) {
        DWORD parent = 0;
        for (const PROCESSENTRY32& p : processes)
            if (p.th32ProcessID == processId) parent = p.th32ParentProcessID;
        if (parent == self) return true;
        processId = parent;
    }
    return false;
}

} // namespace

void MessageBoxWatcher::Run()
{
    while (!m_stop) {
        FindState st{ &m_caption, {} };
        EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&st));
        for (HWND h : st.found) {
            DWORD processId = 0;
            GetWindowThreadProcessId(h, &processId);
            if (!StartedHere(processId)) continue;
            bool known = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (HWND k : m_handled) known = known || k == h;
            }
            if (known) {
                if (IsWindow(h)) PostMessageA(h, WM_COMMAND, MAKEWPARAM(m_button, BN_CLICKED), 0);
                continue;
            }
            Sleep(50); // let the box finish drawing its texts
            SeenBox box;
            box.caption = m_caption;
            EnumChildWindows(h, CollectTexts, reinterpret_cast<LPARAM>(&box.text));
            box.owner = GetWindow(h, GW_OWNER);
            GetWindowThreadProcessId(h, &box.processId);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back(box);
                m_handled.push_back(h);
            }
            HWND button = GetDlgItem(h, m_button);
            if (button) PostMessageA(button, BM_CLICK, 0, 0);
            else PostMessageA(h, WM_COMMAND, MAKEWPARAM(m_button, BN_CLICKED), 0);
        }
        Sleep(20);
    }
}

std::vector<ReportedBox> ReportedBoxes(const std::string& output)
{
    const std::string lead = "Pagenta: message box \"", middle = "\": \"", tail = "\" (owner ";
    std::vector<ReportedBox> boxes;
    for (const std::string& line : OutputLines(output, lead)) {
        size_t m = line.find(middle, lead.size());
        size_t t = line.rfind(tail);
        if (m == std::string::npos || t == std::string::npos || t < m + middle.size()) {
            ADD_FAILURE() << "unreadable box line: " << line;
            continue;
        }
        ReportedBox box;
        box.caption = line.substr(lead.size(), m - lead.size());
        box.text = line.substr(m + middle.size(), t - m - middle.size());
        box.owned = line.compare(t + tail.size(), 5, "none)") != 0;
        boxes.push_back(box);
    }
    return boxes;
}

// ---- child hosts

HostFolder::HostFolder(const ScratchDir& dir, const std::string& name, bool withAdaptor, const std::string& exeName)
    : m_path(dir.MakeDir(name)), m_exe(exeName)
{
    CopyFromBin("Pagenta.exe", m_path, exeName);
    for (const char* dll : { "Framework.dll", "TavoCommonLib.dll", "libgcc_s_dw2-1.dll", "libstdc++-6.dll",
                             "libwinpthread-1.dll" })
        CopyFromBin(dll, m_path);
    if (withAdaptor) CopyFromBin("ZELOCR.dll", m_path);
}

std::vector<std::string> OutputLines(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::string Quote(const std::string& arg) { return "\"" + arg + "\""; }

HANDLE StartProcess(const std::string& commandLine)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs, const std::vector<std::string>& environment)
{
    ProcessResult result{ 0xFFFFFFFF, "", false };
    SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
    HandleGuard readPipe, writePipe;
    if (!CreatePipe(readPipe.Receive(), writePipe.Receive(), &sa, 0)) return result;
    SetHandleInformation(readPipe.Get(), HANDLE_FLAG_INHERIT, 0);

    std::string block;
    if (!environment.empty()) {
        char* env = GetEnvironmentStringsA();
        for (const char* p = env; *p; p += std::strlen(p) + 1) block.append(p, std::strlen(p) + 1);
        FreeEnvironmentStringsA(env);
        for (const std::string& e : environment) block.append(e.c_str(), e.size() + 1);
        block.push_back('\0');
    }

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writePipe.Get();
    si.hStdError = writePipe.Get();
    PROCESS_INFORMATION pi = {};
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0,
                             block.empty() ? nullptr : const_cast<char*>(block.data()), nullptr, &si, &pi);
    // The child holds its own copy: the read ends when the child's last copy closes.
    writePipe.Reset();
    if (!ok) {
        result.output = "CreateProcess failed: " + std::to_string(GetLastError());
        return result;
    }
    HandleGuard process(pi.hProcess), thread(pi.hThread);
    std::thread reader([&] {
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(readPipe.Get(), buf, sizeof buf, &n, nullptr) && n > 0) result.output.append(buf, n);
    });
    if (WaitForSingleObject(process.Get(), timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process.Get(), 1);
        WaitForSingleObject(process.Get(), 5000);
    }
    GetExitCodeProcess(process.Get(), &result.exitCode);
    reader.join();
    return result;
}

ProgramVersion::ProgramVersion(const std::string& exe, const char* version)
    : m_key("Software\\Wine\\AppDefaults\\" + exe)
{
    RegKeyGuard key;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             key.Receive(), nullptr));
    RegSetValueExA(key.Get(), "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), lstrlenA(version) + 1);
}

ProgramVersion::~ProgramVersion() { RegDeleteTreeA(HKEY_CURRENT_USER, m_key.c_str()); }

bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

namespace {

const char kMakerKey[] = "Software\\Corvane Corp";
const char kCommonFiles[] = "Software\\Corvane Corp\\Common Files";
const char kLibraryValue[] = "BrennixPDFA Library";

HKEY CreateCommonFiles()
{
    HKEY h = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCommonFiles, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &h, nullptr));
    return h;
}

} // namespace

PdfaLibraryKey::PdfaLibraryKey() : m_backup("pdfa"), m_saved(false)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    HKEY copy = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, m_backup.Path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy,
                        nullptr) == ERROR_SUCCESS &&
        RegCopyTreeA(key, nullptr, copy) == ERROR_SUCCESS)
        m_saved = true;
    else
        ADD_FAILURE() << "cannot save HKEY_LOCAL_MACHINE\\" << kMakerKey;
    if (copy) RegCloseKey(copy);
    RegCloseKey(key);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kMakerKey);
}

PdfaLibraryKey::~PdfaLibraryKey()
{
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kMakerKey);
    if (!m_saved) return;
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, m_backup.Path().c_str(), 0, KEY_READ, &from) == ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr) ==
            ERROR_SUCCESS)
        RegCopyTreeA(from, nullptr, to);
    if (from) RegCloseKey(from);
    if (to) RegCloseKey(to);
}

void PdfaLibraryKey::Name(const std::string& path) const
{
    HKEY h = CreateCommonFiles();
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(h, kLibraryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                            static_cast<DWORD>(path.size() + 1)));
    RegCloseKey(h);
}

void PdfaLibraryKey::KeyOnly() const { RegCloseKey(CreateCommonFiles()); }

void PdfaLibraryKey::NameAsDWord() const
{
    HKEY h = CreateCommonFiles();
    DWORD one = 1;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(h, kLibraryValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                            sizeof one));
    RegCloseKey(h);
}

} // namespace testing_support
