// Command targets with message maps, the module state and the application object.
#pragma once
#include "FwkObject.h"

class CCmdTarget;
class CWinApp;
class CWnd;

typedef void (CCmdTarget::*AFX_PMSG)();

enum AfxSig : UINT_PTR
{
    AfxSig_end = 0,
    AfxSigCmd_v = 1, // void Handler()  for WM_COMMAND with a notification code
};

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT_PTR nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                           \
protected:                                              \
    static const AFX_MSGMAP* GetThisMessageMap();       \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
    const AFX_MSGMAP* theClass::GetMessageMap() const                           \
    { return GetThisMessageMap(); }                                             \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                             \
    {                                                                           \
        typedef theClass ThisClass;                                             \
        typedef baseClass TheBaseClass;                                         \
        (void)sizeof(ThisClass);                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                       \
            { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0 } };                          \
        static const AFX_MSGMAP messageMap =                                    \
            { &TheBaseClass::GetThisMessageMap, &_messageEntries[0] };          \
        return &messageMap;                                                     \
    }

#define ON_CONTROL(code, id, memberFxn) \
    { WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxSigCmd_v, static_cast<AFX_PMSG>(&ThisClass::memberFxn) },
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)

class FWK_API CCmdTarget : public CObject
{
public:
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // Runs the handler that the map chain has for (message, code, id); FALSE when none.
    BOOL DispatchCommand(UINT nMessage, UINT nCode, UINT nID);
protected:
    static const AFX_MSGMAP* GetThisMessageMap();
};

// Per-module framework state: which instance and resources are current, which application.
struct FWK_API AFX_MODULE_STATE
{
    explicit AFX_MODULE_STATE(BOOL bDLL);
    ~AFX_MODULE_STATE();
    AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
    AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
    CWinApp* m_pCurrentWinApp;
    BOOL m_bDLL;
};

// The current thread's module state; the application's (the EXE's) when none was made current.
FWK_API AFX_MODULE_STATE* AfxGetModuleState();
FWK_API AFX_MODULE_STATE* AfxGetAppModuleState();
// The calling module's own state: each DLL built on the framework links its own definition.
AFX_MODULE_STATE* AfxGetStaticModuleState();

// Makes a module state current for the guard's scope, exceptions included.
class FWK_API AFX_MAINTAIN_STATE2
{
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;
private:
    AFX_MODULE_STATE* m_pPrevState;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

FWK_API HINSTANCE AfxGetInstanceHandle();
FWK_API HINSTANCE AfxGetResourceHandle();
FWK_API void AfxSetResourceHandle(HINSTANCE hInstResource);
FWK_API CWinApp* AfxGetApp();
FWK_API CWnd* AfxGetMainWnd();

class FWK_API CWinApp : public CCmdTarget
{
public:
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Message loop until WM_QUIT; returns ExitInstance's result.
    virtual int Run();

    const char* m_pszAppName;
    HINSTANCE m_hInstance;
    CWnd* m_pMainWnd;
};

// Hands the most recently constructed application object to the module that owns it
// (a DLL's entry point, or AfxWinInit for the program) and forgets it.
FWK_API CWinApp* AfxTakeConstructedApp();
// Program start: binds the program's application object to the application module state.
FWK_API BOOL AfxWinInit(HINSTANCE hInstance);
