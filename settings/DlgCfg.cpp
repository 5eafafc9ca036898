// The configuration dialog of template 7000: it edits the settings record in place.
#include "DlgCfg.h"
#include "DudeRIZApp.h"
#include "Limits.h"
#include "OutputFormat.h"
#include "SettingsSchema.h"
#include "SettingsText.h"
#include <shlobj.h>
#include <climits>
#include <cstdio>

namespace {

// Runs the settings dialog on an object that outlives each showing, so its fields are both the
// live settings and the variables bound to the controls. Opening it copies the fields into
// m_opened, the handlers then change them directly, OK saves them and Cancel copies them back. The
// program lists hold one entry per format, and m_strSendTo carries the entry of the format
// selected in the box. Those lists must cover the current format before the dialog opens, or
// CheckIndex throws.
const int kLanguageValueBytes = 300;
const REGSAM kPdfaKeyAccess = 0x20019;

// Every per-format list is indexed by a format; one outside the list is the caller's error.
void CheckIndex(const CStringArray& list, int index)
{
    // This also stops -1, which a combo box without a selection yields.
    if (index < 0 || index >= list.GetSize()) AfxThrowInvalidArgException();
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgCfg, CDialog)
    ON_BN_CLICKED(IDC_ASSOCIATION, OnBnClickedAssociation)
    ON_BN_CLICKED(IDC_BROWSE, OnBnClickedBrowse)
    ON_CBN_SELCHANGE(IDC_FORMAT, OnCbnSelchangeFormat)
    ON_CBN_SELCHANGE(IDC_LANGUAGE, OnCbnSelchangeLanguage)
END_MESSAGE_MAP()

CDlgCfg::CDlgCfg(CWnd* pParent)
    : CDialog(IDD_CONFIG, pParent), m_nFormat(0), m_nPagesToFile(1), m_nPageMode(-1), m_bPdfA(FALSE),
      m_nLanguageNo(1), m_descriptor(), m_nFormatSel(-1), m_nLanguageSel(-1), m_opened()
{
    m_strSendTo = "";
}

CDlgCfg::~CDlgCfg()
{
    // FillLanguageList reads this key at every opening, so it is closed with the object and not
    // when a showing ends.
    m_regLanguage.Close();
}

void CDlgCfg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PAGES_SPIN, m_spinPages);
    DDX_Control(pDX, IDC_ASSOCIATION, m_btnAssociation);
    DDX_Control(pDX, IDC_FORMAT, m_cbFormat);
    DDX_Control(pDX, IDC_LANGUAGE, m_cbLanguage);
    DDX_CBIndex(pDX, IDC_LANGUAGE, m_nLanguageSel);
    DDX_CBIndex(pDX, IDC_FORMAT, m_nFormatSel);
    DDX_Text(pDX, IDC_PAGES, m_nPagesToFile);
    // Must follow the page count's DDX_Text directly, since a failed check puts the focus back on
    // the control exchanged last. A failure also ends the exchange: both selections are already
    // read by then, while the program, PDF/A and page mode keep their old values.
    DDV_MinMaxInt(pDX, m_nPagesToFile, kMinPagesToFile, kMaxPagesToFile);
    DDX_Text(pDX, IDC_SENDTO, m_strSendTo);
    DDX_Check(pDX, IDC_PDFA, m_bPdfA);
    DDX_Radio(pDX, IDC_ONE_FILE, m_nPageMode);
}

