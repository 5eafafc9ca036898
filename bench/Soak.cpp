// Soak: N cycles, in this one host process, of what a host does all day with the plug-in:
// apiInit, apiConfig opened and cancelled (a watcher presses Cancel), apiOcr over a few documents
// with the diagnostics log file on and the live log viewer open. Prints what the process holds
// before and after, and the growth per cycle. Not a test: run it and read it.
//   xvfb-run -a build/mingw-i686/winerun.sh build/mingw-i686/bin/soak.exe [CYCLES]
#include "HostKit.h"
#include "ProcessCounters.h"
#include "SettingsSchema.h"
#include "Guard.h"
#include <shlobj.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

const char kSoakKey[] = "Software\\DudeRizSoak";
const char kDialogTitle[] = "DUDERIZ11 Configuration";
const char kViewerTitle[] = "LogInfo_Scorvel"; // every host not named Pagenta.exe
// These cycles run before the first count, so what is set up once and kept does not show as
// growth.
const int kWarmUpCycles = 20;
const int kPages = 3; // one document per page
const int kInitOnlyCycles = 200;

bool SetDWord(HKEY key, const SettingValue& value, DWORD number)
{
    // Registry calls return 0 for success.
    return RegSetValueExA(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) == 0;
}

bool WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps a line feed from becoming two characters. An empty text succeeds too, zero
    // bytes asked and zero written, which is how Start creates the empty log file.
    StdFileGuard f(std::fopen(path.c_str(), "wb"));
    return f.Valid() && std::fwrite(text.data(), 1, text.size(), f.Get()) == text.size();
}

HWND FindOwnWindow(const char* title)
{
    // Other processes may have a window with the same title, so the search goes on past those
    // until it meets one of this process.
    for (HWND w = FindWindowExA(nullptr, nullptr, nullptr, title); w; w = FindWindowExA(nullptr, w, nullptr, title)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == GetCurrentProcessId()) return w;
    }
    return nullptr;
}

