#include "ProgressDlg.h"
#include "DudeRIZApp.h"

CProgressDlg::CProgressDlg() {}
CProgressDlg::~CProgressDlg() {}

DWORD WINAPI ProgressThreadProc(LPVOID) { return 0; }
