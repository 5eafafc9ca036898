// Settings load, save and summary.
#include "DlgCfg.h"
#include "DudeRIZApp.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const REGSAM kPrivateAccess = 0x2001F;
const char kDefaultLanguage[] = "Simplified Chinese";
const int kDefaultLanguageNo = 1;
const int kMaxPagesToFile = 99;

// Value name of the program entry of format i: the index in decimal.
void EntryName(int i, char (&name)[16]) { std::snprintf(name, sizeof name, "%d", i); }

// A decimal number at the start of text (leading blanks skipped, digits up to the first other
// character); false when there are no digits or the number does not fit an int.
bool ParseDecimal(const char* text, int& value)
{
    while (*text == ' ') ++text;
    const char* digits = text + (*text == '-' || *text == '+');
    if (*digits < '0' || *digits > '9') return false;
    errno = 0;
    long long n = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

// The next field of text at *pos: runs of commas count as one separator, leading commas are
// skipped. Null when no field is left; the field is NUL-terminated in place.
char* NextField(char*& pos)
{
    while (*pos == ',') ++pos;
    if (!*pos) return nullptr;
    char* field = pos;
    while (*pos && *pos != ',') ++pos;
    if (*pos) *pos++ = '\0';
    return field;
}

} // namespace

BOOL CDlgCfg::LoadSettings(CRegExt pluginKey)
{
    if (!m_regPrivate.CreateKey("Private", pluginKey, kPrivateAccess)) return 0;

    unsigned long number = 0;
    m_regPrivate.GetDWord(number, "Format");
    // Every per-format list and string is indexed by the format: one outside them is the default.
    m_nFormat = number < static_cast<unsigned long>(kFormatCount) ? static_cast<int>(number) : 0;

    char text[kSettingsTextBytes] = "";
    m_strSendTo = m_regPrivate.GetString(text, "Send to", sizeof text) ? text : "";

    m_arrSendTo.RemoveAll();
    for (int i = 0; i < kFormatCount; ++i) {
        char name[16];
        EntryName(i, name);
        m_arrSendTo.Add(m_regPrivate.GetString(text, name, sizeof text) ? text : "");
    }

    if (m_regPrivate.GetString(text, "Primary Language", sizeof text) == 1 && text[0]) {
        char* pos = text;
        char* languageNo = NextField(pos);
        char* language = NextField(pos);
        char* code = NextField(pos);
        if (!languageNo || !ParseDecimal(languageNo, m_nLanguageNo)) m_nLanguageNo = kDefaultLanguageNo;
        m_strLanguage = language ? language : "";
        if (!code || !ParseDecimal(code, theApp.m_nLanguage)) theApp.m_nLanguage = 0;
    } else {
        m_nLanguageNo = kDefaultLanguageNo;
        m_strLanguage = kDefaultLanguage;
        theApp.m_nLanguage = 0;
    }

    m_regPrivate.GetDWord(number, 0, "Page Single File");
    m_nPageMode = static_cast<int>(number);
    m_regPrivate.GetDWord(number, 1, "PagesToFile");
    // The dialog saves only 1 to 99; any other count would let the conversion's page indexes overflow.
    m_nPagesToFile = number >= 1 && number <= kMaxPagesToFile ? static_cast<int>(number) : 1;
    theApp.m_nPagesPerDoc = m_nPageMode != 0 ? m_nPagesToFile : 0;
    m_regPrivate.GetDWord(number, 1, "PDFA");
    m_bPdfA = static_cast<BOOL>(number);
    return 1;
}

void CDlgCfg::SaveSettings()
{
    m_regPrivate.SetDWord(static_cast<unsigned long>(m_nFormat), "Format");
    m_regPrivate.SetString(m_strSendTo, "Send to");
    CString language;
    language.Format("%d,%s,%d", m_nLanguageNo, m_strLanguage.GetString(), theApp.m_nLanguage);
    m_regPrivate.SetString(language, "Primary Language");
    for (int i = 0; i < kFormatCount; ++i) {
        char name[16];
        EntryName(i, name);
        m_regPrivate.SetString(m_arrSendTo.GetAt(i), name);
    }
    m_regPrivate.SetDWord(static_cast<unsigned long>(m_nPageMode), "Page Single File");
    m_regPrivate.SetDWord(static_cast<unsigned long>(m_nPagesToFile), "PagesToFile");
    theApp.m_nPagesPerDoc = m_nPageMode != 0 ? m_nPagesToFile : 0;
    m_regPrivate.SetDWord(static_cast<unsigned long>(m_bPdfA), "PDFA");
}

void CDlgCfg::UpdateSummary()
{
    const CString& program = m_arrSendTo.GetAt(m_nFormat);
    CString format, summary;
    if (program.IsEmpty()) {
        CString display;
        display.LoadString(IDS_FORMAT_TXT + m_nFormat);
        int paren = display.Find('(');
        format.LoadString(IDS_FILE_FORMAT);
        summary.Format(format, paren >= 0 ? display.Left(paren).GetString() : "");
    } else {
        m_strSendTo = program;
        format.LoadString(IDS_EXPORT_TO);
        summary.Format(format, m_strSendTo.GetString());
    }
    m_descriptor.name = summary;
}
