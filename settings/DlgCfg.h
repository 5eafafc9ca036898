// The settings record, the environment found at initialise, and the configuration dialog.
#pragma once
#include "HostContract.h"
#include "resource.h"

class CDlgCfg : public CDialog
{
public:
    explicit CDlgCfg(CWnd* pParent = nullptr);
    ~CDlgCfg() override;

    // Settings record
    BOOL LoadSettings(CRegExt pluginKey);
    void SaveSettings();
    void UpdateSummary();
    // Environment discovery at initialise
    BOOL InitSettings(OcrDescriptor** descriptorOut, CRegExt engineRoot, CRegExt pluginKey);

    int m_nFormat;
    CStringArray m_arrSendTo;
    CString m_strSendTo;
    CString m_strLanguage;
    int m_nPagesToFile;
    int m_nPageMode;
    BOOL m_bPdfA;
    CRegExt m_regPrivate;
    int m_nLanguageNo;

    OcrDescriptor m_descriptor;
    CRegExt m_regLanguage;
    CString m_strModuleDir;
    CStringArray m_arrAssociated;

    int m_nFormatSel;
    int m_nLanguageSel;
};
