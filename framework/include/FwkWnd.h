// Windows, dialogs, controls and data exchange.
#pragma once
#include "FwkApp.h"
#include "FwkString.h"

class CDataExchange;
class CWnd;
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class FWK_API CWnd : public CCmdTarget
{
public:
    CWnd();
    ~CWnd() override;

    // The object that owns hWnd, else a temporary wrapper kept for the process's life.
    // Null for a null handle.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    // A top-level or child window of the framework's own window class.
    BOOL CreateEx(DWORD dwExStyle, const char* pszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu);
    virtual BOOL DestroyWindow();
    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Attaches an existing window and routes its messages through this object first, so the
    // object hears WM_NCDESTROY and lets go of the handle with the window.
    BOOL SubclassWindow(HWND hWnd);

    BOOL ShowWindow(int nCmdShow);
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    void SetWindowText(const char* psz);
    void GetWindowText(CString& text) const;
    CWnd* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, const char* psz);
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    CWnd* SetFocus();
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Exchanges the object's members with its controls; FALSE when a value is refused.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    HWND m_hWnd;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void PostNcDestroy();
    // A dialog's procedure is the system's own; no window procedure to give back at the end.
    virtual bool IsDialog() const { return false; }

    // Called by the framework's window procedures; stops every C++ exception there.
    static LRESULT CALLBACK WndProcThunk(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;
    WNDPROC m_pfnSuper;
    BOOL m_bTemporary;
};

class FWK_API CDialog : public CWnd
{
public:
    CDialog();
    CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: the window from template nIDTemplate of the current resources.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Modal: runs until EndDialog; -1 when the window cannot be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    virtual BOOL OnInitDialog();

protected:
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsDialog() const override { return true; }
    static INT_PTR CALLBACK DialogProcThunk(HWND, UINT, WPARAM, LPARAM);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    BOOL m_bModal;
};

class FWK_API CStatic : public CWnd {};

class FWK_API CButton : public CWnd
{
public:
    int GetCheck() const;
    void SetCheck(int nCheck);
};

class FWK_API CComboBox : public CWnd
{
public:
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int AddString(const char* psz);
    int InsertString(int nIndex, const char* psz);
    void ResetContent();
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    void GetLBText(int nIndex, CString& text) const;
};

class FWK_API CSpinButtonCtrl : public CWnd
{
public:
    void SetRange32(int nLower, int nUpper);
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void GetRange32(int& nLower, int& nUpper) const;
    int SetPos32(int nPos);
    int GetPos32() const;
};

class FWK_API CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Focus back on the last prepared control (text selected for an edit), then CUserException.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl;
    BOOL m_bEditLastControl;
};

FWK_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
FWK_API void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
FWK_API void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
FWK_API void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
FWK_API void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
FWK_API void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
FWK_API void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

// Shows a message box owned by the active window of the thread (the framework's own messages).
FWK_API int AfxMessageBox(const char* pszText, UINT nType = MB_OK, UINT nIDHelp = 0);