// Presses Cancel on every configuration dialog this process opens, until stopped.
class CancelWatcher
{
public:
    CancelWatcher() : m_thread([this] { Run(); }) {}
    ~CancelWatcher()
    {
        // The flag must be set before the join, or the loop in Run would never end.
        m_stop = true;
        m_thread.join();
    }
    int Cancelled() const { return m_cancelled; }

private:
    void Run()
    {
        HWND last = nullptr;
        while (!m_stop) {
            HWND dialog = FindOwnWindow(kDialogTitle);
            // The dialog must be on screen, and last keeps one that is still closing from being
            // pressed and counted again on the next round.
            if (dialog && dialog != last && IsWindowVisible(dialog)) {
                // Sends what a click on Cancel would send. Posting does not wait for the dialog's
                // thread to handle it.
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                last = dialog;
                ++m_cancelled;
            }
            Sleep(5);
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_cancelled{0};
    // Declared last so that the flag and the counter are initialised before the thread starts to
    // use them.
    std::thread m_thread;
};

class Soak
{
public:
    // Also cleans up after a Start that failed halfway. The viewer goes first because its record
    // lies in m_folder, and RemoveDirectoryA removes only an empty folder.
    ~Soak()
    {
        StopViewer();
        // A log file that was on the desktop before the run stays there.
        if (m_createdLog) DeleteFileA(m_logFile.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, kSoakKey);
        for (int i = 0; i < kPages; ++i) {
            DeleteFileA(Page(i).c_str());
            DeleteFileA((Output(i) + "txt").c_str());
        }
        DeleteFileA(m_control.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    bool Start()
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        // GetTempPathA ends its path with a backslash, so the name is appended directly.
        m_folder = std::string(temp) + "duderiz-soak";
        // The result is not checked: a folder left by an earlier run will do, and one that cannot
        // be made shows when the control file is written.
        CreateDirectoryA(m_folder.c_str(), nullptr);
        m_control = m_folder + "\\control.txt";
        for (int i = 0; i < kPages; ++i) WriteText(Page(i), "page");
        if (!WriteText(m_control, "write_output=1\n")) return Fail("cannot write the adaptor's control file");
        // Set before the viewer is started and the plug-in loaded, so both begin with these
        // values. Passing nullptr removes an inherited ZELOCR_JOURNAL.
        SetEnvironmentVariableA("ZELOCR_CONTROL", m_control.c_str());
        SetEnvironmentVariableA("ZELOCR_JOURNAL", nullptr);

        // A run that was killed leaves its keys behind; this one starts from none.
        RegDeleteTreeA(HKEY_CURRENT_USER, kSoakKey);
        std::string folder = hostkit::ProgramFolder();
        RegKeyGuard engine, settings;
        // RegCreateKeyExA also makes the keys in between. The calls return 0 for success, so the
        // chain stops at the first failure, and the size + 1 stores the string's NUL.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kSoakKey) + "\\Engines\\DUDERIZ11 1").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, engine.Receive(), nullptr) ||
            RegSetValueExA(engine.Get(), "Exe RegPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>(folder.size() + 1)))
            return Fail("cannot register the engine");
        // Lies under kSoakKey like the engine's key, so one RegDeleteTreeA removes both.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kSoakKey) + "\\Plugin\\" + kPrivateKeyName).c_str(), 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, settings.Receive(), nullptr) ||
            !SetDWord(settings.Get(), settings_schema::kFormat, 0) ||
            !SetDWord(settings.Get(), settings_schema::kPageSingleFile, 1) ||
            !SetDWord(settings.Get(), settings_schema::kPagesToFile, 1))
            return Fail("cannot store the settings");

        char desktop[MAX_PATH] = "";
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)))
            return Fail("no desktop folder");
        m_logFile = std::string(desktop) + "\\AddLog.log";
        // An existing log is left as it is, and m_createdLog stays false so that the destructor
        // does not delete it.
        if (GetFileAttributesA(m_logFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (!WriteText(m_logFile, "")) return Fail("cannot switch the log file on");
            m_createdLog = true;
        }
        // Started before the plug-in is loaded, so its window is normally up before the first
        // cycle.
        StartViewer(folder);

        std::string error;
        if (!m_plugin.Load("", error)) return Fail(error.c_str());
        return true;
    }

    bool Init()
    {
        CRegExt engineRoot, pluginKey;
        // Init hands over the parent keys, Engines and Plugin, not the subkeys that Start filled
        // below them.
        engineRoot.Open(HKEY_CURRENT_USER, (std::string(kSoakKey) + "\\Engines").c_str(), KEY_READ);
        pluginKey.Open(HKEY_CURRENT_USER, (std::string(kSoakKey) + "\\Plugin").c_str(), KEY_ALL_ACCESS);
        OcrDescriptor* descriptor = nullptr;
        // Any result other than 1 counts as a failure.
        return m_plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot, pluginKey, &m_host) == 1;
    }

    void Config() { m_plugin.Slot<PFN_apiInt>(kSlotConfig)(); }

    bool Ocr()
    {
        // The arrays run in parallel: the output at an index belongs to the image at the same
        // index.
        CStringArray images, outputs;
        for (int i = 0; i < kPages; ++i) {
            images.Add(Page(i).c_str());
            outputs.Add(Output(i).c_str());
        }
        m_plugin.Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs);
        for (int i = 0; i < kPages; ++i)
            if (GetFileAttributesA((Output(i) + "txt").c_str()) == INVALID_FILE_ATTRIBUTES) return false;
        return true;
    }

    // The order is that of a host: initialise, configure, then recognise. The first step that
    // fails ends the cycle with its message.
    bool Cycle(CancelWatcher& watcher)
    {
        if (!Init()) return Fail("apiInit failed");
        int cancelled = watcher.Cancelled();
        Config();
        if (watcher.Cancelled() == cancelled) return Fail("the configuration dialog did not open");
        if (!Ocr()) return Fail("apiOcr left a document without its file");
        return true;
    }

    bool ViewerOpen() const { return m_viewer.Valid(); }
    long ViewerLines() const
    {
        StdFileGuard f(std::fopen(m_viewerRecord.c_str(), "rb"));
        // Without a viewer there is no record to open, and the answer is 0.
        if (!f.Valid()) return 0;
        long lines = 0;
        // Counts line feeds, so a last line still being written is left out.
        for (int c; (c = std::fgetc(f.Get())) != EOF;)
            if (c == '\n') ++lines;
        return lines;
    }
    size_t MessagesShown() const { return m_host.m_shown.size(); }

