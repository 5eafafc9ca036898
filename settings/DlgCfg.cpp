#include "DlgCfg.h"

CDlgCfg::CDlgCfg(CWnd* pParent)
    : CDialog(IDD_CONFIG, pParent), m_nFormat(0), m_nPagesToFile(1), m_nPageMode(-1), m_bPdfA(FALSE),
      m_nLanguageNo(1), m_descriptor(), m_nFormatSel(-1), m_nLanguageSel(-1)
{
    m_strSendTo = "";
}

CDlgCfg::~CDlgCfg()
{
    m_regLanguage.Close();
}
