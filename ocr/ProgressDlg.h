// The "please wait" window and the thread that shows it while a conversion runs.
#pragma once
#include "Framework.h"

class CProgressDlg : public CDialog
{
public:
    CProgressDlg();
    ~CProgressDlg() override;

    CStatic m_staticText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Escape do nothing: the window cannot be dismissed.
    void OnOK() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()
};

// The conversion-done event: made by the conversion job, set after its last document; the waiting
// thread shows its window until then.
extern HANDLE g_hConvertDone;

// Shows the window until g_hConvertDone is set; the parameter is not used.
DWORD WINAPI ProgressThreadProc(LPVOID);
void CALLBACK ProgressTimerProc(HWND hWnd, UINT message, UINT_PTR idEvent, DWORD time);

// Drains this thread's message queue and sleeps until either object is signalled or new input
// arrives; returns once object is signalled (or cannot be waited on).
void WaitPumpingMessages(HANDLE object);

// Ticks since the module was loaded; a later conversion continues the dots where the last stopped.
extern int g_nProgressTicks;
