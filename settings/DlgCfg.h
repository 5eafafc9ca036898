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

    // Dialog
    CSpinButtonCtrl m_spinPages;
    CButton m_btnAssociation;
    CComboBox m_cbFormat;
    CComboBox m_cbLanguage;
    int m_nFormatSel;
    int m_nLanguageSel;

    BOOL OnInitDialog() override;
    // Fills the language list from m_regLanguage and selects the current language.
    void FillLanguageList();
    // Whether the PDF/A library file named below HKEY_LOCAL_MACHINE can be opened.
    BOOL ProbePdfaLibrary();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnCbnSelchangeFormat();
    void OnCbnSelchangeLanguage();
    void OnBnClickedAssociation();
    void OnBnClickedBrowse();

    DECLARE_MESSAGE_MAP()

private:
    void EnablePdfa(BOOL enable);
    void ShowPdfaFor(int format);
    void ShowSendTo();

    // What the dialog may change, as it was when the dialog opened; Cancel puts it back.
    struct OpenedRecord
    {
        int format, pagesToFile, pageMode, pdfA, languageNo, languageCode, formatSel, languageSel;
        CStringArray sendToList;
        CString sendTo, language;
    };
    OpenedRecord m_opened;
};
