// Drives the configuration dialog as a person would, from a thread of its own: finds the window
// "DUDERIZ11 Configuration", reads and sets its controls, sends the notifications that a click
// sends, presses buttons, and handles the message boxes and file dialogs it opens. Every wait is a
// bounded poll. The dialog may belong to this process or to a child process: only messages that
// Windows carries between processes are used.
#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dialog_tests {

const char kConfigTitle[] = "DUDERIZ11 Configuration";
const DWORD kWindowWaitMs = 15000;
// The shell's file dialog loads much of the shell the first time; on a busy machine that takes a while.
const DWORD kFileDialogWaitMs = 60000;

// Which process's windows count: this one's, or those whose program file is the given path.
struct WindowOwner
{
    std::string programPath; // empty: this process
    bool Matches(HWND h) const;
};

// A visible top-level dialog window of the owner process with this title (owned by `owner` when
// given), or null.
HWND FindDialogWindow(const WindowOwner& process, const std::string& title, HWND owner = nullptr);
// A visible message box (or other dialog) owned by owner.
HWND FindOwnedBox(HWND owner);
// Waits for pred, polling every few milliseconds; false after timeoutMs.
bool PollUntil(const std::function<bool()>& pred, DWORD timeoutMs = kWindowWaitMs);

std::string WindowText(HWND h);
// The texts of a box's static controls, joined by "\n".
std::string StaticTexts(HWND box);

// A message box as the watcher saw it before pressing its button.
struct SeenMessage
{
    bool shown = false;
    std::string caption;
    std::string text;
};

// The file dialog as the watcher saw it.
struct SeenFileDialog
{
    bool shown = false;
    HWND owner = nullptr;
    bool ownerEnabled = true;          // the configuration dialog while the file dialog was open
    std::vector<std::string> files;    // the names that the folder's listing shows
    std::vector<std::string> types;    // the file type list, when shown
};

// Records an open file dialog of this process (its listing is read through messages that do not
// cross processes), then types name and confirms it, or cancels when name is empty; waits until
// the dialog is gone. expectListed: waits (bounded) until the listing shows that name.
SeenFileDialog AnswerFileDialog(HWND dialog, const std::string& name, const std::string& expectListed = "");

class ConfigDialog
{
public:
    explicit ConfigDialog(HWND h) : m_hWnd(h), m_handlerDone(std::make_shared<std::atomic<bool>>(true)) {}
    ~ConfigDialog() { Settle(); }
    ConfigDialog(const ConfigDialog&) = delete;
    ConfigDialog& operator=(const ConfigDialog&) = delete;
    HWND Handle() const { return m_hWnd; }
    HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
    bool IsOpen() const { return IsWindow(m_hWnd) && IsWindowVisible(m_hWnd); }

    std::string Text(int id) const { return WindowText(Item(id)); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    int Checked(int id) const;
    std::vector<std::string> Items(int comboId) const;
    std::vector<long> ItemData(int comboId) const;
    int Selection(int comboId) const;
    // The control that has the focus in the dialog's thread, and the edit selection of a control.
    HWND Focus() const;
    void EditSelection(int id, DWORD& start, DWORD& end) const;

    // What a user does. Choose selects a list entry and sends CBN_SELCHANGE as a click does; Press
    // sends a button's BN_CLICKED. Both return once the dialog's handler has returned, or once it
    // has opened a window of its own (a message box, the file dialog) and waits for it.
    void Choose(int comboId, int index) const;
    void Press(int buttonId) const;
    // Clicks a check box or radio button; replaces an edit's text.
    void Click(int buttonId) const;
    void Type(int editId, const std::string& text) const;
    // Focuses a control as Tab would; Key then has the dialog's message loop take a key pressed in
    // it (Enter, Escape); Arrow sends an arrow key to the control itself.
    void FocusItem(int id) const;
    void Key(int id, UINT vk) const;
    void Arrow(int id, UINT vk) const;

    // Waits for a message box owned by the dialog, records it and presses its OK.
    SeenMessage AnswerMessage() const;
    // Presses Browse, waits for the file dialog, records it; then types `name` and confirms it, or
    // cancels when name is empty. expectListed: wait until the listing shows this name (bounded).
    SeenFileDialog Browse(const std::string& name, const std::string& expectListed = "") const;
    // Waits until the window is gone.
    bool WaitClosed(DWORD timeoutMs = kWindowWaitMs) const;

private:
    void Notify(int id, int code) const;
    // Waits until the handler that Notify started has returned.
    void Settle() const;
    HWND m_hWnd;
    // Shared with the sending thread, which a handler that never returns leaves behind detached.
    mutable std::shared_ptr<std::atomic<bool>> m_handlerDone;
    mutable std::thread m_handler;
};

// One opening of the dialog: the script runs on a watcher thread once the window shows; the
// caller's thread opens the dialog (the plug-in's apiConfig, or a child host) meanwhile. If the
// script leaves the dialog open, the watcher reports it and cancels the dialog.
class DialogSession
{
public:
    typedef std::function<void(ConfigDialog&)> Script;
    DialogSession(const WindowOwner& process, Script script);
    ~DialogSession();
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;
    // Waits for the watcher; true when the dialog showed and the script ran.
    bool Finish();

private:
    void Run();
    WindowOwner m_process;
    Script m_script;
    bool m_ran;
    std::thread m_thread;
};

} // namespace dialog_tests
