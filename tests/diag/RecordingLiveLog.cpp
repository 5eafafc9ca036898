/*
 * Supplies the SendLiveLogLine that AddLog reaches in the log test program. Each call is appended
 * to one process-wide list with a snapshot of the desktop log, which shows whether the file line
 * was already written.
 */
#include "RecordingLiveLog.h"
#include "LiveLog.h"
#include "TestSupport.h"
#include <shlobj.h>

namespace log_tests {

std::vector<LiveCall>& LiveCalls()
{
    static std::vector<LiveCall> calls;
    return calls;
}

} // namespace log_tests

void SendLiveLogLine(const char* sourceFile, int lineNumber, const char* format, va_list arguments, DWORD tick)
{
    char message[1025] = "";
    // wvsprintfA stores at most 1024 characters, so the buffer cannot overflow.
    wvsprintfA(message, format, arguments);
    message[sizeof message - 1] = '\0';
    char desktop[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
    std::string log = std::string(desktop) + "\\AddLog.log";
    log_tests::LiveCalls().push_back(
        { sourceFile ? sourceFile : "", lineNumber, message, tick, testing_support::ReadTextFile(log) });
}
