/*
 * Polls from a separate thread for this process's progress dialog and keeps a record of each one
 * it meets. Run finds a window, notes its fixed properties at the first visible pass, then adds a
 * text whenever it differs from the last, until the window is gone or Stop is called. The records
 * belong to the thread while it runs; Stop joins it before reading them, so no lock is needed.
 */
#include "ProgressWatcher.h"
#include "resource.h"
#include <cstring>

namespace conversion_tests {

namespace {

BOOL CALLBACK FindOwn(HWND h, LPARAM lp)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[64] = "", title[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    // The title is read without a message, as the window belongs to another thread.
    wchar_t wtitle[64] = L"";
    InternalGetWindowText(h, wtitle, 64);
    WideCharToMultiByte(CP_ACP, 0, wtitle, -1, title, sizeof title, nullptr, nullptr);
    // "#32770" is the system's class for dialogs. Hidden dialogs match as well, so Run tests
    // visibility itself.
    if (pid == GetCurrentProcessId() && std::strcmp(cls, "#32770") == 0 && std::strcmp(title, "DUDERIZ11") == 0) {
        *reinterpret_cast<HWND*>(lp) = h;
        // Ends the enumeration, so the first match is the one reported.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectChildren(HWND h, LPARAM lp)
{
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    reinterpret_cast<std::vector<std::string>*>(lp)->push_back(cls);
    return TRUE;
}

std::string TextOf(HWND control)
{
    wchar_t text[256] = L"";
    InternalGetWindowText(control, text, 256);
    char ansi[512] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
    return ansi;
}

} // namespace

HWND FindProgressWindow()
{
    HWND found = nullptr;
    EnumWindows(FindOwn, reinterpret_cast<LPARAM>(&found));
    return found;
}

size_t TrailingDots(const std::string& text)
{
    size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == '.') ++n;
    return n;
}

// The thread is the last member declared, so all that Run uses is built before it starts.
ProgressWatcher::ProgressWatcher(std::function<void(HWND)> action, size_t actAtText)
    : m_action(std::move(action)), m_actAtText(actAtText), m_stop(false), m_thread([this] { Run(); })
{
}

ProgressWatcher::~ProgressWatcher() { Stop(); }

std::vector<ProgressSight> ProgressWatcher::Stop()
{
    // After the first call the thread is no longer joinable, so the destructor may call this again
    // without harm.
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
    return m_sights;
}

void ProgressWatcher::Run()
{
    ProgressSight* current = nullptr;
    bool acted = false;
    for (;;) {
        // Read before the pass, so one full look still follows a stop request and catches the
        // final text.
        bool stopping = m_stop;
        if (current && !IsWindow(current->window)) {
            current->gone = true;
            current = nullptr;
        }
        if (!current) {
            HWND h = FindProgressWindow();
            if (h) {
                m_sights.emplace_back();
                // Points into the vector, which may move its elements when it grows. That is
                // harmless here because a sight is added only while current is null.
                current = &m_sights.back();
                current->window = h;
                current->threadId = GetWindowThreadProcessId(h, nullptr);
            }
        }
        if (current && IsWindowVisible(current->window)) {
            HWND h = current->window;
            if (current->texts.empty()) {
                current->style = GetWindowLongA(h, GWL_STYLE);
                current->owner = GetWindow(h, GW_OWNER);
                current->hasTextControl = GetDlgItem(h, IDC_PROGRESS_TEXT) != nullptr;
                EnumChildWindows(h, CollectChildren, reinterpret_cast<LPARAM>(&current->childClasses));
                GetWindowRect(h, &current->rect);
            }
            std::string text = TextOf(GetDlgItem(h, IDC_PROGRESS_TEXT));
            if (current->texts.empty() || current->texts.back() != text) current->texts.push_back(text);
            // At least one text is recorded by now, so an actAtText of 0 never triggers the
            // action.
            if (m_action && !acted && current->texts.size() == m_actAtText) {
                acted = true;
                m_action(h);
                current->textsAtAction = current->texts.size();
            }
        }
        if (stopping) break;
        Sleep(2);
    }
}

} // namespace conversion_tests
