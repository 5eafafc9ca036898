// The diagnostics code in a module of its own: every load starts with fresh process-wide values,
// and the module file carries the version (and, copied, the name) a test chooses.
#include "AddLog.h"
#include "DiagnosticsFolder.h"
#include "LiveLog.h"

extern "C" {

void __cdecl ProbeAddLog(const char* source, const char* function, int line, const char* format, const char* argument)
{
    AddLog(source, function, line, format, argument);
}

void __cdecl ProbeSendLiveLogLine(const char* source, int line, DWORD tick, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    SendLiveLogLine(source, line, format, arguments, tick);
    va_end(arguments);
}

const char* __cdecl ProbeGetDebugInfoIniPath() { return GetDebugInfoIniPath(); }
int __cdecl ProbeFindCompanyFolder() { return FindCompanyFolder(); }
const char* __cdecl ProbeCompanyName() { return DiagnosticsCompanyName(); }
int __cdecl ProbeReadCompanyEntry(int number, char* buffer, int size, const char* iniPath)
{
    return ReadCompanyEntry(number, buffer, size, iniPath);
}
int __cdecl ProbeMatchRootIni(const char* rootIniPath) { return MatchRootIni(rootIniPath); }
DWORD __cdecl ProbeGetModuleVersionNumber(const char* path) { return GetModuleVersionNumber(path); }
HWND __cdecl ProbeFindLogViewerWindow() { return FindLogViewerWindow(); }
const LiveLogValues* __cdecl ProbeLiveLogValues() { return &CurrentLiveLogValues(); }

} // extern "C"
