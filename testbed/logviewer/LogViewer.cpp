// LogViewer.exe: stands in for the host suite's live log viewer. Its top-level window, titled
// "LogInfo_Pagenta" or "LogInfo_Scorvel", receives the registered message "___LogInfo", rebuilds
// the shared block's name from the message's two numbers, reads the line from the block while it
// handles the message and shows it in a list that follows the newest line. For tests it can also
// append every line to a file and stall or hang on purpose.
#include "Guard.h"
#include "LiveLine.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "LogViewer: shows the live log lines of the scanning host's plug-ins as they arrive.\n\n"
    "Usage: LogViewer.exe [--host Pagenta|Scorvel] [--record FILE] [--geometry WxH+X+Y]\n"
    "                     [--stall-ms N [--stall-lines K]] [--hang]\n\n"
    "  --host Pagenta   window \"LogInfo_Pagenta\": lines of a host named Pagenta.exe (the default)\n"
    "  --host Scorvel   window \"LogInfo_Scorvel\": lines of every other host\n"
    "  --record FILE    also append every line received to FILE\n"
    "  --geometry       window size and place, e.g. 900x400+0+0\n"
    "  --stall-ms N     for tests: wait N ms before reading each of the first K lines (default 1)\n"
    "  --hang           for tests: show the window and never answer a message\n";

// Once the list holds this many lines, ShowPending removes the oldest for each one it adds.
const int kMaxShownLines = 50000;
const int kStatusHeight = 22;
const UINT kCmdClear = 100, kCmdFollow = 101, kCmdExit = 102;
// Lines read are shown a little later, several at a time: a redraw of the list costs about 10 ms
// under Wine, and the sender waits for the handler.
const UINT_PTR kShowTimer = 1;
// Counted from the first waiting line, so a line is due for display about 100 ms after it arrives,
// together with those that came meanwhile.
const UINT kShowDelayMs = 100;
const int kListId = 1, kStatusId = 2;

// The defaults apply to whatever the command line leaves out. Without --stall-ms the stall is off,
// whatever stallLines says.
struct Options
{
    std::string host = "Pagenta";
    std::string recordFile;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = 900, height = 420;
    DWORD stallMs = 0;
    int stallLines = 1;
    bool hang = false;
};

Options g_options;
UINT g_logInfoMessage = 0;
HWND g_list = nullptr;
HWND g_status = nullptr;
HFONT g_font = nullptr;
bool g_follow = true;
// Together with g_unreadable this also decides how long OnLogInfo keeps stalling, and Clear sets
// both back to zero, so a configured stall begins anew after it.
int g_received = 0;
int g_unreadable = 0;
int g_widest = 0;
// Lines read but not yet in the list. OnLogInfo takes a non-empty vector to mean that the timer is
// already running, so whoever empties it must leave the next line free to start the timer.
std::vector<std::string> g_pending;

// Returns false for an unknown option, a missing value, another host name or a malformed geometry.
// Options read before the error stay set in o, so the result is not to be used after false.
bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool valued = a == "--host" || a == "--record" || a == "--geometry" || a == "--stall-ms" || a == "--stall-lines";
        // Checked once here, so each branch below can take argv[++i] without testing the range
        // again.
        if (valued && i + 1 >= argc) return false;
        if (a == "--host") {
            std::string h = argv[++i];
            if (_stricmp(h.c_str(), "Pagenta") == 0) o.host = "Pagenta";
            else if (_stricmp(h.c_str(), "Scorvel") == 0) o.host = "Scorvel";
            else return false;
        } else if (a == "--record") {
            o.recordFile = argv[++i];
        } else if (a == "--geometry") {
            // All four numbers are required: "900x400+0+0" matches four, while "900x400" matches
            // two and is refused.
            if (std::sscanf(argv[++i], "%dx%d+%d+%d", &o.width, &o.height, &o.x, &o.y) != 4) return false;
        } else if (a == "--stall-ms") {
            // Text that is not a number reads as 0, which means no stall.
            o.stallMs = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--stall-lines") {
            o.stallLines = std::atoi(argv[++i]);
        } else if (a == "--hang") {
            o.hang = true;
        } else {
            return false;
        }
    }
    return true;
}

