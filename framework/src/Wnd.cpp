/*
 * Ties objects to window handles and moves data between dialog controls and variables. A message
 * enters through WndProcThunk or DialogProcThunk, which finds the object in the permanent map,
 * switches to its module state and calls AfxCallWndProc; that runs WindowProc, keeps exceptions
 * from reaching Windows and cuts the tie at WM_NCDESTROY. Both maps are guarded by one critical
 * section. UpdateData runs DoDataExchange with a CDataExchange that carries the direction and the
 * last control, and a refused value comes back to it as a CUserException.
 */
#include "FwkWnd.h"
#include "FwkException.h"
#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <cerrno>

namespace {

const char kWindowClass[] = "FwkWindow";

// Every window that an object owns, with the module state it was made in: its messages run in
// that module's state, whichever module's state the dispatching thread has current.
struct WindowEntry
{
    CWnd* pWnd;
    AFX_MODULE_STATE* pState;
};

// Values by window handle; a process has a few dozen windows at most, so a plain array will do.
template <class V>
class HandleMap
{
public:
    // The pointer leads into the array, which operator[] may move and Erase may reorder, so it is
    // good only while the map lock is held.
    V* Find(HWND h)
    {
        for (size_t i = 0; i < m_count; ++i)
            if (m_slots[i].h == h) return &m_slots[i].value;
        return nullptr;
    }
    // The value for h, made (zeroed) when absent; the memory exception when none can be made.
    V& operator[](HWND h)
    {
        if (V* v = Find(h)) return *v;
        if (m_count == m_capacity) {
            size_t capacity = m_capacity ? m_capacity * 2 : 16;
            // The slots are moved as raw bytes, so V must be a plain type. If realloc fails, the
            // old array is still in place and the map stays usable.
            Slot* slots = static_cast<Slot*>(realloc(m_slots, capacity * sizeof(Slot)));
            if (!slots) AfxThrowMemoryException();
            m_slots = slots;
            m_capacity = capacity;
        }
        Slot& slot = m_slots[m_count++];
        slot.h = h;
        slot.value = V();
        return slot.value;
    }
    void Erase(HWND h)
    {
        for (size_t i = 0; i < m_count; ++i)
            if (m_slots[i].h == h) {
                // The last slot fills the gap, so order is not kept: erasing slot 1 of 5 moves
                // slot 4 there and leaves 4.
                m_slots[i] = m_slots[--m_count];
                return;
            }
    }
private:
    struct Slot { HWND h; V value; };
    Slot* m_slots = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

struct WindowMap
{
    WindowMap() { InitializeCriticalSection(&cs); }
    CRITICAL_SECTION cs;
    HandleMap<WindowEntry> permanent;
    HandleMap<CWnd*> temporary;
};

// Made when the framework is loaded, before any thread can ask for it (the MSVC-ABI build's local
// statics are not guarded against two first callers); never freed, so it outlives every module's
// static objects.
WindowMap* const g_windowMap = new WindowMap;

WindowMap& Windows() { return *g_windowMap; }

struct MapLock
{
    MapLock() { EnterCriticalSection(&Windows().cs); }
    ~MapLock() { LeaveCriticalSection(&Windows().cs); }
};

// Copies the entry out while the lock is held, so the caller can use it after the array has moved.
bool FindEntry(HWND hWnd, WindowEntry& entry)
{
    MapLock lock;
    const WindowEntry* found = Windows().permanent.Find(hWnd);
    if (!found) return false;
    entry = *found;
    return true;
}

// Windows that no object owns get a wrapper from here.
struct TemporaryWnd : public CWnd
{
    // The flag makes ~CWnd leave the window alone, since the wrapper does not own it.
    TemporaryWnd() { m_bTemporary = TRUE; }
};

// Takes over e and deletes it on both paths. The text is copied out first, so the exception is
// gone before the message box runs its own message loop. An exception without text is dropped
// silently.
void ReportException(CException* e)
{
    char text[512];
    if (!e->GetErrorMessage(text, sizeof text) || !text[0]) {
        e->Delete();
        return;
    }
    e->Delete();
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

} // namespace

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    try {
        result = pWnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        ReportException(e);
    } catch (...) {
        // Nothing may unwind into Windows.
    }
    // WM_NCDESTROY is the last message a window gets. A subclassed control gets its former
    // procedure back, and the handle is removed from the map before Windows can reuse it.
    // PostNcDestroy comes last because nothing touches pWnd after it, so the object may be deleted
    // there.
    if (message == WM_NCDESTROY) {
        if (pWnd->m_pfnSuper && !pWnd->IsDialog())
            SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pWnd->m_pfnSuper));
        pWnd->Detach();
        pWnd->m_pfnSuper = nullptr;
        pWnd->PostNcDestroy();
    }
    return result;
}

