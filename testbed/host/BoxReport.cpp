/*
 * Closes the process's message boxes without a user, prints each to stderr and counts those that
 * mean a failure. Boxes of the thread that calls Start are caught by a window hook once they are
 * initialised; those of other threads are found by a watcher thread that polls the top-level
 * windows. Both paths end in Report, which can therefore run on two threads at once, hence the
 * mutex and the atomics. While paused, neither path takes up a box.
 */
#include "BoxReport.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace boxreport {

namespace {

// The text control of a message box has this identifier (seen on Windows and under Wine).
const int kBoxTextId = 0xFFFF;
const DWORD kWatchIntervalMs = 100;

HHOOK g_hook = nullptr;
DWORD g_hookThread = 0;
std::atomic<bool> g_paused(false);
std::atomic<int> g_failures(0);
std::mutex g_mutex;
// Boxes already reported. The watcher meets a box again at each poll until it is gone, and this
// list keeps it to one report.
std::vector<HWND> g_handled;

// The class #32770 is shared by ordinary dialogs, so a static control with the message text's
// identifier has to be there too.
bool IsMessageBox(HWND h)
{
    char cls[16] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0) return false;
    HWND text = GetDlgItem(h, kBoxTextId);
    if (!text) return false;
    GetClassNameA(text, cls, sizeof cls);
    return _stricmp(cls, "Static") == 0;
}

std::string Shown(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

std::string WindowText(HWND h)
{
    int n = GetWindowTextLengthA(h);
    if (n <= 0) return std::string();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(h, &text[0], n + 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

struct Buttons
{
    HWND defaultButton = nullptr;
    HWND only = nullptr;
    int count = 0;
};

BOOL CALLBACK CollectButton(HWND h, LPARAM lp)
{
    auto* b = reinterpret_cast<Buttons*>(lp);
    char cls[16] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (_stricmp(cls, "Button") != 0) return TRUE;
    ++b->count;
    b->only = h;
    if ((GetWindowLongA(h, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) b->defaultButton = h;
    return TRUE;
}

bool MeansFailure(HWND box, const std::string& caption)
{
    if (caption == "Error") return true;
    // The system's icons are shared, so LoadIconA returns the same handle each time and comparing
    // handles is enough. Information and question boxes do not count as failures.
    HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, 0x440, STM_GETICON, 0, 0));
    return icon && (icon == LoadIconA(nullptr, IDI_HAND) || icon == LoadIconA(nullptr, IDI_EXCLAMATION));
}

// Prints the box and closes it with its default button (its only one, or else Cancel).
void Report(HWND box)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (HWND h : g_handled)
            if (h == box) return;
        g_handled.push_back(box);
    }
    const std::string caption = WindowText(box);
    const std::string text = WindowText(GetDlgItem(box, kBoxTextId));
    Buttons buttons;
    EnumChildWindows(box, CollectButton, reinterpret_cast<LPARAM>(&buttons));
    // Several buttons with no default among them leave this null, and the box is then closed with
    // IDCANCEL.
    HWND button = buttons.defaultButton ? buttons.defaultButton : buttons.count == 1 ? buttons.only : nullptr;
    int id = button ? GetDlgCtrlID(button) : IDCANCEL;
    std::string label = button ? WindowText(button) : std::string("Cancel");
    label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
    bool failure = MeansFailure(box, caption);
    if (failure) ++g_failures;
    HWND owner = GetWindow(box, GW_OWNER);
    std::fflush(stdout);
    std::fprintf(stderr, "Pagenta: message box \"%s\": \"%s\" (owner %s), closed with %s%s\n", Shown(caption).c_str(),
                 Shown(text).c_str(), owner ? "a window" : "none", label.c_str(),
                 failure ? "; the run fails" : "");
    std::fflush(stderr);
    // Posted, not sent: on the hook's path the box is still inside its initialisation and takes
    // the click up later, from its own message loop.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The box has set its texts and buttons once its WM_INITDIALOG returns.
LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && !g_paused) {
        const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (m->message == WM_INITDIALOG && IsMessageBox(m->hwnd)) Report(m->hwnd);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

BOOL CALLBACK WatchWindow(HWND h, LPARAM)
{
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(h, &process);
    // The hook's thread is left to AfterMessage. A box not yet visible waits for a later poll, as
    // its texts may still be missing.
    if (process == GetCurrentProcessId() && thread != g_hookThread && IsWindowVisible(h) && IsMessageBox(h)) Report(h);
    return TRUE;
}

DWORD WINAPI Watch(LPVOID)
{
    for (;;) {
        if (!g_paused) EnumWindows(WatchWindow, 0);
        Sleep(kWatchIntervalMs);
    }
}

} // namespace

void Start()
{
    if (g_hook) return;
    g_hookThread = GetCurrentThreadId();
    g_hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMessage, nullptr, g_hookThread);
    // Closing the handle does not end the thread, which runs as long as the process.
    HANDLE watcher = CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr);
    if (watcher) CloseHandle(watcher);
}

void Pause(bool paused) { g_paused = paused; }

int Failures() { return g_failures; }

} // namespace boxreport
