// livelog_bench: what one live log line costs the caller, as a share of the send's bound, with the
// viewer stand-in answering, stalled inside its handler, and never answering at all. The
// diagnostics code is compiled into this program, so it is the module that logs.
#include "AddLog.h"
#include "Clock.h"
#include "HostKit.h"
#include "LiveLog.h"
#include <cstdio>
#include <string>
#include <vector>

namespace {

class Viewer
{
public:
    explicit Viewer(const std::string& options)
    {
        std::string cmd = "\"" + hostkit::ProgramFolder() + "\\LogViewer.exe\" --host Scorvel " + options;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        std::vector<char> line(cmd.begin(), cmd.end());
        line.push_back('\0');
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_process)) return;
        for (int i = 0; i < 1000 && !m_window; ++i) {
            HWND w = FindWindowA(nullptr, "LogInfo_Scorvel");
            DWORD pid = 0;
            if (w) GetWindowThreadProcessId(w, &pid);
            if (pid == m_process.dwProcessId) m_window = w;
            else Sleep(10);
        }
        m_started = Seconds();
    }
    ~Viewer()
    {
        if (!m_process.hProcess) return;
        TerminateProcess(m_process.hProcess, 0);
        WaitForSingleObject(m_process.hProcess, 10000);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    bool Ready() const { return m_window != nullptr; }
    double Started() const { return m_started; }
private:
    PROCESS_INFORMATION m_process = {};
    HWND m_window = nullptr;
    double m_started = 0;
};

double TimedLine(const char* what)
{
    double t0 = Seconds();
    AddLog(__FILE__, "bench", __LINE__, "%s", what);
    return Seconds() - t0;
}

// Lines to a viewer that does not answer, one after the other, each as a share of the bound.
void Unanswered(const char* title, const std::string& options)
{
    Viewer viewer(options);
    if (!viewer.Ready()) {
        std::printf("%s: the viewer did not start\n", title);
        return;
    }
    const double bound = kLiveSendBoundMs / 1000.0;
    // Each section is one conversion: a budget of its own.
    RenewLiveWaitBudget();
    std::printf("%s:\n", title);
    for (int i = 1; i <= 6; ++i) {
        double at = Seconds() - viewer.Started();
        double took = TimedLine("unanswered");
        std::printf("  line %d, sent %.2f bounds after the viewer's start: took %.3f of the bound\n", i, at / bound,
                    took / bound);
    }
}

// A viewer that answers every line, each just within the line's bound: what the lines of one
// conversion cost in all, as a share of the conversion's budget, and what the next conversion's
// first line costs once the budget is renewed.
void SlowConversion(int lines)
{
    const DWORD perLineMs = kLiveSendBoundMs * 3 / 4;
    Viewer viewer("--stall-ms " + std::to_string(perLineMs) + " --stall-lines 1000000");
    if (!viewer.Ready()) {
        std::printf("slow viewer: the viewer did not start\n");
        return;
    }
    const double budget = kLiveWaitBudgetMs / 1000.0;
    RenewLiveWaitBudget();
    double total = 0;
    for (int i = 0; i < lines; ++i) total += TimedLine("slow");
    std::printf("viewer answering each line in %.2f of the line's bound: %d lines of one conversion took %.3f of its "
                "budget (%.2f of the bound per line)\n",
                perLineMs / static_cast<double>(kLiveSendBoundMs), lines, total / budget,
                total / lines / (kLiveSendBoundMs / 1000.0));
    RenewLiveWaitBudget();
    std::printf("  the next conversion's first line: %.3f of the line's bound\n",
                TimedLine("next conversion") / (kLiveSendBoundMs / 1000.0));
}

} // namespace

int main()
{
    std::printf("Live log lines, each as a share of the send's bound:\n");
    {
        Viewer viewer("");
        if (!viewer.Ready()) {
            std::printf("the viewer stand-in did not start (LogViewer.exe beside this program?)\n");
            return 1;
        }
        TimedLine("first line: the switch and the message");
        if (CurrentLiveLogValues().performanceSwitch != 0) {
            std::printf("the live channel is switched off in DebugInfo.ini; nothing to measure\n");
            return 1;
        }
        const int lines = 500;
        RenewLiveWaitBudget();
        double total = 0;
        for (int i = 0; i < lines; ++i) total += TimedLine("answered");
        std::printf("answering viewer: %.5f of the bound per line (%d lines)\n",
                    total / lines / (kLiveSendBoundMs / 1000.0), lines);
    }
    Unanswered("viewer stalled inside its handler for 10 bounds", "--stall-ms " +
               std::to_string(10 * kLiveSendBoundMs) + " --stall-lines 1");
    Unanswered("viewer window that never takes a message", "--hang");
    SlowConversion(8);
    return 0;
}
