// The "please wait" window and its thread.
#pragma once
#include "Framework.h"

class CProgressDlg : public CDialog
{
public:
    CProgressDlg();
    ~CProgressDlg() override;
};

DWORD WINAPI ProgressThreadProc(LPVOID);