// ---- CWnd

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_bTemporary(FALSE) {}

CWnd::~CWnd()
{
    if (m_hWnd && !m_bTemporary) {
        HWND h = m_hWnd;
        // Detach comes first because DestroyWindow sends messages: with the entry gone, they no
        // longer reach an object whose derived parts are already destroyed.
        Detach();
        if (IsWindow(h)) ::DestroyWindow(h);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    WindowEntry entry;
    return hWnd && FindEntry(hWnd, entry) ? entry.pWnd : nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    MapLock lock;
    // Lookup and creation happen under one lock, so two threads asking for the same handle get the
    // same wrapper. If new throws, the slot stays null and a later call tries again.
    CWnd*& slot = Windows().temporary[hWnd];
    if (!slot) {
        slot = new TemporaryWnd;
        slot->m_hWnd = hWnd;
    }
    return slot;
}

BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd) return FALSE;
    m_hWnd = hWnd;
    MapLock lock;
    // Records the module state current at this moment; later messages run in it. An entry already
    // there for the handle is replaced.
    Windows().permanent[hWnd] = WindowEntry{ this, AfxGetModuleState() };
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        MapLock lock;
        const WindowEntry* found = Windows().permanent.Find(h);
        // Another object may have been attached to the handle since; its entry must stay.
        if (found && found->pWnd == this) Windows().permanent.Erase(h);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Attach comes first, since the thunk needs the entry as soon as the procedure is swapped. The
    // former procedure is kept for DefWindowProc to call.
    if (!Attach(hWnd)) return FALSE;
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WndProcThunk)));
    return TRUE;
}

LRESULT CALLBACK CWnd::WndProcThunk(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowEntry entry;
    if (!FindEntry(hWnd, entry)) {
        CWnd* p = nullptr;
        // CreateEx passes the object as the creation parameter, and WM_NCCREATE brings it here, so
        // the object is attached before CreateWindowExA returns. Messages that come earlier, such
        // as WM_GETMINMAXINFO, have no object yet and get the default handling.
        if (message == WM_NCCREATE) p = static_cast<CWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (!p) return ::DefWindowProcA(hWnd, message, wParam, lParam);
        p->Attach(hWnd);
        FindEntry(hWnd, entry);
    }
    AFX_MAINTAIN_STATE2 state(entry.pState);
    return AfxCallWndProc(entry.pWnd, hWnd, message, wParam, lParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* pszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu)
{
    HINSTANCE hInst = AfxGetInstanceHandle();
    WNDCLASSA wc = {};
    // The class is registered once per module instance, on first use. A failed registration shows
    // up as a failed CreateWindowExA below.
    if (!GetClassInfoA(hInst, kWindowClass, &wc)) {
        wc.lpfnWndProc = WndProcThunk;
        wc.hInstance = hInst;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);
    }
    HWND h = CreateWindowExA(dwExStyle, kWindowClass, pszWindowName, dwStyle, x, y, nWidth, nHeight,
                             hWndParent, nIDorHMenu, hInst, this);
    return h != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    // WM_NCDESTROY arrives during this call and clears m_hWnd, and PostNcDestroy may delete the
    // object, so do not use members after it.
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT rcWnd;
    if (!GetWindowRect(m_hWnd, &rcWnd)) return;
    HWND hCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : GetWindow(m_hWnd, GW_OWNER);
    // A child is centred on its parent, even if an alternate owner was given.
    if (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) hCenter = GetParent(m_hWnd);
    RECT rcArea;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
    RECT rcCenter = rcArea;
    if (hCenter && IsWindowVisible(hCenter) && !IsIconic(hCenter)) GetWindowRect(hCenter, &rcCenter);
    int w = rcWnd.right - rcWnd.left, h = rcWnd.bottom - rcWnd.top;
    int x = (rcCenter.left + rcCenter.right) / 2 - w / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - h / 2;
    // Pulls the window back into the work area. With an area from 0 to 1000, a centre of 1000 and
    // a width of 300, x starts at 850, ends past the edge at 1150 and becomes 700. The left and
    // top checks come second, so a window too large for the area keeps its top left corner
    // visible.
    if (x + w > rcArea.right) x = rcArea.right - w;
    if (x < rcArea.left) x = rcArea.left;
    if (y + h > rcArea.bottom) y = rcArea.bottom - h;
    if (y < rcArea.top) y = rcArea.top;
    // A child is positioned in its parent's client coordinates, while the sums above are in screen
    // coordinates.
    if (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) {
        POINT pt = { x, y };
        ScreenToClient(GetParent(m_hWnd), &pt);
        x = pt.x;
        y = pt.y;
    }
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::SetWindowText(const char* psz) { ::SetWindowTextA(m_hWnd, psz); }

void CWnd::GetWindowText(CString& text) const
{
    // The reported length can be larger than the real one, so ReleaseBuffer measures the text
    // again.
    int n = ::GetWindowTextLengthA(m_hWnd);
    char* p = text.GetBuffer(n);
    ::GetWindowTextA(m_hWnd, p, n + 1);
    text.ReleaseBuffer();
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::SetDlgItemText(int nID, const char* psz) { ::SetDlgItemTextA(m_hWnd, nID, psz); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                reinterpret_cast<LPARAM>(hIcon)));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

// TRUE moves control contents into variables, FALSE the other way. By the time a CUserException
// arrives, the user has normally been told, so it is just deleted and FALSE returned; other
// exceptions pass through. Variables exchanged before the failing one keep their new values.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    return DispatchCommand(WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
}