// One record line: key, tick, "read" or "unreadable", then the text with \, CR and LF escaped.
void Record(WPARAM key, LPARAM tick, bool read, const std::string& text)
{
    if (g_options.recordFile.empty()) return;
    char head[64];
    std::snprintf(head, sizeof head, "%08X\t%08X\t%s\t", static_cast<unsigned>(key), static_cast<unsigned>(tick),
                  read ? "read" : "unreadable");
    std::string line = head;
    // Escaping the backslash too keeps the record reversible: a real line break becomes \n, while
    // a backslash followed by n in the text becomes \\n.
    for (char c : text) {
        if (c == '\\') line += "\\\\";
        else if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
    line += '\n';
    // The file is opened and closed for every line and shared for reading, writing and deleting,
    // so a test can read or remove it while the viewer runs. Append access puts each line at the
    // end; a file that cannot be opened loses the record but not the displayed line.
    FileHandleGuard f(CreateFileA(g_options.recordFile.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return;
    DWORD written = 0;
    WriteFile(f.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The line in the block the message names; false when the block is gone or cannot be mapped.
bool ReadBlock(WPARAM key, LPARAM tick, std::string& text)
{
    char name[kLiveBlockNameBytes];
    LiveBlockName(static_cast<uint32_t>(key), static_cast<uint32_t>(tick), name, sizeof name);
    // Only opens an existing block and never creates one, so a sender that has already let go of
    // it shows up as a failure here.
    HandleGuard mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name));
    if (!mapping) return false;
    MappedViewGuard view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return false;
    // Trust neither the block's size nor its terminator.
    const char* bytes = static_cast<const char*>(view.Get());
    MEMORY_BASIC_INFORMATION region = {};
    // The region size bounds the search for the terminator, with kLiveBlockBytes as the upper
    // limit. If the query fails the limit is 0, and the line counts as read but empty.
    size_t limit = VirtualQuery(bytes, &region, sizeof region) ? region.RegionSize : 0;
    if (limit > kLiveBlockBytes) limit = kLiveBlockBytes;
    size_t length = 0;
    while (length < limit && bytes[length]) ++length;
    text.assign(bytes, length);
    return true;
}

void UpdateStatus()
{
    char text[128];
    std::snprintf(text, sizeof text, "  %d line(s) received, %d could not be read%s", g_received, g_unreadable,
                  g_follow ? "" : "   (not following new lines)");
    SetWindowTextA(g_status, text);
}

// Adds the lines read since the last time, without a redraw per line.
void ShowPending()
{
    // The timer can still fire after Clear has emptied the vector.
    if (g_pending.empty()) return;
    SendMessageA(g_list, WM_SETREDRAW, FALSE, 0);
    HDC dc = GetDC(g_list);
    // A fresh device context does not carry the list's font; without this the widths would be
    // measured in another font and the horizontal scroll range would not fit the text.
    HGDIOBJ old = SelectObject(dc, g_font);
    for (const std::string& text : g_pending) {
        if (SendMessageA(g_list, LB_GETCOUNT, 0, 0) >= kMaxShownLines) SendMessageA(g_list, LB_DELETESTRING, 0, 0);
        SendMessageA(g_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        DWORD extent = GetTabbedTextExtentA(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr);
        // The low word of the extent is the width, and 16 pixels are added as a margin. The
        // maximum only grows until Clear resets it, even when the widest line has since been
        // removed.
        g_widest = std::max(g_widest, static_cast<int>(LOWORD(extent)) + 16);
    }
    // The old font goes back in before the context is released, since g_font is used again and
    // deleted at exit.
    SelectObject(dc, old);
    ReleaseDC(g_list, dc);
    g_pending.clear();
    SendMessageA(g_list, LB_SETHORIZONTALEXTENT, g_widest, 0);
    LRESULT count = SendMessageA(g_list, LB_GETCOUNT, 0, 0);
    if (g_follow && count > 0) SendMessageA(g_list, LB_SETTOPINDEX, count - 1, 0);
    // Drawing was off during the loop, so the list must be switched on again and invalidated;
    // otherwise the new lines would not appear until something else caused a repaint.
    SendMessageA(g_list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_list, nullptr, TRUE);
    UpdateStatus();
}

// Runs inside the sender's message call, so it only reads the block, records the result and queues
// the text; the slow list update is left to the timer. The block must be read before this returns,
// because the sender is waiting for the handler and may drop it afterwards.
void OnLogInfo(HWND window, WPARAM key, LPARAM tick)
{
    if (g_options.stallMs && g_received + g_unreadable < g_options.stallLines) Sleep(g_options.stallMs);
    std::string text;
    bool read = ReadBlock(key, tick, text);
    Record(key, tick, read, text);
    if (!read) {
        ++g_unreadable;
        UpdateStatus();
        return;
    }
    ++g_received;
    // Started for the first waiting line only. Setting the same timer again restarts its
    // countdown, so doing it for every line would let a steady stream put off the display
    // indefinitely.
    if (g_pending.empty()) SetTimer(window, kShowTimer, kShowDelayMs, nullptr);
    g_pending.push_back(text);
}

void Layout(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    // The list gets what the status bar leaves: with a client height of 400 it takes 378 pixels
    // and the status line starts at 378.
    MoveWindow(g_list, 0, 0, r.right, r.bottom - kStatusHeight, TRUE);
    MoveWindow(g_status, 0, r.bottom - kStatusHeight, r.right, kStatusHeight, TRUE);
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A registered message gets its number at run time, so it cannot be a case label. The zero
    // test keeps WM_NULL, whose number is 0, from being taken for it.
    if (message == g_logInfoMessage && g_logInfoMessage != 0) {
        OnLogInfo(window, wParam, lParam);
        return 1;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam != kShowTimer) break;
        // Windows timers repeat until killed; this one is meant to fire once per batch.
        KillTimer(window, kShowTimer);
        ShowPending();
        return 0;
    case WM_CREATE:
        // Both children start with no size and are placed by the WM_SIZE handler. g_font must
        // exist by now, so WinMain creates it before the window.
        g_list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT |
                                     LBS_USETABSTOPS | LBS_EXTENDEDSEL | LBS_NOTIFY,
                                 0, 0, 0, 0, window, reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
        g_status = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 0,
                                   window, reinterpret_cast<HMENU>(kStatusId), nullptr, nullptr);
        SendMessageA(g_list, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
        SendMessageA(g_status, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        UpdateStatus();
        return 0;
    case WM_SIZE:
        Layout(window);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kCmdClear:
            SendMessageA(g_list, LB_RESETCONTENT, 0, 0);
            // Waiting lines are dropped as well, or they would turn up in the cleared list when
            // the timer fires.
            g_pending.clear();
            g_received = g_unreadable = g_widest = 0;
            SendMessageA(g_list, LB_SETHORIZONTALEXTENT, 0, 0);
            UpdateStatus();
            return 0;
        case kCmdFollow:
            // Switching it on does not scroll at once; the list jumps to its end with the next
            // batch.
            g_follow = !g_follow;
            CheckMenuItem(GetMenu(window), kCmdFollow, g_follow ? MF_CHECKED : MF_UNCHECKED);
            UpdateStatus();
            return 0;
        case kCmdExit:
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HMENU MakeMenu()
{
    HMENU log = CreatePopupMenu();
    AppendMenuA(log, MF_STRING, kCmdClear, "&Clear");
    // The check mark has to match the initial value of g_follow, which is true.
    AppendMenuA(log, MF_STRING | MF_CHECKED, kCmdFollow, "&Follow new lines");
    AppendMenuA(log, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(log, MF_STRING, kCmdExit, "E&xit");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(log), "&Log");
    return bar;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    // Help is recognised only as the first argument; further along, ParseOptions refuses it as
    // unknown.
    if (__argc > 1 && (std::strcmp(__argv[1], "--help") == 0 || std::strcmp(__argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!ParseOptions(__argc, __argv, g_options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Every process that registers the same text gets the same number, which is how sender and
    // viewer agree on the message.
    g_logInfoMessage = RegisterWindowMessageA("___LogInfo");
    if (!g_logInfoMessage) return 1;
    g_font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");

    WNDCLASSA wc = {};
    wc.lpfnWndProc = ViewerProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, IDI_INFORMATION);
    // A system colour used as a class brush must be passed as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "DudeRizLogViewer";
    if (!RegisterClassA(&wc)) return 1;
    const std::string title = "LogInfo_" + g_options.host;
    HWND window = CreateWindowExA(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, g_options.x, g_options.y,
                                  g_options.width, g_options.height, nullptr, MakeMenu(), instance, nullptr);
    if (!window) {
        // Under Wine without an X display the window cannot be made; say so instead of ending silently.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            std::fprintf(stderr, "LogViewer: no display to open its window on (DISPLAY is not set): run it on a "
                                 "desktop, or under xvfb-run where nobody sees it\n");
        else
            std::fprintf(stderr, "LogViewer: cannot open its window on display %s (error %lu)\n", display,
                         GetLastError());
        return 1;
    }
    // A hidden start is overridden, so the window becomes visible even if the launching program
    // asked for SW_HIDE.
    ShowWindow(window, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(window);

    if (g_options.hang) {
        // A viewer that never answers: no message is ever taken from the queue.
        for (;;) Sleep(INFINITE);
    }
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; the comparison ends the loop for both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (g_font) DeleteObject(g_font);
    return 0;
}