private:
    // Returns false so that a caller can report and give up in one statement.
    bool Fail(const char* what)
    {
        std::fprintf(stderr, "soak: %s\n", what);
        return false;
    }

    void StartViewer(const std::string& folder)
    {
        std::string viewer = folder + "\\LogViewer.exe";
        // A missing viewer is no failure: the run goes on and main reports it as absent.
        if (GetFileAttributesA(viewer.c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::printf("no LogViewer.exe beside this program: the live lines go nowhere\n");
            return;
        }
        m_viewerRecord = m_folder + "\\viewer-lines.txt";
        DeleteFileA(m_viewerRecord.c_str());
        // The quotes keep paths with spaces in one piece.
        std::string command = "\"" + viewer + "\" --host Scorvel --record \"" + m_viewerRecord + "\"";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        // CreateProcessA takes the program from the first quoted part of the command line and may
        // write to that buffer, hence the pointer into a string of its own.
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
        CloseHandle(pi.hThread);
        // The process handle is kept for StopViewer to wait on; the thread handle is not needed.
        m_viewer.Reset(pi.hProcess);
        WaitForInputIdle(pi.hProcess, 10000);
        // Gives the window up to 200 times 50 ms, 10 seconds, to appear. FindOwnWindow would not
        // do here, as the viewer is another process.
        for (int i = 0; i < 200 && !FindWindowA(nullptr, kViewerTitle); ++i) Sleep(50);
    }

    void StopViewer()
    {
        if (!m_viewer.Valid()) return;
        // Asks the window to close first; the process is ended by force if it has not exited
        // within 5 seconds.
        if (HWND w = FindWindowA(nullptr, kViewerTitle)) PostMessageA(w, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(m_viewer.Get(), 5000) != WAIT_OBJECT_0) TerminateProcess(m_viewer.Get(), 1);
        m_viewer.Reset();
        // Comes after the wait because a running viewer may still have the file open.
        DeleteFileA(m_viewerRecord.c_str());
    }

    std::string Page(int i) const { return m_folder + "\\page" + std::to_string(i) + ".png"; }
    // Ends in a dot because the extension is added later: document 0 is looked for as doc0.txt.
    std::string Output(int i) const { return m_folder + "\\doc" + std::to_string(i) + "."; }

    hostkit::PluginModule m_plugin;
    hostkit::HostContextBase m_host{"Soak", nullptr};
    std::string m_folder, m_control, m_logFile, m_viewerRecord;
    bool m_createdLog = false;
    HandleGuard m_viewer;
};

void PrintRow(const char* what, long long before, long long after, int cycles)
{
    // A negative count is the -1 of a counter that could not read its source; a difference with it
    // would mean nothing.
    if (before < 0 || after < 0) {
        std::printf("  %-16s %12s\n", what, "not countable");
        return;
    }
    // A rise from 100 to 150 over 1000 cycles prints as +50 and +0.05.
    std::printf("  %-16s %12lld %12lld %+12lld %+14.2f\n", what, before, after, after - before,
                static_cast<double>(after - before) / cycles);
}

} // namespace

