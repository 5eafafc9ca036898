// What the plug-in and its host share: the table of operations, the descriptor record the host
// reads in place, and the host's context object. Included by the plug-in and by every host.
#pragma once
#include "Framework.h"
#include "TavoCommonLib.h"
#include <cstddef>

// The record apiInit hands to the host; its layout is fixed (60 bytes).
struct OcrDescriptor
{
    CDWordArray resolutions;
    CString name;
    DWORD flags;
    int option1;
    int option2;
    int option3;
    int option4;
    int option5;
    int option6;
    int pagesPerDocument; // 0: all pages in one document
    int pdfA;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(OcrDescriptor) == 60, "OcrDescriptor is 60 bytes");
static_assert(offsetof(OcrDescriptor, resolutions) == 0, "resolutions at 0");
static_assert(offsetof(OcrDescriptor, name) == 20, "name at 20");
static_assert(offsetof(OcrDescriptor, flags) == 24, "flags at 24");
static_assert(offsetof(OcrDescriptor, option1) == 28, "option1 at 28");
static_assert(offsetof(OcrDescriptor, option2) == 32, "option2 at 32");
static_assert(offsetof(OcrDescriptor, option3) == 36, "option3 at 36");
static_assert(offsetof(OcrDescriptor, option4) == 40, "option4 at 40");
static_assert(offsetof(OcrDescriptor, option5) == 44, "option5 at 44");
static_assert(offsetof(OcrDescriptor, option6) == 48, "option6 at 48");
static_assert(offsetof(OcrDescriptor, pagesPerDocument) == 52, "pagesPerDocument at 52");
static_assert(offsetof(OcrDescriptor, pdfA) == 56, "pdfA at 56");
#pragma GCC diagnostic pop

// The host's message operations; the plug-in calls the first two.
class HostMessageService
{
public:
    virtual void GetMessageText(int id, char* buffer, int bufferSize) = 0;
    virtual void ShowMessage(HWND owner, int id, const char* text, int reserved, const char* caption,
                             UINT style, HICON icon) = 0;
protected:
    ~HostMessageService() = default;
};

// The host's context object, kept by the plug-in from apiInit on.
class HostContext
{
public:
    virtual const CString& GetCaption() const = 0;
    virtual HICON GetIcon() const = 0;
    virtual HostMessageService* GetMessageService() const = 0;
protected:
    ~HostContext() = default;
};

// Slot order of the table that OcrInterfaceEntry returns.
enum OcrSlot
{
    kSlotInit = 0,
    kSlotReserved1 = 1,
    kSlotConfig = 2,
    kSlotReserved3 = 3,
    kSlotOcr = 4,
    kSlotGetIcon = 5,
    kSlotReserved6 = 6,
    kSlotLoadEngine = 7,
    kSlotReserved8 = 8,
    kSlotReserved9 = 9,
    kSlotReserved10 = 10,
    kSlotReserved11 = 11,
    kSlotReserved12 = 12,
    kSlotReserved13 = 13,
    kSlotOpenResult = 14,
    kSlotGetExtension = 15,
    kSlotGetCode = 16,
    kSlotCount = 17
};

typedef void (*OcrTableSlot)();
typedef OcrTableSlot* (*PFN_OcrInterfaceEntry)();

// Every operation uses the C calling convention: the caller clears the stack, so a host may pass
// what it likes to the operations that read no argument.
typedef int (*PFN_apiInit)(OcrDescriptor** descriptorOut, CRegExt engineRoot, CRegExt pluginKey, HostContext* host);
typedef void (*PFN_apiVoid)();
typedef int (*PFN_apiInt)();
typedef int (*PFN_apiOcr)(CStringArray* images, CStringArray* outputs);
typedef HICON (*PFN_apiGetIcon)();
typedef int (*PFN_apiLoadEngine)(CRegExt engineRoot);
typedef void (*PFN_apiReserved8)(CRegExt key);
typedef int (*PFN_apiOpenResult)(CString path, BOOL open);
typedef int (*PFN_apiGetExtension)(char* buffer);
