/*
 * Makes DudeRiz11Res.dll the source of MFC's resources from InitInstance until ExitInstance when
 * it loads from the module's own folder; otherwise the resource handle stays as it was and
 * start-up continues.
 */
#include "DudeRIZApp.h"
#include <cstring>

CDudeRIZApp theApp;

BEGIN_MESSAGE_MAP(CDudeRIZApp, CWinApp)
END_MESSAGE_MAP()

CDudeRIZApp::CDudeRIZApp()
    : CWinApp(nullptr), m_pProgressDlg(nullptr), m_dlgCfg(nullptr), m_engine(), m_pHost(nullptr),
      m_descriptor(), m_hResDll(nullptr), m_bEngineReady(FALSE), m_szEnginePath(), m_nPagesPerDoc(1),
      m_nEngineIndex(0), m_nLanguage(0)
{
    std::memset(&m_engine, 0, sizeof m_engine);
}

CDudeRIZApp::~CDudeRIZApp() {}

BOOL CDudeRIZApp::InitInstance()
{
    char path[kPathBufferBytes] = "";
    DWORD n = GetModuleFileNameA(m_hInstance, path, sizeof path);
    // A module path that filled the buffer may be cut: no resource module rather than a wrong one.
    m_hResDll = nullptr;
    if (n > 0 && n < sizeof path) {
        char* slash = std::strrchr(path, '\\');
        const char kResName[] = "DudeRiz11Res.dll";
        size_t dir = slash ? static_cast<size_t>(slash - path + 1) : 0;
        // sizeof kResName counts the terminating NUL, so this check leaves room for it and the
        // copy also ends the string.
        if (dir + sizeof kResName <= sizeof path) {
            std::memcpy(path + dir, kResName, sizeof kResName);
            m_hResDll = LoadLibraryA(path);
        }
    }
    if (m_hResDll) AfxSetResourceHandle(m_hResDll);
    return CWinApp::InitInstance();
}

int CDudeRIZApp::ExitInstance()
{
    if (m_hResDll) {
        // The handle goes back to the module before the library is unloaded; otherwise later
        // resource lookups would use a freed module.
        AfxSetResourceHandle(m_hInstance);
        FreeLibrary(m_hResDll);
        m_hResDll = nullptr;
    }
    return CWinApp::ExitInstance();
}
