/*
 * Routes commands through chained message maps and tracks which module's instance handle, resource
 * handle and application object are current. Each thread's module state pointer sits in a TLS
 * slot; a thread whose slot is null uses the process-wide state instead. AFX_MAINTAIN_STATE2 swaps
 * the slot for the length of a scope. A CWinApp registers itself when constructed, and AfxWinInit
 * claims it for the process-wide state, so it has to be constructed before that call.
 */
#include "FwkApp.h"
#include "FwkWnd.h"

namespace {

DWORD g_tlsModuleState = TLS_OUT_OF_INDEXES;
AFX_MODULE_STATE g_appModuleState(FALSE);
// Set by the CWinApp constructor, taken by the owning module's start-up code.
CWinApp* g_pConstructedApp = nullptr;

DWORD ModuleStateSlot()
{
    // The loader lock serialises DLL attach, where the first call happens.
    if (g_tlsModuleState == TLS_OUT_OF_INDEXES) g_tlsModuleState = TlsAlloc();
    return g_tlsModuleState;
}

} // namespace

// ---- message maps

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = { { 0, 0, 0, 0, AfxSig_end, nullptr } };
    static const AFX_MSGMAP map = { nullptr, entries };
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::DispatchCommand(UINT nMessage, UINT nCode, UINT nID)
{
    // The most derived map is searched first, so its entry wins over a base class's entry for the
    // same command. The root map's null pfnGetBaseMap ends the walk.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            // The ID range is inclusive: an entry with nID 100 and nLastID 105 takes 105 but not
            // 106.
            if (e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) {
                (this->*(e->pfn))();
                return TRUE;
            }
        }
    }
    return FALSE;
}

// ---- module state

AFX_MODULE_STATE::AFX_MODULE_STATE(BOOL bDLL)
    : m_hCurrentInstanceHandle(nullptr), m_hCurrentResourceHandle(nullptr),
      m_pCurrentWinApp(nullptr), m_bDLL(bDLL)
{
}

AFX_MODULE_STATE::~AFX_MODULE_STATE() {}

AFX_MODULE_STATE* AfxGetAppModuleState()
{
    // Filled on first use, so the handles are valid even before AfxWinInit has run.
    if (!g_appModuleState.m_hCurrentInstanceHandle) {
        g_appModuleState.m_hCurrentInstanceHandle = GetModuleHandleA(nullptr);
        g_appModuleState.m_hCurrentResourceHandle = g_appModuleState.m_hCurrentInstanceHandle;
    }
    return &g_appModuleState;
}

AFX_MODULE_STATE* AfxGetModuleState()
{
    auto* p = static_cast<AFX_MODULE_STATE*>(TlsGetValue(ModuleStateSlot()));
    return p ? p : AfxGetAppModuleState();
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState)
{
    DWORD slot = ModuleStateSlot();
    // The previous pointer may be null; putting null back in the destructor returns the thread to
    // the process-wide state.
    m_pPrevState = static_cast<AFX_MODULE_STATE*>(TlsGetValue(slot));
    TlsSetValue(slot, pNewState);
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { TlsSetValue(ModuleStateSlot(), m_pPrevState); }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE hInstResource) { AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource; }
CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

// ---- application

CWinApp::CWinApp(const char* pszAppName)
    : m_pszAppName(pszAppName), m_hInstance(nullptr), m_pMainWnd(nullptr)
{
    g_pConstructedApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pConstructedApp == this) g_pConstructedApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run()
{
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop for
    // both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return ExitInstance();
}

CWinApp* AfxTakeConstructedApp()
{
    CWinApp* app = g_pConstructedApp;
    g_pConstructedApp = nullptr;
    return app;
}

BOOL AfxWinInit(HINSTANCE hInstance)
{
    AFX_MODULE_STATE* state = AfxGetAppModuleState();
    state->m_hCurrentInstanceHandle = hInstance;
    state->m_hCurrentResourceHandle = hInstance;
    // An application object already in the state is kept, and the pending one then stays
    // unclaimed.
    if (!state->m_pCurrentWinApp) state->m_pCurrentWinApp = AfxTakeConstructedApp();
    if (state->m_pCurrentWinApp) state->m_pCurrentWinApp->m_hInstance = hInstance;
    return TRUE;
}
