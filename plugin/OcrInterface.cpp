// The export and the table of operations that the host keeps.
#include "ConversionJob.h"
#include "DudeRIZApp.h"
#include "EngineLocation.h"
#include "Limits.h"
#include "OpenCommand.h"
#include "OutputFormat.h"
#include <shellapi.h>

// Gives the host a table of function pointers through which it sets up the plug-in, configures it,
// converts pages and opens the result. Slot 0 has to come first: it stores the host, finds and
// starts the engine and passes on to the settings, all kept in theApp, where the later operations
// read them. Entries that need this module's resources or windows switch to its module state
// first, because the host calls them in its own.
int apiInit(OcrDescriptor** descriptorOut, CRegExt engineRoot, CRegExt pluginKey, HostContext* host)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theApp.m_pHost = host;
    LocateEngine(engineRoot);
    if (!theApp.m_bEngineReady) return 0;

    OcrDescriptor& d = theApp.m_descriptor;
    *descriptorOut = &d;
    d.name = "";
    d.flags |= 7;
    d.option1 = 1;
    d.option2 = 1;
    d.option3 = 0;
    d.option4 = 1;
    d.option6 = 1;
    return theApp.m_dlgCfg.InitSettings(descriptorOut, engineRoot, pluginKey);
}

// Slots 1, 3, 11 and 12.
void apiReserved1()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
}

int apiConfig()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The dialog edits the live settings and saves or restores them itself, so OK and Cancel both
    // end in 1.
    theApp.m_dlgCfg.DoModal();
    return 1;
}

HICON apiGetIcon()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Index 0 asks for the engine file's first icon; the receiver has to destroy the icon it gets.
    return ExtractIconA(AfxGetInstanceHandle(), theApp.m_szEnginePath, 0);
}

// Slots 6 and 13.
int apiReserved6()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return 1;
}

int apiLoadEngine(CRegExt engineRoot)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // A library that is already loaded is kept, but its entries are bound and the engine is
    // started again.
    return LocateEngine(engineRoot);
}

void apiReserved8(CRegExt key)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    key.Close();
}

// Slots 9 and 10.
int apiReserved9()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return 0;
}

namespace {

void ShowNoReaderMessage()
{
    HostContext* host = theApp.m_pHost;
    if (!host || !host->GetMessageService()) return;
    HostMessageService* messages = host->GetMessageService();
    char text[kPathBufferBytes] = "";
    messages->GetMessageText(12, text, sizeof text);
    // Ends the text inside the buffer even when the service fills all 260 bytes.
    text[sizeof text - 1] = '\0';
    CWnd* main = AfxGetMainWnd();
    messages->ShowMessage(main ? main->m_hWnd : nullptr, 12, text, 0, host->GetCaption(), 0x10, host->GetIcon());
}

} // namespace

// Runs in the host's module state, so AfxGetMainWnd finds the host's main window.
int apiOpenResult(CString path, BOOL open)
{
    // A missing file or a cleared open flag counts as done: no program starts and no message
    // appears.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES || !open) return 1;

    const CString& reader = theApp.m_dlgCfg.m_strSendTo;
    const int kParameterBytes = 300;
    char parameter[kParameterBytes];
    // A path whose quoted form does not fit is never launched cut short.
    bool fits = QuotePath(path, parameter, sizeof parameter);
    if (!reader.IsEmpty() && GetFileAttributesA(reader) != INVALID_FILE_ATTRIBUTES && fits) {
        ShellExecuteA(nullptr, "open", reader, parameter, nullptr, SW_SHOWNORMAL);
    } else {
        ShowNoReaderMessage();
    }
    return 1;
}

int apiGetExtension(char* buffer)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CString extension = FormatExtensionNoDot(theApp.m_dlgCfg.m_nFormat);
    // Copies at most kHostExtensionBytes - 1 characters and a closing zero, so the host's buffer
    // needs kHostExtensionBytes bytes.
    lstrcpynA(buffer, extension, kHostExtensionBytes);
    return 1;
}

int apiGetCode() { return 6; }

namespace {

// The cast drops each function's signature, so the compiler cannot notice a slot whose parameters
// differ from what the host passes.
#define SLOT(fn) reinterpret_cast<OcrTableSlot>(&fn)

OcrTableSlot OcrInterfaceTable[kSlotCount] = {
    SLOT(apiInit),         // 0
    SLOT(apiReserved1),    // 1
    SLOT(apiConfig),       // 2
    SLOT(apiReserved1),    // 3
    SLOT(apiOcr),          // 4
    SLOT(apiGetIcon),      // 5
    SLOT(apiReserved6),    // 6
    SLOT(apiLoadEngine),   // 7
    SLOT(apiReserved8),    // 8
    SLOT(apiReserved9),    // 9
    SLOT(apiReserved9),    // 10
    SLOT(apiReserved1),    // 11
    SLOT(apiReserved1),    // 12
    SLOT(apiReserved6),    // 13
    SLOT(apiOpenResult),   // 14
    SLOT(apiGetExtension), // 15
    SLOT(apiGetCode),      // 16
};

#undef SLOT

} // namespace

extern "C" OcrTableSlot* OcrInterfaceEntry() { return OcrInterfaceTable; }