void CWnd::DoDataExchange(CDataExchange*) {}
void CWnd::PostNcDestroy() {}

// ---- CDialog

CDialog::CDialog() : m_nIDTemplate(0), m_pParentWnd(nullptr), m_bModal(FALSE) {}
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd), m_bModal(FALSE)
{
}
CDialog::~CDialog() {}

INT_PTR CALLBACK CDialog::DialogProcThunk(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowEntry entry;
    if (!FindEntry(hWnd, entry)) {
        // Create and DoModal pass the object as the parameter that arrives with WM_INITDIALOG.
        // Messages before it, such as WM_SETFONT, find no object and are left to the dialog
        // manager.
        if (message != WM_INITDIALOG || !lParam) return FALSE;
        reinterpret_cast<CDialog*>(lParam)->Attach(hWnd);
        FindEntry(hWnd, entry);
    }
    AFX_MAINTAIN_STATE2 state(entry.pState);
    LRESULT r = AfxCallWndProc(entry.pWnd, hWnd, message, wParam, lParam);
    // Here the result tells the dialog manager whether to set the default focus; for other
    // messages it says whether the message was handled.
    if (message == WM_INITDIALOG) return r;
    return r != 0 ? TRUE : FALSE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    HWND h = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDTemplate),
                                pParentWnd ? pParentWnd->m_hWnd : nullptr, DialogProcThunk,
                                reinterpret_cast<LPARAM>(this));
    return h != nullptr;
}

INT_PTR CDialog::DoModal()
{
    static bool s_commonControls = [] {
        INITCOMMONCONTROLSEX icc = { sizeof icc, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS };
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)s_commonControls;
    HWND hParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!hParent && AfxGetMainWnd()) hParent = AfxGetMainWnd()->m_hWnd;
    // Set before the call because the dialog's whole life passes inside it, and EndDialog reads
    // the flag to choose between ending and hiding.
    m_bModal = TRUE;
    INT_PTR r = DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), hParent,
                                DialogProcThunk, reinterpret_cast<LPARAM>(this));
    m_bModal = FALSE;
    return r;
}

void CDialog::EndDialog(int nResult)
{
    // ::EndDialog is meant for modal dialogs. One made with Create is hidden instead; its window
    // and object live on and can be shown again.
    if (m_bModal) ::EndDialog(m_hWnd, nResult);
    else ::ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A refused value leaves the dialog open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Command handlers go first, so a handler for IDOK or IDCANCEL takes the place of the defaults
    // below.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    UINT code = HIWORD(wParam), id = LOWORD(wParam);
    // lParam is 0 when no control sent the command, as with a menu or an accelerator.
    if (code == BN_CLICKED || lParam == 0) {
        if (id == IDOK) { OnOK(); return TRUE; }
        if (id == IDCANCEL) { OnCancel(); return TRUE; }
    }
    return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    // Nonzero means handled here, unlike CWnd::WindowProc, which returns 0 for a handled command.
    case WM_COMMAND: return OnCommand(wParam, lParam);
    default: return DefWindowProc(message, wParam, lParam);
    }
}

// The dialog manager does the default work for whatever the object leaves unhandled.
LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM) { return FALSE; }

// ---- controls

int CButton::GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int nCheck) { ::SendMessageA(m_hWnd, BM_SETCHECK, nCheck, 0); }