int main(int argc, char** argv)
{
    int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    // atoi gives 0 for text that is not a number, so that ends here as well.
    if (cycles < 1) {
        std::fprintf(stderr, "usage: soak.exe [CYCLES]   (default 1000)\n");
        return 2;
    }
    // Unbuffered, so progress shows at once and keeps its order with the messages on stderr.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    std::string report;
    // Runs before the viewer, the plug-in and the watcher's thread exist, which could disturb its
    // exact comparisons. A failure does not stop the run but makes the exit code 1.
    bool countersWork = CheckCounters(report);
    std::printf("the counters, each shown one object of its kind (Wine's GetProcessHandleCount, GetGuiResources "
                "and private usage answer 0):\n%s",
                report.c_str());

    Soak soak;
    if (!soak.Start()) return 1;
    // Declared after soak, so its thread is joined before soak's destructor runs. It starts before
    // the first count, so the thread is in both the before and after figures.
    CancelWatcher watcher;
    for (int i = 0; i < kWarmUpCycles; ++i)
        if (!soak.Cycle(watcher)) return 1;

    ProcessCounts before = CountProcess();
    for (int i = 0; i < cycles; ++i) {
        if (!soak.Cycle(watcher)) {
            std::fprintf(stderr, "soak: cycle %d of %d failed\n", i + 1, cycles);
            return 1;
        }
        // The running counts tell a level that settles (caches) from a steady climb.
        if ((i + 1) % 100 == 0) {
            ProcessCounts now = CountProcess();
            std::printf("  %5d cycles: handles %ld, GDI objects %ld, windows %ld, threads %ld, heap bytes %lld\n", i + 1,
                        now.handles, now.gdiObjects, now.windows, now.threads, now.heapBytes);
        }
    }
    ProcessCounts after = CountProcess();

    // apiInit alone, to tell its share of the memory growth from the rest of the cycle's.
    long long initBefore = CountProcess().heapBytes;
    for (int i = 0; i < kInitOnlyCycles; ++i)
        if (!soak.Init()) return 1;
    long long initAfter = CountProcess().heapBytes;
    double perInit = static_cast<double>(initAfter - initBefore) / kInitOnlyCycles;

    std::printf("\n%d cycles of apiInit, apiConfig (cancelled: %d dialogs), apiOcr (%d documents) after %d to warm up;\n"
                "log file on, live viewer %s (%ld lines received), host messages shown: %u\n",
                cycles, watcher.Cancelled(), kPages, kWarmUpCycles, soak.ViewerOpen() ? "open" : "absent",
                soak.ViewerLines(), static_cast<unsigned>(soak.MessagesShown()));
    std::printf("  %-16s %12s %12s %12s %14s\n", "", "before", "after", "growth", "per cycle");
    PrintRow("handles", before.handles, after.handles, cycles);
    PrintRow("GDI objects", before.gdiObjects, after.gdiObjects, cycles);
    PrintRow("windows", before.windows, after.windows, cycles);
    PrintRow("threads", before.threads, after.threads, cycles);
    PrintRow("private bytes", before.privateBytes, after.privateBytes, cycles);
    PrintRow("heap bytes", before.heapBytes, after.heapBytes, cycles);
    // If 1000 cycles add 500,000 bytes, a cycle costs 500; if 200 apiInit calls add 40,000, each
    // costs 200, and the rest of a cycle 300.
    double perCycle = before.heapBytes >= 0 ? static_cast<double>(after.heapBytes - before.heapBytes) / cycles : 0;
    std::printf("apiInit alone: %+.1f heap bytes per call, the rest of a cycle %+.1f. Each apiInit appends the four\n"
                "formats' associated programs (empty where a format has none) to a list it never clears; that list is\n"
                "kept as it is.\n",
                perInit, perCycle - perInit);
    if (!countersWork) std::printf("a counter missed its object above: its rows are not to be trusted\n");
    return countersWork ? 0 : 1;
}
