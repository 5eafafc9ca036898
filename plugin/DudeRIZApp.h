// The module object: home of every piece of state that lives as long as the plug-in is loaded.
#pragma once
#include "HostContract.h"
#include "../settings/DlgCfg.h"
#include "../ocr/OcrEngineTable.h"

class CProgressDlg;

const int kPathBufferBytes = 260;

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

// Engine location over the numbered keys below engineRoot; returns m_bEngineReady.
int LocateEngine(CRegExt engineRoot);
