// The texts of Linux's /proc files as the benchmark reads them, and the Z: drive path by which a
// Windows program under Wine reaches a Linux file. Plain text, no Win32.
#pragma once
#include <string>

// The decimal number at the start of text, such as the first field of a thread's schedstat (its
// time on a processor, in nanoseconds); false when text starts with no digit.
bool LeadingNumber(const std::string& text, unsigned long long& number);

// The value of name in a NUL-separated environ file; false when name is not set there.
bool EnvironValue(const std::string& environment, const std::string& name, std::string& value);

// The prefix a Wine process started with environment uses: WINEPREFIX, else $HOME/.wine, without a
// trailing slash; empty when neither is set.
std::string WinePrefixOf(const std::string& environment);

// User plus system time, in clock ticks, of a process's stat line (fields 14 and 15); the command
// name in field 2 may hold spaces and parentheses, so the fields are counted from its last ')'.
// False when the line ends before them or either is no number.
bool StatCpuTicks(const std::string& stat, unsigned long long& ticks);

// The file name, without its folder, of the program of a NUL-separated cmdline.
std::string ProgramName(const std::string& cmdline);

// True when text is a non-empty run of decimal digits, as the process and thread folders of /proc.
bool AllDigits(const std::string& text);

// "Z:\proc\1\stat" for "/proc/1/stat": Wine's Z: drive is the Linux root.
std::string ZDrivePath(const std::string& unixPath);
