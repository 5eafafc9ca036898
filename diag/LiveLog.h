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
// How long the lines of one conversion wait for the viewer in all: a viewer that answers each line
// just within its bound would otherwise cost every line of a long scan. Once it is spent, the
// further lines skip the viewer until the next conversion.
const DWORD kLiveWaitBudgetMs = 5000;

// Gives the viewer its whole waiting budget again; a conversion calls it when it starts.
void RenewLiveWaitBudget();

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
    DWORD waitedMs;           // waiting for the viewer since the budget was renewed
};
// This module's live stage values, for diagnostics.
const LiveLogValues& CurrentLiveLogValues();
