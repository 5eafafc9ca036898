/*
 * Takes single values out of text the caller has already read, and opens no file itself. The
 * parsers that return bool write their output argument only on success, so a caller's earlier
 * value survives a failure. StatCpuTicks pairs AllDigits with LeadingNumber because the latter
 * accepts text after the digits.
 */
#include "ProcText.h"
#include <sstream>

bool LeadingNumber(const std::string& text, unsigned long long& number)
{
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    unsigned long long n = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently: with n at
        // 1844674407370955161, a next digit 5 still fits 64 bits, while 6 returns false.
        if (n > (~0ULL - digit) / 10) return false;
        n = n * 10 + digit;
    }
    number = n;
    return true;
}

bool EnvironValue(const std::string& environment, const std::string& name, std::string& value)
{
    const std::string key = name + "=";
    for (size_t start = 0; start < environment.size();) {
        size_t end = environment.find('\0', start);
        if (end == std::string::npos) end = environment.size();
        // Comparing at the entry's start, with the '=' in key, keeps HOME from matching MYHOME=x
        // or HOMEDIR=x.
        if (environment.compare(start, key.size(), key) == 0 && end - start >= key.size()) {
            value = environment.substr(start + key.size(), end - start - key.size());
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string WinePrefixOf(const std::string& environment)
{
    std::string prefix;
    // A WINEPREFIX that is set but empty falls back to HOME, just as a missing one does.
    if (!EnvironValue(environment, "WINEPREFIX", prefix) || prefix.empty()) {
        std::string home;
        if (!EnvironValue(environment, "HOME", home) || home.empty()) return std::string();
        prefix = home + "/.wine";
    }
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    return prefix;
}

bool StatCpuTicks(const std::string& stat, unsigned long long& ticks)
{
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    int i = 3;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (; i <= 15 && fields >> field; ++i) {
        if (i == 14 && (!AllDigits(field) || !LeadingNumber(field, utime))) return false;
        if (i == 15 && (!AllDigits(field) || !LeadingNumber(field, stime))) return false;
    }
    // When the fields run out, i stays at the number of the missing one; only a line that supplied
    // field 15 brings i to 16.
    if (i <= 15) return false;
    ticks = utime + stime;
    return true;
}

std::string ProgramName(const std::string& cmdline)
{
    std::string program = cmdline.substr(0, cmdline.find('\0'));
    size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

bool AllDigits(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string ZDrivePath(const std::string& unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
