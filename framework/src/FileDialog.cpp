#include "FwkFileDialog.h"
#include "FwkCollections.h"
#include "FwkConvert.h"
#include "FwkException.h"
#include <cderr.h>
#include <shobjidl.h>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The common item dialog's class and interfaces, named here so that no GUID library is linked in.
const GUID kFileOpenDialogClass = { 0xdc1c5a9c, 0xe88a, 0x4dde, { 0xa5, 0xa1, 0x60, 0xf8, 0x2a, 0x20, 0xae, 0xf7 } };
const IID kFileOpenDialogInterface = { 0xd57c7288, 0xd4ad, 0x4768, { 0xbe, 0x02, 0x9d, 0x96, 0x95, 0x32, 0xd9, 0x60 } };
const IID kShellItemInterface = { 0x43826d1e, 0xe718, 0x42ee, { 0xbc, 0x55, 0xa1, 0xe2, 0x61, 0xc3, 0x7b, 0xfe } };

// Windows XP's shell has neither the item dialog nor this function: looked up when needed, so that
// the module loads there and the classic dialog serves.
typedef HRESULT(WINAPI* PFN_SHCreateItemFromParsingName)(PCWSTR, IBindCtx*, REFIID, void**);
HRESULT CreateItemFromParsingName(PCWSTR path, REFIID iid, void** item)
{
    *item = nullptr;
    // The item it makes lives in the shell's code, so the shell stays loaded once it is.
    HMODULE shell = GetModuleHandleA("shell32.dll");
    if (!shell) shell = LoadLibraryA("shell32.dll");
    auto create = shell ? reinterpret_cast<PFN_SHCreateItemFromParsingName>(
                              reinterpret_cast<void*>(GetProcAddress(shell, "SHCreateItemFromParsingName")))
                        : nullptr;
    return create ? create(path, nullptr, iid, item) : E_NOTIMPL;
}

// The filter's "description|patterns" pairs, one after the other in texts; a description without
// patterns ends the list.
void FilterTexts(const char* filter, CStringArray& texts)
{
    CStringArray pieces;
    CString piece;
    for (const char* p = filter; p && *p; ++p) {
        if (*p == '|') {
            pieces.Add(piece);
            piece.Empty();
        } else {
            piece += *p;
        }
    }
    pieces.Add(piece);
    for (INT_PTR i = 0; i + 1 < pieces.GetSize() && !pieces[i].IsEmpty(); i += 2) {
        texts.Add(pieces[i]);
        texts.Add(pieces[i + 1]);
    }
}

// UTF-16 copies that live as long as this object.
class WideTexts
{
public:
    WideTexts() {}
    ~WideTexts()
    {
        for (size_t i = 0; i < m_count; ++i) free(m_texts[i]);
        free(m_texts);
    }
    WideTexts(const WideTexts&) = delete;
    WideTexts& operator=(const WideTexts&) = delete;
    const wchar_t* Add(const char* text)
    {
        CA2W wide(text, CP_ACP);
        size_t bytes = (wcslen(wide) + 1) * sizeof(wchar_t);
        if (m_count == m_capacity) {
            size_t capacity = m_capacity ? m_capacity * 2 : 8;
            wchar_t** texts = static_cast<wchar_t**>(realloc(m_texts, capacity * sizeof(wchar_t*)));
            if (!texts) AfxThrowMemoryException();
            m_texts = texts;
            m_capacity = capacity;
        }
        wchar_t* copy = static_cast<wchar_t*>(malloc(bytes));
        if (!copy) AfxThrowMemoryException();
        std::memcpy(copy, static_cast<const wchar_t*>(wide), bytes);
        m_texts[m_count++] = copy;
        return copy;
    }
private:
    wchar_t** m_texts = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

// Releases a COM interface at the end of the scope.
template <class T> struct ComRef
{
    ~ComRef() { if (p) p->Release(); }
    T* p = nullptr;
};

// CoInitializeEx for the dialog's life, undone only when it was this call that did it.
struct ComApartment
{
    ComApartment() : ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() { if (ok) CoUninitialize(); }
    bool ok;
};

BOOL CALLBACK TakeEnabledTopLevel(HWND window, LPARAM found)
{
    if (!IsWindowVisible(window) || !IsWindowEnabled(window) || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName, DWORD dwFlags,
                         const char* lpszFilter, CWnd* pParentWnd, DWORD, BOOL bVistaStyle)
    : CDialog(0, pParentWnd), m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_bVistaStyle(bVistaStyle),
      m_strFilter(lpszFilter ? lpszFilter : ""), m_strDefExt(lpszDefExt ? lpszDefExt : ""), m_szFileName()
{
    if (lpszFileName) lstrcpynA(m_szFileName, lpszFileName, sizeof m_szFileName);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrDefExt = lpszDefExt ? m_strDefExt.GetString() : nullptr;
    m_ofn.nFilterIndex = 1;
}

CFileDialog::~CFileDialog() {}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : ""); }