BOOL CDlgCfg::OnInitDialog()
{
    // Taken before the corrections below, so that Cancel brings back exactly what was there. The
    // language code is included because the language handler writes it straight into theApp.
    OpenedRecord& o = m_opened;
    o.format = m_nFormat;
    o.pagesToFile = m_nPagesToFile;
    o.pageMode = m_nPageMode;
    o.pdfA = m_bPdfA;
    o.languageNo = m_nLanguageNo;
    o.languageCode = theApp.m_nLanguage;
    o.formatSel = m_nFormatSel;
    o.languageSel = m_nLanguageSel;
    o.sendToList.Copy(m_arrSendTo);
    o.sendTo = m_strSendTo;
    o.language = m_strLanguage;

    // The base class runs the first data exchange, which attaches the control members; the spin
    // button, lists and Association button cannot be used before it.
    CDialog::OnInitDialog();
    if (theApp.m_pHost) {
        HICON icon = theApp.m_pHost->GetIcon();
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    m_spinPages.SetRange(kMinPagesToFile, kMaxPagesToFile);
    // A choice outside the two buttons would show neither, and OK would store it again.
    if (m_nPageMode != kPageModeOneFile && m_nPageMode != kPageModeEveryN) m_nPageMode = kPageModeOneFile;
    // The row number later serves as the format number, so rows must stay in the order of
    // kOutputFormats, and a sorting list style would break this.
    for (int i = 0; i < kFormatCount; ++i) {
        CString name;
        name.LoadString(kOutputFormats[i].displayNameId);
        m_cbFormat.AddString(name);
    }

    m_nFormatSel = m_nFormat;
    const int format = m_nFormatSel;
    CheckIndex(m_arrSendTo, format);
    CheckIndex(m_arrAssociated, format);
    // A format without a chosen program takes over the associated one, in the list as well as in
    // the box.
    if (m_arrSendTo.GetAt(format).IsEmpty() && !m_arrAssociated.GetAt(format).IsEmpty()) {
        m_strSendTo = m_arrAssociated.GetAt(format);
        m_arrSendTo.SetAt(format, m_strSendTo);
    }
    m_btnAssociation.EnableWindow(!m_arrAssociated.GetAt(format).IsEmpty());
    // When the program to be shown no longer exists on disk, the box falls back to the list's
    // entry for this format.
    if (GetFileAttributesA(m_strSendTo) == INVALID_FILE_ATTRIBUTES) m_strSendTo = m_arrSendTo.GetAt(format);

    // May clear m_bPdfA, so it has to run before UpdateData carries the switch to its check box.
    ShowPdfaFor(format);
    FillLanguageList();
    UpdateData(FALSE);
    return TRUE;
}

// True when the registry names the library and that file opens for reading; the library itself is
// not loaded.
BOOL CDlgCfg::ProbePdfaLibrary()
{
    char keyPath[kSettingsTextBytes];
    std::snprintf(keyPath, sizeof keyPath, "%s\\%s", "Software\\Corvane Corp", "Common Files");
    CRegExt key;
    if (key.Open(HKEY_LOCAL_MACHINE, keyPath, kPdfaKeyAccess) != 0) return FALSE;
    char library[kSettingsTextBytes] = "";
    if (!key.GetString(library, "BrennixPDFA Library", sizeof library)) return FALSE;
    FILE* file = std::fopen(library, "r");
    if (!file) return FALSE;
    std::fclose(file);
    return TRUE;
}

void CDlgCfg::FillLanguageList()
{
    m_cbLanguage.ResetContent();
    int position = 0;
    // Values are named 1, 2, 3 and so on, and the first gap ends the list: with 1, 2 and 4
    // present, 4 is not read.
    for (int n = 1; n < INT_MAX; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%d", n);
        char text[kLanguageValueBytes] = "";
        if (!m_regLanguage.GetString(text, name, sizeof text)) break;
        LanguageListEntry value = SplitLanguageListValue(text);
        if (value.name.empty()) continue;
        // Inserting by position keeps the engine's order in spite of the list's sort style.
        int index = m_cbLanguage.InsertString(position, value.name.c_str());
        if (index < 0) continue;
        // The row tells nothing about the engine's code for the language, so the code travels with
        // the row as item data.
        m_cbLanguage.SetItemData(index, static_cast<DWORD_PTR>(value.code));
        ++position;
    }
    // m_nLanguageNo counts rows from one: 3 selects row 2, and 0 selects none.
    m_nLanguageSel = m_nLanguageNo > 0 ? m_nLanguageNo - 1 : -1;
    UpdateData(FALSE);
}

void CDlgCfg::OnCbnSelchangeFormat()
{
    // Kept before UpdateData overwrites it; choosing the same format again then leaves the program
    // alone.
    const int previous = m_nFormatSel;
    UpdateData(TRUE);
    if (m_nFormatSel == previous) return;

    const int format = m_nFormatSel;
    CheckIndex(m_arrSendTo, format);
    CheckIndex(m_arrAssociated, format);
    if (!m_arrSendTo.GetAt(format).IsEmpty()) {
        m_strSendTo = m_arrSendTo.GetAt(format);
    } else {
        m_strSendTo = m_arrAssociated.GetAt(format);
        m_arrSendTo.SetAt(format, m_strSendTo);
    }
    m_btnAssociation.EnableWindow(!m_arrAssociated.GetAt(format).IsEmpty());
    ShowPdfaFor(format);
    UpdateData(FALSE);
}

void CDlgCfg::OnCbnSelchangeLanguage()
{
    UpdateData(TRUE);
    // A notification without a selection carries no language; the chosen one stays.
    if (m_nLanguageSel < 0) return;
    // Row 2 becomes language number 3, while the code for the engine comes from the item data. The
    // code reaches theApp at once, before OK.
    m_nLanguageNo = m_nLanguageSel + 1;
    m_cbLanguage.GetWindowText(m_strLanguage);
    theApp.m_nLanguage = static_cast<int>(m_cbLanguage.GetItemData(m_nLanguageSel));
}

void CDlgCfg::OnBnClickedAssociation()
{
    CheckIndex(m_arrAssociated, m_nFormatSel);
    CheckIndex(m_arrSendTo, m_nFormatSel);
    m_strSendTo = m_arrAssociated.GetAt(m_nFormatSel);
    m_arrSendTo.SetAt(m_nFormatSel, m_strSendTo);
    ShowSendTo();
}

void CDlgCfg::OnBnClickedBrowse()
{
    CString filter;
    filter.LoadString(IDS_BROWSE_FILTER);

    CString folder;
    // An empty program starts in Program Files and a bare "reader.exe" in the module's folder.
    // "C:\Tools\reader.exe" gives "C:\Tools", and "C:\reader.exe" gives "C:", which gets its
    // backslash back.
    int slash = m_strSendTo.ReverseFind('\\');
    if (m_strSendTo.IsEmpty()) {
        char programFiles[MAX_PATH + 1] = "";
        if (SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE)) folder = programFiles;
    } else if (slash < 0) {
        folder = m_strModuleDir;
    } else {
        folder = m_strSendTo.Left(slash);
        // "C:" alone would name the drive's current folder, not its root.
        if (folder.GetLength() == 2 && folder[1] == ':') folder += '\\';
    }

    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter, nullptr, 0, TRUE);
    // The structure only points at the string's buffer, so folder must stay alive and unchanged
    // until DoModal returns.
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return;
    CheckIndex(m_arrSendTo, m_nFormatSel);
    m_strSendTo = dialog.GetPathName();
    m_arrSendTo.SetAt(m_nFormatSel, m_strSendTo);
    ShowSendTo();
}

