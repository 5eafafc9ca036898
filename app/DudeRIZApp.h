// The module object: home of every piece of state that lives as long as the plug-in is loaded.
#pragma once
#include "HostContract.h"
#include "DlgCfg.h"
#include "Limits.h"
#include "OcrEngineTable.h"

class CProgressDlg;

class CDudeRIZApp : public CWinApp
{
public:
    CDudeRIZApp();
    ~CDudeRIZApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Loads and binds the adaptor and starts the engine at m_szEnginePath; 1/0.
    int LoadAdaptor();

    CProgressDlg* m_pProgressDlg;
    CDlgCfg m_dlgCfg;
    OcrEngineTable m_engine;
    HostContext* m_pHost;
    OcrDescriptor m_descriptor;
    HMODULE m_hResDll;
    BOOL m_bEngineReady;
    char m_szEnginePath[kPathBufferBytes];
    int m_nPagesPerDoc;
    int m_nEngineIndex;
    int m_nLanguage;

    DECLARE_MESSAGE_MAP()
};

extern CDudeRIZApp theApp;
