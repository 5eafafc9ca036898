#include "ProgressDlg.h"
#include "DudeRIZApp.h"

HANDLE g_hConvertDone = nullptr;
int g_nProgressTicks = 0;

namespace {

const UINT_PTR kProgressTimerId = 0x10310909;
const UINT kProgressTimerMs = 500;
const int kDotCycle = 5;

UINT_PTR g_nProgressTimer = 0;

void DrainMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg() {}

CProgressDlg::~CProgressDlg() { KillTimer(g_nProgressTimer); }

void CProgressDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_PROGRESS_TEXT, m_staticText); }

BOOL CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString text;
    text.LoadString(IDS_PLEASE_WAIT);
    m_staticText.SetWindowText(text);
    CenterWindow();
    // Ticks come through the callback, not as WM_TIMER handled by the dialog.
    g_nProgressTimer = SetTimer(kProgressTimerId, kProgressTimerMs, ProgressTimerProc);
    return TRUE;
}

void CProgressDlg::OnOK() {}
void CProgressDlg::OnCancel() {}

void CALLBACK ProgressTimerProc(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    // Called straight from DispatchMessage: nothing may unwind into Windows.
    try {
        CWnd* dlg = CWnd::FromHandle(hWnd);
        CString text;
        text.LoadString(IDS_PLEASE_WAIT);
        int r = g_nProgressTicks % kDotCycle;
        if (r < 0) r += kDotCycle;
        for (int i = 0; i <= r; ++i) text += ".";
        dlg->SetDlgItemText(IDC_PROGRESS_TEXT, text);
        // Wraps instead of overflowing after 2^31 ticks.
        g_nProgressTicks = static_cast<int>(static_cast<unsigned>(g_nProgressTicks) + 1u);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

void WaitPumpingMessages(HANDLE object)
{
    // Sleeps between drains instead of polling with a zero time-out, which would keep a
    // processor busy for the whole conversion; the timer still ticks, since it is input too.
    for (;;) {
        DWORD r = MsgWaitForMultipleObjectsEx(1, &object, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (r != WAIT_OBJECT_0 + 1) return;
        DrainMessages();
    }
}

DWORD WINAPI ProgressThreadProc(LPVOID)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CProgressDlg* dlg = nullptr;
    try {
        dlg = new CProgressDlg;
        theApp.m_pProgressDlg = dlg;
        dlg->Create(IDD_PROGRESS, nullptr);
        dlg->CenterWindow();
        dlg->ShowWindow(SW_SHOW);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    // Without a window the thread still waits for the event: the job relies on it ending then.
    WaitPumpingMessages(g_hConvertDone);
    try {
        if (dlg) {
            dlg->DestroyWindow();
            delete dlg;
        }
    } catch (...) {
    }
    theApp.m_pProgressDlg = nullptr;
    return 0;
}