void CDlgCfg::OnOK()
{
    // A rejected page count leaves the dialog open with nothing saved.
    if (!UpdateData(TRUE)) return;
    CheckIndex(m_arrSendTo, m_nFormatSel);
    // Up to here the selection lived in m_nFormatSel alone; the format and its program must be in
    // the record before SaveSettings runs.
    m_nFormat = m_nFormatSel;
    m_arrSendTo.SetAt(m_nFormat, m_strSendTo);
    SaveSettings();
    UpdateSummary();
    CDialog::OnOK();
}

void CDlgCfg::OnCancel()
{
    // Has to mirror the copy made in OnInitDialog: a setting that is added there but not here
    // would survive Cancel.
    const OpenedRecord& o = m_opened;
    m_nFormat = o.format;
    m_nPagesToFile = o.pagesToFile;
    m_nPageMode = o.pageMode;
    m_bPdfA = o.pdfA;
    m_nLanguageNo = o.languageNo;
    theApp.m_nLanguage = o.languageCode;
    m_nFormatSel = o.formatSel;
    m_nLanguageSel = o.languageSel;
    m_arrSendTo.Copy(o.sendToList);
    m_strSendTo = o.sendTo;
    m_strLanguage = o.language;
    CDialog::OnCancel();
}

void CDlgCfg::EnablePdfa(BOOL enable) { ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PDFA), enable); }

// PDF/A goes with the PDF format and the library: anything else clears the switch and disables it.
void CDlgCfg::ShowPdfaFor(int format)
{
    // Changes the member and the enabled state only; the callers show the cleared switch with
    // UpdateData(FALSE). For PDF without the library, the box is enabled here and disabled again
    // below.
    if (format == kFormatPdf) {
        EnablePdfa(TRUE);
    } else {
        m_bPdfA = 0;
        EnablePdfa(FALSE);
    }
    if (!ProbePdfaLibrary()) {
        m_bPdfA = 0;
        EnablePdfa(FALSE);
    }
}

// Association and Browse change only the program: the box shows it, and the other controls keep
// what the user set in them since the dialog opened.
void CDlgCfg::ShowSendTo() { SetDlgItemText(IDC_SENDTO, m_strSendTo); }