INT_PTR CFileDialog::DoModal()
{
    if (!m_bOpenFileDialog) AfxThrowNotSupportedException();
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : GetActiveWindow();
    // A thread that is not in the foreground has no active window; the window it works in is then
    // its enabled top-level one (a modal dialog disables the windows below it).
    if (!owner) EnumThreadWindows(GetCurrentThreadId(), TakeEnabledTopLevel, reinterpret_cast<LPARAM>(&owner));
    if (!owner && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;
    m_ofn.hwndOwner = owner;
    if (m_bVistaStyle) {
        bool shown = false;
        INT_PTR r = ShowItemDialog(owner, shown);
        if (shown) return r;
    }
    return ShowClassicDialog(owner);
}

// The common item dialog; shown stays false when the system cannot make one.
INT_PTR CFileDialog::ShowItemDialog(HWND owner, bool& shown)
{
    ComApartment apartment;
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(kFileOpenDialogClass, nullptr, CLSCTX_INPROC_SERVER, kFileOpenDialogInterface,
                                reinterpret_cast<void**>(&dialog.p))))
        return IDCANCEL;

    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    // The existence checks follow the caller's flags, as in the classic dialog.
    options &= ~(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
    if (m_ofn.Flags & OFN_FILEMUSTEXIST) options |= FOS_FILEMUSTEXIST;
    if (m_ofn.Flags & OFN_PATHMUSTEXIST) options |= FOS_PATHMUSTEXIST;
    dialog.p->SetOptions(options | FOS_FORCEFILESYSTEM);

    CStringArray filter;
    FilterTexts(m_strFilter, filter);
    WideTexts wide;
    const INT_PTR specCount = filter.GetSize() / 2;
    if (specCount > 0) {
        // Freed on every way out: code of the MSVC-ABI build never rethrows.
        struct Specs
        {
            ~Specs() { free(p); }
            COMDLG_FILTERSPEC* p;
        } specs = { static_cast<COMDLG_FILTERSPEC*>(calloc(static_cast<size_t>(specCount), sizeof(COMDLG_FILTERSPEC))) };
        if (!specs.p) AfxThrowMemoryException();
        for (INT_PTR i = 0; i < specCount; ++i) {
            specs.p[i].pszName = wide.Add(filter[2 * i]);
            specs.p[i].pszSpec = wide.Add(filter[2 * i + 1]);
        }
        dialog.p->SetFileTypes(static_cast<UINT>(specCount), specs.p);
        dialog.p->SetFileTypeIndex(m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1);
    }
    if (m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt) dialog.p->SetDefaultExtension(wide.Add(m_ofn.lpstrDefExt));
    if (m_szFileName[0]) dialog.p->SetFileName(wide.Add(m_szFileName));
    if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) {
        ComRef<IShellItem> folder;
        if (SUCCEEDED(CreateItemFromParsingName(wide.Add(m_ofn.lpstrInitialDir), kShellItemInterface,
                                                  reinterpret_cast<void**>(&folder.p))))
            dialog.p->SetFolder(folder.p);
    }

    shown = true;
    if (FAILED(dialog.p->Show(owner))) return IDCANCEL;
    ComRef<IShellItem> result;
    if (FAILED(dialog.p->GetResult(&result.p))) return IDCANCEL;
    wchar_t* path = nullptr;
    if (FAILED(result.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) return IDCANCEL;
    char ansi[MAX_PATH] = "";
    int n = WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, nullptr, nullptr);
    CoTaskMemFree(path);
    // A path longer than the caller's buffer is refused, as the classic dialog refuses it.
    if (n == 0 || static_cast<DWORD>(n) > m_ofn.nMaxFile) return IDCANCEL;
    std::memcpy(m_ofn.lpstrFile, ansi, static_cast<size_t>(n));
    if (m_ofn.nFilterIndex) {
        UINT index = 0;
        if (SUCCEEDED(dialog.p->GetFileTypeIndex(&index))) m_ofn.nFilterIndex = index;
    }
    return IDOK;
}

INT_PTR CFileDialog::ShowClassicDialog(HWND owner)
{
    // The "|" form turned into the dialog's list of NUL-terminated texts, ended by an empty one.
    CStringArray texts;
    FilterTexts(m_strFilter, texts);
    int bytes = 2;
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) bytes += texts[i].GetLength() + 1;
    CString filter;
    char* out = filter.GetBuffer(bytes);
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
        std::memcpy(out, texts[i].GetString(), static_cast<size_t>(texts[i].GetLength()) + 1);
        out += texts[i].GetLength() + 1;
    }
    out[0] = out[1] = '\0';
    OPENFILENAMEA ofn = m_ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = texts.GetSize() > 0 ? filter.GetString() : nullptr;
    ofn.Flags |= OFN_EXPLORER;
    BOOL ok = GetOpenFileNameA(&ofn);
    // A buffer too small for the chosen path receives the size it needed, which is no path.
    if (!ok && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL && ofn.nMaxFile > 0) ofn.lpstrFile[0] = '\0';
    m_ofn.nFilterIndex = ofn.nFilterIndex;
    m_ofn.nFileOffset = ofn.nFileOffset;
    m_ofn.nFileExtension = ofn.nFileExtension;
    return ok ? IDOK : IDCANCEL;
}
