// Stands in for the live stage in the log test program and records what AddLog handed it.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace log_tests {

struct LiveCall
{
    std::string sourceFile;
    int lineNumber;
    std::string message; // formatted afresh from the format and arguments it received
    DWORD tick;
    std::string logFileAtCall; // the desktop log's content when the live stage ran
};

std::vector<LiveCall>& LiveCalls();

} // namespace log_tests
