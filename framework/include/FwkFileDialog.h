// The system's file dialog in open mode.
#pragma once
#include "FwkWnd.h"
#include <commdlg.h>

class FWK_API CFileDialog : public CDialog
{
public:
    // bOpenFileDialog must be TRUE: the layer has no save mode. dwFlags are OPENFILENAME flags;
    // lpszFilter is "Description|Patterns|...|" (empty or null: every file is listed); dwSize 0.
    // bVistaStyle shows the common item dialog where the system has one, else the classic dialog.
    CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr, const char* lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
    ~CFileDialog() override;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK with the chosen path, else IDCANCEL. Without a parent the dialog is owned by the thread's
    // active window, which it disables while it is open.
    INT_PTR DoModal() override;
    // The chosen file's full path; at most m_ofn.nMaxFile - 1 characters.
    CString GetPathName() const;

    // Set lpstrInitialDir (and other fields) before DoModal.
    OPENFILENAMEA m_ofn;

private:
    INT_PTR ShowItemDialog(HWND owner, bool& shown);
    INT_PTR ShowClassicDialog(HWND owner);

    BOOL m_bOpenFileDialog;
    BOOL m_bVistaStyle;
    CString m_strFilter;
    CString m_strDefExt;
    char m_szFileName[MAX_PATH];
};
