// Linked into every DLL built on the framework: the DLL's own module state and its entry point,
// which starts and ends the DLL's application object in that state.
#include "FwkApp.h"

namespace {
AFX_MODULE_STATE g_moduleState(TRUE);
}

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &g_moduleState; }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        // Global objects, the application among them, are constructed before this runs.
        g_moduleState.m_hCurrentInstanceHandle = hInstance;
        g_moduleState.m_hCurrentResourceHandle = hInstance;
        g_moduleState.m_pCurrentWinApp = AfxTakeConstructedApp();
        CWinApp* app = g_moduleState.m_pCurrentWinApp;
        if (!app) return TRUE;
        AFX_MANAGE_STATE(&g_moduleState);
        app->m_hInstance = hInstance;
        try {
            if (!app->InitInstance()) {
                app->ExitInstance();
                return FALSE;
            }
        } catch (...) {
            return FALSE;
        }
    } else if (dwReason == DLL_PROCESS_DETACH) {
        CWinApp* app = g_moduleState.m_pCurrentWinApp;
        if (!app) return TRUE;
        AFX_MANAGE_STATE(&g_moduleState);
        try {
            app->ExitInstance();
        } catch (...) {
        }
    }
    return TRUE;
}