int CComboBox::GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
int CComboBox::GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
int CComboBox::SetCurSel(int nSelect) { return static_cast<int>(::SendMessageA(m_hWnd, CB_SETCURSEL, nSelect, 0)); }
int CComboBox::AddString(const char* psz)
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(psz)));
}
int CComboBox::InsertString(int nIndex, const char* psz)
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_INSERTSTRING, nIndex, reinterpret_cast<LPARAM>(psz)));
}
void CComboBox::ResetContent() { ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0); }
DWORD_PTR CComboBox::GetItemData(int nIndex) const
{
    return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, CB_GETITEMDATA, nIndex, 0));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_SETITEMDATA, nIndex, static_cast<LPARAM>(dwItemData)));
}
void CComboBox::GetLBText(int nIndex, CString& text) const
{
    int n = static_cast<int>(::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, nIndex, 0));
    // A bad index gives a negative length; the caller then gets an empty string.
    if (n < 0) { text.Empty(); return; }
    char* p = text.GetBuffer(n);
    ::SendMessageA(m_hWnd, CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(p));
    text.ReleaseBuffer();
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) { ::SendMessageA(m_hWnd, UDM_SETRANGE32, nLower, nUpper); }
void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const
{
    ::SendMessageA(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower), reinterpret_cast<LPARAM>(&nUpper));
}
int CSpinButtonCtrl::SetPos32(int nPos) { return static_cast<int>(::SendMessageA(m_hWnd, UDM_SETPOS32, 0, nPos)); }
int CSpinButtonCtrl::GetPos32() const { return static_cast<int>(::SendMessageA(m_hWnd, UDM_GETPOS32, 0, 0)); }

// ---- data exchange

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(nullptr),
      m_bEditLastControl(FALSE)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_bEditLastControl = FALSE;
    return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    PrepareCtrl(nIDC);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return m_hWndLastControl;
}

// Does not return: the throw unwinds DoDataExchange back to UpdateData. When saving, the control
// prepared last gets the focus first, and an edit control has its whole text selected for
// retyping.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // DoDataExchange runs again on each UpdateData; subclassing a second time would make the thunk
    // its own former procedure.
    if (rControl.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) AfxThrowNotSupportedException();
    rControl.SubclassWindow(h);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int n = ::GetWindowTextLengthA(h);
        char* p = value.GetBuffer(n);
        ::GetWindowTextA(h, p, n + 1);
        value.ReleaseBuffer();
    } else {
        ::SetWindowTextA(h, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The whole text: a cut one could hide what follows the number.
        CString text;
        int length = ::GetWindowTextLengthA(h);
        ::GetWindowTextA(h, text.GetBuffer(length), length + 1);
        text.ReleaseBuffer();
        const char* p = text;
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success.
        errno = 0;
        long n = std::strtol(p, &end, 10);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        // Blanks around the number are fine, so " 12 " gives 12, while "12x" stops at the x and is
        // refused. With no digits end stays at p, which catches an empty field. A number such as
        // 99999999999 sets ERANGE. Fail throws, so value is left unchanged.
        if (end == p || !end || *end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX) {
            AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = static_cast<int>(n);
    } else {
        // Holds the longest result, "-2147483648", which takes 12 bytes with its terminator.
        char text[16];
        wsprintfA(text, "%d", value);
        ::SetWindowTextA(h, text);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0));
    else ::SendMessageA(h, BM_SETCHECK, value, 0);
}

// value is the position of the checked button in its group, or -1 for none. With A, B and C
// followed by a control that has WS_GROUP, a check on B gives 1. Each window met in Z order
// counts, so the buttons must directly follow one another. The first button normally has WS_GROUP
// itself and is exempt from the stop test.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    // The group runs from the first button to the next control with WS_GROUP.
    for (HWND b = h; b; b = GetWindow(b, GW_HWNDNEXT), ++index) {
        if (b != h && (GetWindowLongA(b, GWL_STYLE) & WS_GROUP)) break;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessageA(b, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessageA(h, CB_GETCURSEL, 0, 0));
    else ::SendMessageA(h, CB_SETCURSEL, index, 0);
}

// Call it right after the DDX call for the same control, because Fail returns the focus to the
// control prepared last. Both limits are allowed: with 1 and 10, 10 passes and 11 is refused.
// Nothing is checked when filling the controls.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    char text[96];
    wsprintfA(text, "Please enter an integer between %d and %d.", minVal, maxVal);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

int AfxMessageBox(const char* pszText, UINT nType, UINT)
{
    CWinApp* app = AfxGetApp();
    char caption[MAX_PATH] = "";
    if (app && app->m_pszAppName) {
        lstrcpynA(caption, app->m_pszAppName, sizeof caption);
    } else {
        // Without an application name the caption comes from the module's file name:
        // "C:\my.tools\demo.exe" becomes "demo". The dot is looked for after the last separator,
        // so one in a folder name does no harm.
        GetModuleFileNameA(AfxGetInstanceHandle(), caption, sizeof caption);
        char* base = caption;
        for (char* p = caption; *p; ++p) if (*p == '\\' || *p == '/') base = p + 1;
        if (char* dot = strrchr(base, '.')) *dot = '\0';
        // Source and target overlap in the same buffer, which memmove allows.
        memmove(caption, base, strlen(base) + 1);
    }
    // The box is owned by this thread's active window, or by the main window when there is none.
    HWND owner = GetActiveWindow();
    if (!owner && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;
    return MessageBoxA(owner, pszText, caption, nType);
}
