#include "FwkFileDialog.h"
#include "FwkConvert.h"
#include "FwkException.h"
#include <cderr.h>
#include <shobjidl.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The filter's "description|patterns" pairs; a description without patterns ends the list.
std::vector<std::pair<std::string, std::string>> FilterPairs(const char* filter)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* p = filter; p && *p; ++p) {
        if (*p == '|') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    pieces.push_back(piece);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < pieces.size() && !pieces[i].empty(); i += 2)
        pairs.emplace_back(pieces[i], pieces[i + 1]);
    return pairs;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(static_cast<const wchar_t*>(CA2W(text.c_str(), CP_ACP)));
}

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
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog.p))))
        return IDCANCEL;

    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    // The existence checks follow the caller's flags, as in the classic dialog.
    options &= ~(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
    if (m_ofn.Flags & OFN_FILEMUSTEXIST) options |= FOS_FILEMUSTEXIST;
    if (m_ofn.Flags & OFN_PATHMUSTEXIST) options |= FOS_PATHMUSTEXIST;
    dialog.p->SetOptions(options | FOS_FORCEFILESYSTEM);

    std::vector<std::pair<std::string, std::string>> pairs = FilterPairs(m_strFilter);
    std::vector<std::wstring> texts;
    for (const auto& pair : pairs) {
        texts.push_back(Wide(pair.first));
        texts.push_back(Wide(pair.second));
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (size_t i = 0; i + 1 < texts.size(); i += 2) specs.push_back({ texts[i].c_str(), texts[i + 1].c_str() });
    if (!specs.empty()) {
        dialog.p->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
        dialog.p->SetFileTypeIndex(m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1);
    }
    if (m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt) dialog.p->SetDefaultExtension(Wide(m_ofn.lpstrDefExt).c_str());
    if (m_szFileName[0]) dialog.p->SetFileName(Wide(m_szFileName).c_str());
    if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) {
        ComRef<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(Wide(m_ofn.lpstrInitialDir).c_str(), nullptr, IID_IShellItem,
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
    std::vector<char> filter;
    for (const auto& pair : FilterPairs(m_strFilter)) {
        filter.insert(filter.end(), pair.first.begin(), pair.first.end());
        filter.push_back('\0');
        filter.insert(filter.end(), pair.second.begin(), pair.second.end());
        filter.push_back('\0');
    }
    filter.push_back('\0');
    filter.push_back('\0');
    OPENFILENAMEA ofn = m_ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.size() > 2 ? filter.data() : nullptr;
    ofn.Flags |= OFN_EXPLORER;
    BOOL ok = GetOpenFileNameA(&ofn);
    // A buffer too small for the chosen path receives the size it needed, which is no path.
    if (!ok && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL && ofn.nMaxFile > 0) ofn.lpstrFile[0] = '\0';
    m_ofn.nFilterIndex = ofn.nFilterIndex;
    m_ofn.nFileOffset = ofn.nFileOffset;
    m_ofn.nFileExtension = ofn.nFileExtension;
    return ok ? IDOK : IDCANCEL;
}
