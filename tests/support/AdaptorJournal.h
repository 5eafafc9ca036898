// The adaptor stand-in's side of a test: its control file, its journal and the environment that
// names them. Header-only.
//
// Journal lines (UTF-8, fields separated by TAB):
//   init<TAB>path=<engine path><TAB>exists=<0|1>
//   multi<TAB>mode=<n><TAB>language=<n><TAB>format=<n><TAB>output=<path><TAB>images=<list as received>
#pragma once
#include <windows.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// One call that the adaptor recorded.
struct AdaptorCall
{
    std::string kind; // "init" or "multi"
    std::vector<std::pair<std::string, std::string>> fields;

    bool Has(const std::string& name) const
    {
        for (const auto& f : fields)
            if (f.first == name) return true;
        return false;
    }
    // The field's text; empty when absent.
    std::string Get(const std::string& name) const
    {
        for (const auto& f : fields)
            if (f.first == name) return f.second;
        return std::string();
    }
    long Number(const std::string& name) const { return std::strtol(Get(name).c_str(), nullptr, 10); }
};

// The journal's calls in order; none when the file does not exist.
inline std::vector<AdaptorCall> ReadAdaptorJournal(const std::string& path)
{
    std::vector<AdaptorCall> calls;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        AdaptorCall call;
        size_t tab = line.find('\t');
        call.kind = line.substr(0, tab);
        while (tab != std::string::npos) {
            size_t start = tab + 1;
            size_t eq = line.find('=', start);
            if (eq == std::string::npos) break;
            std::string name = line.substr(start, eq - start);
            // The image list is the last field and is recorded exactly as received.
            tab = name == "images" ? std::string::npos : line.find('\t', eq + 1);
            size_t end = tab == std::string::npos ? line.size() : tab;
            call.fields.emplace_back(name, line.substr(eq + 1, end - eq - 1));
        }
        calls.push_back(call);
    }
    return calls;
}

inline std::vector<AdaptorCall> CallsOfKind(const std::vector<AdaptorCall>& calls, const std::string& kind)
{
    std::vector<AdaptorCall> out;
    for (const AdaptorCall& c : calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

// ANSI (the thread's code page) text as the journal writes it: UTF-8.
inline std::string Utf8FromAnsi(const std::string& ansi)
{
    if (ansi.empty()) return std::string();
    int wide = MultiByteToWideChar(CP_THREAD_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &w[0], wide);
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], n, nullptr, nullptr);
    return out;
}

// A journal and a control file in folder. ApplyHere() names them to the adaptor loaded in this
// process (undone at the end of the scope); Environment() names them to a child process.
class AdaptorSetup
{
public:
    explicit AdaptorSetup(const std::string& folder)
        : m_journal(folder + "\\adaptor-journal.txt"), m_control(folder + "\\adaptor-control.txt"), m_applied(false)
    {
        DeleteFileA(m_journal.c_str());
        DeleteFileA(m_control.c_str());
    }
    ~AdaptorSetup()
    {
        if (m_applied) {
            SetEnvironmentVariableA("ZELOCR_JOURNAL", nullptr);
            SetEnvironmentVariableA("ZELOCR_CONTROL", nullptr);
        }
    }
    AdaptorSetup(const AdaptorSetup&) = delete;
    AdaptorSetup& operator=(const AdaptorSetup&) = delete;

    const std::string& JournalPath() const { return m_journal; }
    const std::string& ControlPath() const { return m_control; }

    // Replaces the control file, e.g. "init_result=5\ninit_word=1\n"; read at the adaptor's next call.
    void SetControl(const std::string& text) const
    {
        std::ofstream out(m_control, std::ios::binary | std::ios::trunc);
        out << text;
    }

    void ApplyHere()
    {
        SetEnvironmentVariableA("ZELOCR_JOURNAL", m_journal.c_str());
        SetEnvironmentVariableA("ZELOCR_CONTROL", m_control.c_str());
        m_applied = true;
    }

    std::vector<std::string> Environment() const
    {
        return { "ZELOCR_JOURNAL=" + m_journal, "ZELOCR_CONTROL=" + m_control };
    }

    std::vector<AdaptorCall> Calls() const { return ReadAdaptorJournal(m_journal); }
    std::vector<AdaptorCall> Calls(const std::string& kind) const { return CallsOfKind(Calls(), kind); }

private:
    std::string m_journal;
    std::string m_control;
    bool m_applied;
};

} // namespace testing_support
