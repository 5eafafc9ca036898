// The desktop's "AddLog.log", whose presence switches the log file on. Programs that use this hold
// the desktop_log lock: the file is one per Wine prefix.
#pragma once
#include "TestSupport.h"
#include <shlobj.h>
#include <string>
#include <vector>

namespace log_tests {

class DesktopLog
{
public:
    // Starts with no log file on the desktop; removes it again at the end.
    DesktopLog()
    {
        char desktop[MAX_PATH] = "";
        HRESULT hr = SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr,
                                      SHGFP_TYPE_CURRENT, desktop);
        EXPECT_TRUE(SUCCEEDED(hr)) << "no desktop folder: 0x" << std::hex << hr;
        m_path = std::string(desktop) + "\\AddLog.log";
        Remove();
    }
    ~DesktopLog() { Remove(); }
    DesktopLog(const DesktopLog&) = delete;
    DesktopLog& operator=(const DesktopLog&) = delete;

    const std::string& Path() const { return m_path; }
    void Create(const std::string& content = "") const { testing_support::WriteTextFile(m_path, content); }
    bool Exists() const { return testing_support::FileExists(m_path); }
    std::string Read() const { return testing_support::ReadTextFile(m_path); }

    // The lines after `skip` bytes, each without its CR LF; a last piece without CR LF is kept too.
    std::vector<std::string> Lines(size_t skip = 0) const
    {
        std::string text = Read();
        std::vector<std::string> lines;
        size_t pos = skip;
        while (pos < text.size()) {
            size_t end = text.find("\r\n", pos);
            if (end == std::string::npos) {
                lines.push_back(text.substr(pos));
                break;
            }
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        return lines;
    }

    // The lines written for function name fn (other processes may log while a test runs).
    std::vector<std::string> LinesOf(const std::string& fn) const
    {
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.find("[FUNCTION:" + fn + "]") != std::string::npos) out.push_back(l);
        return out;
    }

private:
    void Remove() const
    {
        SetFileAttributesA(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(m_path.c_str());
    }
    std::string m_path;
};

} // namespace log_tests
