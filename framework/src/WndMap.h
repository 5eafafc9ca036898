// The per-module table of window objects, shared by the threads that create windows.
#pragma once
#include "FwkApp.h"
#include <map>

struct AFX_WNDMAP
{
    AFX_WNDMAP() { InitializeCriticalSection(&cs); }
    ~AFX_WNDMAP();
    CRITICAL_SECTION cs;
    std::map<HWND, CWnd*> permanent;
    std::map<HWND, CWnd*> temporary;
};

AFX_WNDMAP* AfxGetWndMap(AFX_MODULE_STATE* state);
