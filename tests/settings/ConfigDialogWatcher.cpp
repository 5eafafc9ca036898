/*
 * Drives the configuration dialog from a second thread through window messages, while the thread
 * that opened it sits in the dialog's modal loop. DialogSession::Run polls for the window, wraps
 * it in a ConfigDialog and runs the script; its caller joins through Finish. Notifications that
 * may open a further window go out on a helper thread, so the script can go on to answer that
 * window, and Settle then waits for the handler to return. Searches walk the window tree afresh on
 * each call, because boxes and file dialogs come and go while the script runs.
 */
#include "ConfigDialogWatcher.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <cstring>

namespace dialog_tests {

namespace {

const int kFileNameEdit = 1152; // the item dialog's file name box
const int kFileNameCombo = 1148; // the classic dialog's: an edit of that id inside its combo box
const int kFileTypeList = 1136; // the file dialogs' file type list

// The title without a message: the window's thread may be busy in code that waits for us.
std::string TitleOf(HWND h)
{
    wchar_t wide[256] = L"";
    InternalGetWindowText(h, wide, 256);
    char text[512] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// "#32770" is the window class that Windows gives to dialogs, message boxes included, so one test
// covers the configuration dialog, its boxes and the file dialogs.
bool IsDialogClass(HWND h)
{
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    return std::strcmp(cls, "#32770") == 0;
}

// Search criteria and result for FindTopProc. A null process, title or owner switches that test
// off; found stays null when no window passes.
struct FindTop
{
    const WindowOwner* process;
    const std::string* title;
    HWND owner;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match, and EnumWindows then returns FALSE as
// well, so the callers read found and ignore its result. The process test comes last because it
// may have to open the process.
BOOL CALLBACK FindTopProc(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<FindTop*>(lp);
    if (!IsWindowVisible(h) || !IsDialogClass(h)) return TRUE;
    if (f->owner && GetWindow(h, GW_OWNER) != f->owner) return TRUE;
    if (f->title && TitleOf(h) != *f->title) return TRUE;
    if (f->process && !f->process->Matches(h)) return TRUE;
    f->found = h;
    return FALSE;
}

struct FindChild
{
    const char* cls;
    int id; // -1: any
    HWND found;
};

BOOL CALLBACK FindChildProc(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<FindChild*>(lp);
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    // Window class names are not case-sensitive in Windows, hence the comparison without case. A
    // negative id matches on the class alone.
    if (_stricmp(cls, f->cls) == 0 && (f->id < 0 || GetDlgCtrlID(h) == f->id)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

// EnumChildWindows also visits grandchildren, which matters for the file dialogs, whose listing
// and name box can sit several levels down. GetDlgItem would look at direct children alone.
HWND FindDescendant(HWND parent, const char* cls, int id = -1)
{
    FindChild f{ cls, id, nullptr };
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

BOOL CALLBACK CollectChild(HWND h, LPARAM lp)
{
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    *reinterpret_cast<std::string*>(lp) += std::string("  ") + cls + " " + std::to_string(GetDlgCtrlID(h)) + " \"" +
                                           WindowText(h) + "\"\n";
    return TRUE;
}

// Every descendant of a window as "class id "text"" lines, for a failure's message.
std::string ChildList(HWND parent)
{
    std::string out;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&out));
    return out;
}

// The pair carries the owner to look for and the text gathered so far. With an owner, its windows
// are listed even when hidden; with a null owner, the visible top-level windows of this process
// are.
BOOL CALLBACK CollectOwned(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<std::pair<HWND, std::string>*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (f->first && GetWindow(h, GW_OWNER) != f->first) return TRUE;
    if (!f->first && (pid != GetCurrentProcessId() || !IsWindowVisible(h))) return TRUE;
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    f->second += std::string("  ") + cls + " \"" + WindowText(h) + "\"" + (IsWindowVisible(h) ? " visible" : "") + "\n" +
                 ChildList(h);
    return TRUE;
}

// The top-level windows that owner owns, with their descendants, for a failure's message.
std::string OwnedWindows(HWND owner)
{
    std::pair<HWND, std::string> f{ owner, std::string() };
    EnumWindows(CollectOwned, reinterpret_cast<LPARAM>(&f));
    return f.second;
}

BOOL CALLBACK CollectStatics(HWND h, LPARAM lp)
{
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    std::string text = WindowText(h);
    auto* out = reinterpret_cast<std::string*>(lp);
    if (_stricmp(cls, "Static") == 0 && !text.empty()) {
        if (!out->empty()) *out += "\n";
        *out += text;
    }
    return TRUE;
}

// The texts of a list view in this process (the item texts come from its parent on its thread).
std::vector<std::string> ListViewTexts(HWND list)
{
    std::vector<std::string> names;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[MAX_PATH] = "";
        LVITEMA item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
        names.push_back(text);
    }
    return names;
}

std::vector<std::string> ComboTexts(HWND combo)
{
    std::vector<std::string> items;
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        int n = static_cast<int>(SendMessageA(combo, CB_GETLBTEXTLEN, i, 0));
        // CB_GETLBTEXT writes a terminator after the text, so the buffer has one character more
        // than the reported length, and the resize takes it off again: for "German" 7 bytes, then
        // 6. An error or an empty item gives an empty string, which keeps the positions in step
        // with the list.
        std::string text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
        if (n > 0) SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        items.push_back(text);
    }
    return items;
}

} // namespace

// Without a path the process ids decide. With one, the process is opened and its program file
// compared without case; a process that cannot be opened or asked counts as no match.
bool WindowOwner::Matches(HWND h) const
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (programPath.empty()) return pid == GetCurrentProcessId();
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    char path[MAX_PATH] = "";
    DWORD size = sizeof path;
    bool same = QueryFullProcessImageNameA(process, 0, path, &size) && _stricmp(path, programPath.c_str()) == 0;
    CloseHandle(process);
    return same;
}

HWND FindDialogWindow(const WindowOwner& process, const std::string& title, HWND owner)
{
    FindTop f{ &process, &title, owner, nullptr };
    EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

HWND FindOwnedBox(HWND owner)
{
    FindTop f{ nullptr, nullptr, owner, nullptr };
    EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

bool PollUntil(const std::function<bool()>& pred, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!pred()) {
        // The subtraction is unsigned, so it stays right when the tick count wraps: from
        // 0xFFFFFFF0 to 0x10 it gives 32 ms. The predicate is tried before the clock, so a
        // condition that already holds succeeds even with a timeout of 0.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
    return true;
}

// Asks the window by message, which also works for controls of another process but waits for the
// window's thread to answer. TitleOf is the one to use while that thread may be busy. A null
// window gives an empty text.
std::string WindowText(HWND h)
{
    if (!h) return std::string();
    int n = static_cast<int>(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0));
    std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    int got = static_cast<int>(SendMessageA(h, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0])));
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

std::string StaticTexts(HWND box)
{
    std::string texts;
    EnumChildWindows(box, CollectStatics, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Works in a fixed order: wait for the listing, record it and the file types, then type the name
// or cancel, and last wait until the window is gone. The recording has to come first, since the
// controls go away with the dialog.
SeenFileDialog AnswerFileDialog(HWND dialog, const std::string& name, const std::string& expectListed)
{
    SeenFileDialog seen;
    seen.shown = true;
    seen.owner = GetWindow(dialog, GW_OWNER);
    seen.ownerEnabled = seen.owner && IsWindowEnabled(seen.owner);
    HWND list = nullptr;
    // The listing is created some time after the dialog itself appears. If it does not turn up
    // within 5 seconds, files stays empty and the answer is still given.
    PollUntil([&] { return (list = FindDescendant(dialog, "SysListView32")) != nullptr; }, 5000);
    if (list) {
        if (!expectListed.empty()) {
            // The listing fills gradually. A name that never appears is no failure here: after the
            // wait the listing is recorded as it stands, and the test's own comparison tells.
            PollUntil([&] {
                for (const std::string& f : ListViewTexts(list))
                    if (_stricmp(f.c_str(), expectListed.c_str()) == 0) return true;
                return false;
            }, 5000);
        }
        seen.files = ListViewTexts(list);
    }
    HWND types = FindDescendant(dialog, "ComboBox", kFileTypeList);
    if (types && IsWindowVisible(types)) seen.types = ComboTexts(types);
    if (name.empty()) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    } else {
        HWND edit = FindDescendant(dialog, "Edit", kFileNameEdit);
        if (!edit) edit = FindDescendant(dialog, "Edit", kFileNameCombo);
        if (!edit) {
            ADD_FAILURE() << "the file dialog has no file name box:\n" << ChildList(dialog);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
            // The name is sent, so it is in the box before the posted IDOK is handled. IDOK itself
            // is posted because this thread must go on to poll for the dialog's end.
            SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        }
    }
    if (!PollUntil([&] { return !IsWindow(dialog); })) {
        // Never leave the caller waiting in DoModal.
        ADD_FAILURE() << "the file dialog stayed open:\n" << ChildList(dialog);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        PollUntil([&] { return !IsWindow(dialog); }, 5000);
    }
    return seen;
}

// ---- ConfigDialog

int ConfigDialog::Checked(int id) const { return static_cast<int>(SendMessageA(Item(id), BM_GETCHECK, 0, 0)); }

std::vector<std::string> ConfigDialog::Items(int comboId) const { return ComboTexts(Item(comboId)); }

std::vector<long> ConfigDialog::ItemData(int comboId) const
{
    std::vector<long> data;
    int count = static_cast<int>(SendMessageA(Item(comboId), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) data.push_back(static_cast<long>(SendMessageA(Item(comboId), CB_GETITEMDATA, i, 0)));
    return data;
}

int ConfigDialog::Selection(int comboId) const
{
    return static_cast<int>(SendMessageA(Item(comboId), CB_GETCURSEL, 0, 0));
}

// GetFocus reports on the calling thread's own windows, so the focus is asked for by the dialog's
// thread id. If the call fails, the zeroed structure yields null.
HWND ConfigDialog::Focus() const
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(m_hWnd, nullptr), &info);
    return info.hwndFocus;
}

void ConfigDialog::EditSelection(int id, DWORD& start, DWORD& end) const
{
    // With null pointers EM_GETSEL packs both positions into its result, start in the low word and
    // end in the high word; a selection of 0 to 3 comes back as 0x00030000. That limits it to
    // positions below 65536.
    DWORD both = static_cast<DWORD>(SendMessageA(Item(id), EM_GETSEL, 0, 0));
    start = LOWORD(both);
    end = HIWORD(both);
}

// Starts one handler at a time. The Settle at the top joins the previous thread, because assigning
// to a std::thread that is still joinable ends the program.
void ConfigDialog::Notify(int id, int code) const
{
    Settle();
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_handlerDone = done;
    HWND dialog = m_hWnd, control = Item(id);
    // Sent from a thread of its own, so that a handler that opens a window does not hold the watcher.
    m_handler = std::thread([done, dialog, control, id, code] {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
        *done = true;
    });
    // A timeout is not reported here; the flag stays false and the next Settle reports the handler
    // that did not return.
    PollUntil([&] { return done->load() || FindOwnedBox(m_hWnd) != nullptr; });
}

void ConfigDialog::Settle() const
{
    if (!m_handler.joinable()) return;
    if (PollUntil([&] { return m_handlerDone->load(); })) {
        m_handler.join();
        return;
    }
    ADD_FAILURE() << "a dialog handler did not return; windows of the dialog:\n" << OwnedWindows(m_hWnd)
                  << "visible windows of this process:\n" << OwnedWindows(nullptr);
    // A joinable std::thread must not be destroyed, and joining would hang with the handler, so
    // the thread is let go. Its copy of the shared pointer keeps the flag alive after this object
    // is gone.
    m_handler.detach();
}

void ConfigDialog::Choose(int comboId, int index) const
{
    // CB_SETCURSEL changes the selection without telling the parent, so the notification has to
    // follow separately.
    SendMessageA(Item(comboId), CB_SETCURSEL, index, 0);
    Notify(comboId, CBN_SELCHANGE);
}

void ConfigDialog::Press(int buttonId) const { Notify(buttonId, BN_CLICKED); }

// Sent on the watcher's own thread, so it returns after the handler has. For a button that opens a
// window this would block the script; Press is meant for those.
void ConfigDialog::Click(int buttonId) const { SendMessageA(Item(buttonId), BM_CLICK, 0, 0); }

void ConfigDialog::Type(int editId, const std::string& text) const
{
    SendMessageA(Item(editId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// WM_NEXTDLGCTL lets the dialog manager move the focus and keep the default button in step, which
// a bare SetFocus does not. TRUE says that the first parameter is a window handle.
void ConfigDialog::FocusItem(int id) const { SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE); }

void ConfigDialog::Key(int id, UINT vk) const
{
    FocusItem(id);
    // Posted, because Enter and Escape are turned into OK and Cancel by the dialog's message loop,
    // and a sent message goes past that loop. Key therefore returns before the key has been
    // handled.
    PostMessageA(Item(id), WM_KEYDOWN, vk, 1);
    PostMessageA(Item(id), WM_KEYUP, vk, 0xC0000001);
}

void ConfigDialog::Arrow(int id, UINT vk) const
{
    // Sent straight to the control's window procedure, so the effect can be read as soon as Arrow
    // returns.
    SendMessageA(Item(id), WM_KEYDOWN, vk, 1);
    SendMessageA(Item(id), WM_KEYUP, vk, 0xC0000001);
}

// Expects a handler started by Choose or Press to be waiting in the box. Once the box is gone,
// Settle waits for the rest of that handler, so the script next reads the dialog in its final
// state. Without a box the result has shown false.
SeenMessage ConfigDialog::AnswerMessage() const
{
    SeenMessage seen;
    HWND box = nullptr;
    if (!PollUntil([&] { return (box = FindOwnedBox(m_hWnd)) != nullptr; })) return seen;
    seen.shown = true;
    seen.caption = TitleOf(box);
    // The box draws its text once it is shown; wait for it rather than reading too early.
    PollUntil([&] { return !(seen.text = StaticTexts(box)).empty(); }, 2000);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    PollUntil([&] { return !IsWindow(box); });
    Settle();
    return seen;
}

SeenFileDialog ConfigDialog::Browse(const std::string& name, const std::string& expectListed) const
{
    Press(IDC_BROWSE);
    HWND dialog = nullptr;
    if (!PollUntil([&] { return (dialog = FindOwnedBox(m_hWnd)) != nullptr; }, kFileDialogWaitMs))
        return SeenFileDialog();
    // Read while the file dialog is still open, since the owner is enabled again once it closes.
    const bool enabled = IsWindowEnabled(m_hWnd) != FALSE;
    SeenFileDialog seen = AnswerFileDialog(dialog, name, expectListed);
    seen.ownerEnabled = enabled;
    Settle();
    return seen;
}

bool ConfigDialog::WaitClosed(DWORD timeoutMs) const
{
    return PollUntil([&] { return !IsWindow(m_hWnd); }, timeoutMs);
}

// ---- DialogSession

DialogSession::DialogSession(const WindowOwner& process, Script script)
    : m_process(process), m_script(std::move(script)), m_ran(false), m_thread([this] { Run(); })
{
}

DialogSession::~DialogSession() { Finish(); }

// The join also makes m_ran and whatever the script wrote visible to this thread, so neither needs
// a lock. A second call finds nothing to join and returns the same answer.
bool DialogSession::Finish()
{
    if (m_thread.joinable()) m_thread.join();
    return m_ran;
}

// m_ran stays false when the window never shows. A script that leaves the dialog open still counts
// as run, but adds a failure, and the dialog is cancelled so that the opening thread gets out of
// its modal loop.
void DialogSession::Run()
{
    HWND h = nullptr;
    if (!PollUntil([&] { return (h = FindDialogWindow(m_process, kConfigTitle)) != nullptr; })) {
        ADD_FAILURE() << "the window \"" << kConfigTitle << "\" did not show within " << kWindowWaitMs << " ms";
        return;
    }
    ConfigDialog dialog(h);
    m_script(dialog);
    m_ran = true;
    if (dialog.WaitClosed(5000)) return;
    ADD_FAILURE() << "the script left the dialog open; cancelling it";
    // An open box keeps its owner from closing, so it is cancelled before the dialog. Each round
    // waits up to a second, and cancelling the dialog may bring up another box, hence several
    // rounds.
    for (int i = 0; i < 8 && IsWindow(h); ++i) {
        if (HWND box = FindOwnedBox(h)) PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        else PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
        PollUntil([&] { return !IsWindow(h); }, 1000);
    }
}

} // namespace dialog_tests
