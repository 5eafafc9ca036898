// Settings load, save and summary.
#include "DlgCfg.h"
#include "DudeRIZApp.h"
#include "Limits.h"
#include "OutputFormat.h"
#include "SettingsSchema.h"
#include "SettingsText.h"

namespace {

namespace schema = settings_schema;

const REGSAM kPrivateAccess = 0x2001F;

static_assert(sizeof schema::kProgram / sizeof schema::kProgram[0] == kFormatCount, "one program entry per format");

int PagesPerDocument(int pageMode, int pagesToFile) { return pageMode != 0 ? pagesToFile : 0; }

} // namespace

BOOL CDlgCfg::LoadSettings(CRegExt pluginKey)
{
    if (!m_regPrivate.CreateKey(kPrivateKeyName, pluginKey, kPrivateAccess)) return 0;

    unsigned long number = 0;
    m_regPrivate.GetDWord(number, schema::kFormat.name);
    // Every per-format list and string is indexed by the format: one outside them is the default.
    m_nFormat = number < static_cast<unsigned long>(kFormatCount) ? static_cast<int>(number)
                                                                   : static_cast<int>(schema::kFormat.defaultNumber);

    char text[kSettingsTextBytes] = "";
    m_strSendTo = m_regPrivate.GetString(text, schema::kSendTo.name, sizeof text) ? text : schema::kSendTo.defaultText;

    m_arrSendTo.RemoveAll();
    for (const SettingValue& program : schema::kProgram)
        m_arrSendTo.Add(m_regPrivate.GetString(text, program.name, sizeof text) ? text : program.defaultText);

    if (m_regPrivate.GetString(text, schema::kPrimaryLanguage.name, sizeof text) == 1 && text[0]) {
        LanguageFields language = SplitLanguageSetting(text);
        m_nLanguageNo = language.hasNumber ? language.number : kDefaultLanguageNo;
        m_strLanguage = language.name.c_str();
        theApp.m_nLanguage = language.hasCode ? language.code : kDefaultLanguageCode;
    } else {
        m_nLanguageNo = kDefaultLanguageNo;
        m_strLanguage = kDefaultLanguageName;
        theApp.m_nLanguage = kDefaultLanguageCode;
    }

    m_regPrivate.GetDWord(number, schema::kPageSingleFile.defaultNumber, schema::kPageSingleFile.name);
    // The dialog has a button for each of the two choices only: another one would show neither,
    // OK would store it again, and the conversion would read it as "every N pages".
    m_nPageMode = number == kPageModeOneFile || number == kPageModeEveryN
                      ? static_cast<int>(number)
                      : static_cast<int>(schema::kPageSingleFile.defaultNumber);
    m_regPrivate.GetDWord(number, schema::kPagesToFile.defaultNumber, schema::kPagesToFile.name);
    // The dialog saves only 1 to 99; any other count would let the conversion's page indexes overflow.
    m_nPagesToFile = number >= kMinPagesToFile && number <= kMaxPagesToFile
                         ? static_cast<int>(number)
                         : static_cast<int>(schema::kPagesToFile.defaultNumber);
    theApp.m_nPagesPerDoc = PagesPerDocument(m_nPageMode, m_nPagesToFile);
    m_regPrivate.GetDWord(number, schema::kPdfA.defaultNumber, schema::kPdfA.name);
    m_bPdfA = static_cast<BOOL>(number);
    return 1;
}

void CDlgCfg::SaveSettings()
{
    m_regPrivate.SetDWord(static_cast<unsigned long>(m_nFormat), schema::kFormat.name);
    m_regPrivate.SetString(m_strSendTo, schema::kSendTo.name);
    // The load reads it into a buffer of kSettingsTextBytes: a name too long for that is cut, so that
    // the number and the code always come back.
    Text language =
        FormatLanguageSetting(m_nLanguageNo, m_strLanguage, theApp.m_nLanguage, kSettingsTextBytes - 1);
    m_regPrivate.SetString(language.c_str(), schema::kPrimaryLanguage.name);
    for (int i = 0; i < kFormatCount; ++i) m_regPrivate.SetString(m_arrSendTo.GetAt(i), schema::kProgram[i].name);
    m_regPrivate.SetDWord(static_cast<unsigned long>(m_nPageMode), schema::kPageSingleFile.name);
    m_regPrivate.SetDWord(static_cast<unsigned long>(m_nPagesToFile), schema::kPagesToFile.name);
    theApp.m_nPagesPerDoc = PagesPerDocument(m_nPageMode, m_nPagesToFile);
    m_regPrivate.SetDWord(static_cast<unsigned long>(m_bPdfA), schema::kPdfA.name);
}

void CDlgCfg::UpdateSummary()
{
    const CString& program = m_arrSendTo.GetAt(m_nFormat);
    CString format, summary;
    if (program.IsEmpty()) {
        CString display;
        display.LoadString(kOutputFormats[m_nFormat].displayNameId);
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
