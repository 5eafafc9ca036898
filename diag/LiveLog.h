// The live stage of the log: each line handed to the host suite's log viewer window through a named
// shared block and the registered message "___LogInfo", unless "DebugInfo.ini" switches it off.
#pragma once
#include "Limits.h"
#include "LiveLine.h"
#include <windows.h>
#include <cstdarg>

// How long one line waits for the viewer to handle it; a viewer the system deems hung is not
// waited for at all.
const UINT kLiveSendBoundMs = 2000;

// The live stage; formats the message afresh from format and arguments.
void SendLiveLogLine(const char* sourceFile, int lineNumber, const char* format, va_list arguments, DWORD tick);
// The viewer window that belongs to this host process, or none.
HWND FindLogViewerWindow();
// The module version number of the file at path; 0 without readable version information.
DWORD GetModuleVersionNumber(const char* path);

// The values the live stage keeps from one call to the next.
struct LiveLogValues
{
    bool switchRead;
    DWORD performanceSwitch;  // all bits set until read
    UINT messageId;           // 0 until registered
    DWORD lastTick;
    char hostImageName[kPathBufferBytes - 1];
    char moduleFileName[kModuleNameBytes];
    DWORD moduleNumber;
};
// This module's live stage values, for diagnostics.
const LiveLogValues& CurrentLiveLogValues();
