// Watches this process's progress windows (title "DUDERIZ11") from a thread of its own and records
// what a person would see: the texts of control 8001 while the window is visible, in order.
#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace conversion_tests {

struct ProgressSight
{
    HWND window = nullptr;
    std::vector<std::string> texts; // each new text of control 8001 while visible
    bool gone = false;              // destroyed while watched
    LONG style = 0;
    HWND owner = nullptr;
    DWORD threadId = 0;
    bool hasTextControl = false;
    std::vector<std::string> childClasses;
    RECT rect = {};
    // Texts seen when the action ran (0: it did not run); texts after it were seen visible.
    size_t textsAtAction = 0;
};

class ProgressWatcher
{
public:
    // action runs once, on the watcher's thread, when a window shows its actAtText-th text.
    explicit ProgressWatcher(std::function<void(HWND)> action = nullptr, size_t actAtText = 0);
    ~ProgressWatcher();
    ProgressWatcher(const ProgressWatcher&) = delete;
    ProgressWatcher& operator=(const ProgressWatcher&) = delete;
    // Stops watching; every window seen, in order.
    std::vector<ProgressSight> Stop();

private:
    void Run();
    std::function<void(HWND)> m_action;
    size_t m_actAtText;
    std::atomic<bool> m_stop;
    std::vector<ProgressSight> m_sights;
    std::thread m_thread;
};

// The number of dots at the end of a progress text.
size_t TrailingDots(const std::string& text);
// This process's visible or hidden window titled "DUDERIZ11", or none.
HWND FindProgressWindow();

} // namespace conversion_tests
