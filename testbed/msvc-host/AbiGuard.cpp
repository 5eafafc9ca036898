// AbiGuard.exe: drives the plug-in as a Visual C++ host on its framework does and checks what such a
// host relies on. It uses neither the framework layer nor the common library: its key, string,
// array and exception classes are its own, laid out as the host's framework lays them out, and its
// strings carry its own manager, as a host's strings do. Built for the MSVC ABI, it pushes copies of
// its keys and strings on the stack and leaves their destruction to the plug-in. A plug-in built for
// another ABI or layout reads other bytes: the checks fail (or the process falls over, which the
// fault report turns into a failed check), which is the point.
//
// Usage: AbiGuard.exe --engine-root SUBKEY --plugin-key SUBKEY --engine-folder DIR --reader EXE
//                     --file FILE --record FILE --page IMAGE --out BASE --expect FILE
// (keys below HKEY_CURRENT_USER; --expect holds the descriptor lines another host printed for the
// same settings).
#include <windows.h>
#include <malloc.h>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- The exception classes of the host's framework, as its release build lays them out. Only
// the names matter to the 2008 runtime's catch; the slots are spelt out one by one (the const and
// the non-const GetErrorMessage each have one), so that no compiler rule decides their order here.
// Outside any namespace: the runtime matches the decorated names.
struct HostRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    void* m_pfnCreateObject;
    HostRuntimeClass*(__stdcall* m_pfnGetBaseClass)();
    HostRuntimeClass* m_pNextClass;
    const void* m_pClassInit;
};

class CObject
{
public:
    virtual HostRuntimeClass* GetRuntimeClass() const = 0;        // slot 0
    virtual ~CObject() {}                                          // slot 1
    virtual void Serialize(void* archive) = 0;                     // slot 2
};

class CException : public CObject
{
public:
    virtual BOOL GetErrorMessage(char* text, UINT size, UINT* help) = 0;            // slot 3
    virtual BOOL GetErrorMessageConst(char* text, UINT size, UINT* help) const = 0; // slot 4
    virtual int ReportError(UINT type, UINT messageId) = 0;                         // slot 5
    // The host framework's Delete: an auto-deleting exception deletes itself.
    void Delete()
    {
        if (m_bAutoDelete > 0) delete this;
    }
    BOOL m_bAutoDelete;
};

namespace {

int g_failures = 0;

void Check(bool ok, const char* what, const char* detail = "")
{
    std::printf("%s: %s%s%s\n", ok ? "ok" : "FAIL", what, detail[0] ? " -- " : "", detail);
    std::fflush(stdout);
    if (!ok) ++g_failures;
}

// ---- Registry handles: every open and close of a key, by the plug-in's modules and by this host.

CRITICAL_SECTION g_keyLock;
struct OpenKey
{
    HKEY key;
    int serial; // which open this was: a handle value comes back once closed
};
OpenKey g_openKeys[1024];
int g_openCount = 0;
int g_serial = 0;
// The opens of the host's by-value copies since the last reset: the callee must close each.
int g_copySerials[16];
int g_copyCount = 0;
int g_opened = 0;
int g_closed = 0;
int g_strayCloses = 0; // a close of a handle that is not open: a second close, or a foreign one

typedef LONG(WINAPI* PFN_RegOpenKeyExA)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
typedef LONG(WINAPI* PFN_RegCreateKeyExA)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
typedef LONG(WINAPI* PFN_RegCloseKey)(HKEY);

bool Predefined(HKEY key) { return (reinterpret_cast<ULONG_PTR>(key) & 0xFFFFFF00u) == 0x80000000u; }

int NoteOpened(HKEY key)
{
    if (Predefined(key)) return 0;
    EnterCriticalSection(&g_keyLock);
    ++g_opened;
    int serial = ++g_serial;
    if (g_openCount < static_cast<int>(sizeof g_openKeys / sizeof g_openKeys[0])) g_openKeys[g_openCount++] = { key, serial };
    LeaveCriticalSection(&g_keyLock);
    return serial;
}

bool StillOpen(int serial)
{
    EnterCriticalSection(&g_keyLock);
    bool open = false;
    for (int i = 0; i < g_openCount; ++i) open = open || g_openKeys[i].serial == serial;
    LeaveCriticalSection(&g_keyLock);
    return open;
}

// Whether the callee closed every copy the host made for it, and nothing else twice.
bool CopiesClosed(int strayBefore, char* detail, size_t size)
{
    int open = 0;
    for (int i = 0; i < g_copyCount; ++i) open += StillOpen(g_copySerials[i]) ? 1 : 0;
    std::snprintf(detail, size, "%d copies, %d still open, %d stray closes", g_copyCount, open, g_strayCloses - strayBefore);
    bool ok = g_copyCount > 0 && open == 0 && g_strayCloses == strayBefore;
    g_copyCount = 0;
    return ok;
}

LONG WINAPI CountedOpen(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    LONG err = RegOpenKeyExA(root, subKey, options, access, result);
    if (err == ERROR_SUCCESS) NoteOpened(*result);
    return err;
}

LONG WINAPI CountedCreate(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR cls, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    LONG err = RegCreateKeyExA(root, subKey, reserved, cls, options, access, security, result, disposition);
    if (err == ERROR_SUCCESS) NoteOpened(*result);
    return err;
}

LONG WINAPI CountedClose(HKEY key)
{
    if (!Predefined(key)) {
        EnterCriticalSection(&g_keyLock);
        int i = 0;
        while (i < g_openCount && g_openKeys[i].key != key) ++i;
        if (i < g_openCount) {
            g_openKeys[i] = g_openKeys[--g_openCount];
            ++g_closed;
        } else {
            ++g_strayCloses;
        }
        LeaveCriticalSection(&g_keyLock);
    }
    return RegCloseKey(key);
}

// Points a module's imports of function (from advapi32) at the counting version; returns how many.
int RedirectImport(HMODULE module, const char* function, void* replacement)
{
    if (!module) return 0;
    void* original = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), function));
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress || !original) return 0;
    int patched = 0;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "advapi32.dll") != 0) continue;
        for (auto* t = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); t->u1.Function; ++t) {
            if (reinterpret_cast<void*>(t->u1.Function) != original) continue;
            DWORD old = 0;
            if (!VirtualProtect(&t->u1.Function, sizeof t->u1.Function, PAGE_READWRITE, &old)) continue;
            t->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&t->u1.Function, sizeof t->u1.Function, old, &old);
            ++patched;
        }
    }
    return patched;
}

int CountKeysOf(const char* moduleName)
{
    HMODULE m = GetModuleHandleA(moduleName);
    return RedirectImport(m, "RegOpenKeyExA", reinterpret_cast<void*>(&CountedOpen)) +
           RedirectImport(m, "RegCreateKeyExA", reinterpret_cast<void*>(&CountedCreate)) +
           RedirectImport(m, "RegCloseKey", reinterpret_cast<void*>(&CountedClose));
}

// ---- Strings of the host's framework.

struct HostStringData;

// The host framework's string manager: the slots in the order its framework calls them.
class HostStringManager
{
public:
    virtual HostStringData* Allocate(int nAllocLength, int nCharSize);
    virtual void Free(HostStringData* pData);
    virtual HostStringData* Reallocate(HostStringData* pData, int nAllocLength, int nCharSize);
    virtual HostStringData* GetNilString();
    virtual HostStringManager* Clone() { return this; }

    int frees = 0;
};

struct HostStringData
{
    HostStringManager* pStringMgr;
    int nDataLength;
    int nAllocLength;
    long nRefs;
    char* data() { return reinterpret_cast<char*>(this + 1); }
};

HostStringManager g_hostManager;

HostStringData* HostStringManager::Allocate(int nAllocLength, int nCharSize)
{
    auto* p = static_cast<HostStringData*>(std::malloc(sizeof(HostStringData) + (nAllocLength + 1) * nCharSize));
    if (!p) return nullptr;
    p->pStringMgr = this;
    p->nDataLength = 0;
    p->nAllocLength = nAllocLength;
    p->nRefs = 1;
    return p;
}
void HostStringManager::Free(HostStringData* pData)
{
    ++frees;
    std::free(pData);
}
HostStringData* HostStringManager::Reallocate(HostStringData*, int, int) { return nullptr; }
HostStringData* HostStringManager::GetNilString() { return nullptr; }

HostStringData* DataOf(const char* psz) { return reinterpret_cast<HostStringData*>(const_cast<char*>(psz)) - 1; }

// A string of the host's framework: one pointer to its characters; copies share the block, and the
// last owner gives the block back to the manager named in it.
class HostString
{
public:
    explicit HostString(const char* text)
    {
        int n = static_cast<int>(std::strlen(text));
        HostStringData* d = g_hostManager.Allocate(n, 1);
        if (!d) std::abort();
        std::memcpy(d->data(), text, static_cast<size_t>(n) + 1);
        d->nDataLength = n;
        m_psz = d->data();
    }
    // Shares a block that someone else made, as the host's copy of a plug-in string does.
    static HostString* NewShare(char* psz) { return new HostString(psz, 0); }
    HostString(const HostString& other) : m_psz(other.m_psz) { InterlockedIncrement(&Data()->nRefs); }
    HostString& operator=(const HostString&) = delete;
    ~HostString()
    {
        if (InterlockedDecrement(&Data()->nRefs) <= 0) Data()->pStringMgr->Free(Data());
    }
    HostStringData* Data() const { return DataOf(m_psz); }
    const char* Text() const { return m_psz; }

private:
    HostString(char* psz, int) : m_psz(psz) { InterlockedIncrement(&Data()->nRefs); }
    char* m_psz;
};
static_assert(sizeof(HostString) == 4, "a string is one pointer");

// The host framework's string array: {vtable, data, size, max size, grow by}, storage from the C
// runtime's heap, strings constructed in place.
class HostStringArray
{
public:
    HostStringArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
    HostStringArray(const HostStringArray&) = delete;
    HostStringArray& operator=(const HostStringArray&) = delete;
    virtual const void* GetRuntimeClass() const { return nullptr; }
    virtual ~HostStringArray()
    {
        for (INT_PTR i = 0; i < m_nSize; ++i) m_pData[i].~HostString();
        std::free(m_pData);
    }
    virtual void Serialize(void*) {}
    void Add(const char* text)
    {
        if (m_nSize == m_nMaxSize) {
            INT_PTR grown = m_nMaxSize ? m_nMaxSize * 2 : 4;
            auto* p = static_cast<HostString*>(std::realloc(static_cast<void*>(m_pData), grown * sizeof(HostString)));
            if (!p) std::abort();
            m_pData = p;
            m_nMaxSize = grown;
        }
        new (m_pData + m_nSize) HostString(text);
        ++m_nSize;
    }
    HostString* m_pData;
    INT_PTR m_nSize;
    INT_PTR m_nMaxSize;
    INT_PTR m_nGrowBy;
};
static_assert(sizeof(HostStringArray) == 20, "an array is a vtable and four words");

// ---- The common library's key object as the host has it: a vtable, the key and its access
// rights. Copies reopen the key; whoever destroys one closes its key.
class HostKey
{
public:
    HostKey() : m_hKey(nullptr), m_access(0) {}
    HostKey(const HostKey& other) : m_hKey(nullptr), m_access(other.m_access)
    {
        if (other.m_hKey && RegOpenKeyExA(other.m_hKey, nullptr, 0, other.m_access, &m_hKey) == ERROR_SUCCESS) {
            int serial = NoteOpened(m_hKey);
            if (g_copyCount < static_cast<int>(sizeof g_copySerials / sizeof g_copySerials[0]))
                g_copySerials[g_copyCount++] = serial;
        }
    }
    HostKey& operator=(const HostKey&) = delete;
    virtual ~HostKey() { Close(); }
    virtual long Open(HKEY root, const char* subKey, REGSAM access)
    {
        Close();
        long err = CountedOpen(root, subKey, 0, access, &m_hKey);
        m_access = err == ERROR_SUCCESS ? access : 0;
        return err;
    }
    void Close()
    {
        if (m_hKey) CountedClose(m_hKey);
        m_hKey = nullptr;
    }
    HKEY m_hKey;
    REGSAM m_access;
};
static_assert(sizeof(HostKey) == 12, "the key object is a vtable, a key and its access");

// ---- The host's context and message service, which record what the plug-in asks of them.
class GuardMessages
{
public:
    virtual void GetMessageText(int id, char* buffer, int bufferSize)
    {
        textId = id;
        textBufferSize = bufferSize;
        if (buffer && bufferSize > 0) lstrcpynA(buffer, "AbiGuard host message twelve", bufferSize);
    }
    virtual void ShowMessage(HWND owner, int id, const char* text, int reserved, const char* caption, UINT style,
                             HICON icon)
    {
        ++shown;
        showOwner = owner;
        showId = id;
        lstrcpynA(showText, text ? text : "(null)", sizeof showText);
        showReserved = reserved;
        lstrcpynA(showCaption, caption ? caption : "(null)", sizeof showCaption);
        showStyle = style;
        showIcon = icon;
    }
    int textId = -1, textBufferSize = 0, shown = 0, showId = -1, showReserved = -1;
    HWND showOwner = reinterpret_cast<HWND>(1);
    char showText[300] = "", showCaption[64] = "";
    UINT showStyle = 0;
    HICON showIcon = nullptr;
};

class GuardContext
{
public:
    GuardContext() : m_caption("AbiGuard") {}
    virtual const HostString& GetCaption() const { return m_caption; }
    virtual HICON GetIcon() const { return reinterpret_cast<HICON>(0x4711); }
    virtual GuardMessages* GetMessageService() const { return const_cast<GuardMessages*>(&m_messages); }
    HostString m_caption;
    GuardMessages m_messages;
};

// The descriptor as the host reads it in place: an array of resolutions, the name, then words.
struct Descriptor
{
    void* vtable;
    DWORD* data;
    INT_PTR size;
    INT_PTR maxSize;
    INT_PTR growBy;
    char* name;
    DWORD flags;
    int option[6];
    int pagesPerDocument;
    int pdfA;
};
static_assert(sizeof(Descriptor) == 60, "the descriptor is 60 bytes");

// The first message box (or dialog) the process shows: its title and text, then a press.
struct BoxPress
{
    UINT command;
    char title[128];
    char text[512];
    bool seen;
};

BOOL CALLBACK FindProcessDialog(HWND window, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (process != GetCurrentProcessId() || std::strcmp(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

DWORD WINAPI PressWhenShown(void* parameter)
{
    BoxPress* press = static_cast<BoxPress*>(parameter);
    for (int waited = 0; waited < 600; ++waited) {
        HWND dialog = nullptr;
        EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog) {
            GetWindowTextA(dialog, press->title, sizeof press->title);
            GetDlgItemTextA(dialog, 0xFFFF, press->text, sizeof press->text);
            press->seen = true;
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(press->command, BN_CLICKED), 0);
            return 0;
        }
        Sleep(100);
    }
    // The call that should have shown it waits for a person: end here rather than hang.
    std::printf("FAIL: no dialog or message box appeared within 60 s\n%d check(s) failed before\n", g_failures);
    std::fflush(stdout);
    ExitProcess(3);
}

// Runs a call while a presser waits for its window.
class Presser
{
public:
    explicit Presser(UINT command) : m_press{ command, "", "", false }
    {
        m_thread = CreateThread(nullptr, 0, PressWhenShown, &m_press, 0, nullptr);
    }
    Presser(const Presser&) = delete;
    Presser& operator=(const Presser&) = delete;
    ~Presser() { Join(); }
    const BoxPress& Join()
    {
        if (m_thread) {
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            m_thread = nullptr;
        }
        return m_press;
    }

private:
    BoxPress m_press;
    HANDLE m_thread;
};

typedef void (*Slot)();
typedef Slot* (*Entry)();
typedef int (*ApiInit)(Descriptor** descriptor, HostKey engineRoot, HostKey pluginKey, GuardContext* host);
typedef int (*ApiInt)();
typedef int (*ApiOcr)(HostStringArray* images, HostStringArray* outputs);
typedef int (*ApiLoadEngine)(HostKey engineRoot);
typedef void (*ApiReserved8)(HostKey key);
typedef int (*ApiOpenResult)(HostString path, BOOL open);
typedef int (*ApiGetExtension)(char* buffer);
typedef void(__cdecl* InjectFault)(int kind, long after);

const char* Value(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name)) return argv[i + 1];
    return nullptr;
}

bool SetString(HKEY key, const char* name, const char* value)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

DWORD ValueCount(HKEY key)
{
    DWORD values = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        return 0;
    return values;
}

bool HasValue(HKEY key, const char* name)
{
    return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The text the reader stand-in recorded, once it has; empty when it never did.
void WaitForRecord(const char* record, char* text, DWORD size)
{
    text[0] = '\0';
    for (int i = 0; i < 200; ++i) {
        HANDLE h = CreateFileA(record, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD got = 0;
            ReadFile(h, text, size - 1, &got, nullptr);
            CloseHandle(h);
            text[got] = '\0';
            if (std::strstr(text, "\r\n")) return;
        }
        Sleep(100);
    }
}

// The descriptor as lines, in the form the other hosts print it.
void DescriptorLines(const Descriptor& d, char lines[6][512])
{
    int n = std::snprintf(lines[0], 512, "descriptor resolutions:");
    for (INT_PTR i = 0; i < d.size && n < 480; ++i) n += std::snprintf(lines[0] + n, 512 - n, " %lu", d.data[i]);
    n = std::snprintf(lines[1], 512, "descriptor name: \"");
    for (const char* p = d.name; p && *p && n < 500; ++p) {
        if (*p == '\n') { lines[1][n++] = '\\'; lines[1][n++] = 'n'; }
        else lines[1][n++] = *p;
    }
    lines[1][n++] = '"';
    lines[1][n] = '\0';
    std::snprintf(lines[2], 512, "descriptor flags: 0x%lX", d.flags);
    std::snprintf(lines[3], 512, "descriptor options: %d %d %d %d %d %d", d.option[0], d.option[1], d.option[2],
                  d.option[3], d.option[4], d.option[5]);
    std::snprintf(lines[4], 512, "descriptor pagesPerDocument: %d", d.pagesPerDocument);
    std::snprintf(lines[5], 512, "descriptor pdfA: %d", d.pdfA);
}

// Each descriptor field against the line the other host printed for it.
void CheckDescriptor(const Descriptor& d, const char* expectFile)
{
    static char expected[8192];
    expected[0] = '\0';
    HANDLE h = CreateFileA(expectFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD got = 0;
        ReadFile(h, expected, sizeof expected - 1, &got, nullptr);
        CloseHandle(h);
        expected[got] = '\0';
    }
    char lines[6][512];
    DescriptorLines(d, lines);
    const char* fields[6] = { "resolutions", "name", "flags", "options", "pagesPerDocument", "pdfA" };
    for (int i = 0; i < 6; ++i) {
        char what[128];
        std::snprintf(what, sizeof what, "the descriptor's %s is what the other host read for the same settings",
                      fields[i]);
        // The line, whole: the expected file has one line per field.
        const char* at = expected;
        bool found = false;
        size_t len = std::strlen(lines[i]);
        while ((at = std::strstr(at, lines[i])) != nullptr) {
            bool starts = at == expected || at[-1] == '\n';
            bool ends = at[len] == '\r' || at[len] == '\n' || at[len] == '\0';
            if (starts && ends) { found = true; break; }
            ++at;
        }
        Check(found, what, lines[i]);
    }
}

// ---- Exceptions: each kind the plug-in can throw, caught as the host framework's CException*.
struct ExceptionCase
{
    int kind;               // the framework's test hook's kind
    const char* className;  // the run-time class's name
    const char* base;       // its direct base
    size_t minimumSize;     // bytes the object has at least
    const char* text;       // what GetErrorMessage gives; nullptr: the system's text for access denied
};

// kind | class | base | size | text
const ExceptionCase kExceptionCases[] = {
    { 1, "CMemoryException", "CSimpleException", 148, "Out of memory." },
    { 2, "CInvalidArgException", "CSimpleException", 148, "Encountered an improper argument." },
    { 3, "CNotSupportedException", "CSimpleException", 148, "Unsupported operation was attempted." },
    { 4, "CResourceException", "CSimpleException", 148, "A required resource was unavailable." },
    { 5, "CUserException", "CSimpleException", 148, "" },
    { 6, "CAtlException", "CException", 12, nullptr },
};

bool Readable(const void* p, size_t bytes)
{
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(p, &info, sizeof info) || info.State != MEM_COMMIT) return false;
    if (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) return false;
    return static_cast<const BYTE*>(p) + bytes <= static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize;
}

void UseException(CException* e, const ExceptionCase& c, const char* slot)
{
    char what[256];
    char expected[256];
    if (c.text) {
        lstrcpynA(expected, c.text, sizeof expected);
    } else {
        expected[0] = '\0';
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), 0, expected, sizeof expected, nullptr);
        size_t n = std::strlen(expected);
        while (n > 0 && (expected[n - 1] == '\n' || expected[n - 1] == '\r' || expected[n - 1] == ' ')) expected[--n] = '\0';
        if (!expected[0]) std::snprintf(expected, sizeof expected, "System error 0x%08lX.",
                                        static_cast<unsigned long>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)));
    }
    std::snprintf(what, sizeof what, "%s from %s: caught as CException*, auto-deleting, on the C runtime's heap",
                  c.className, slot);
    size_t size = _msize(e);
    Check(e->m_bAutoDelete == TRUE && size != static_cast<size_t>(-1) && size >= c.minimumSize, what);

    HostRuntimeClass* rc = e->GetRuntimeClass();
    bool chain = rc && rc->m_lpszClassName && !std::strcmp(rc->m_lpszClassName, c.className) && rc->m_pfnGetBaseClass;
    HostRuntimeClass* base = chain ? rc->m_pfnGetBaseClass() : nullptr;
    chain = chain && base && !std::strcmp(base->m_lpszClassName, c.base);
    // Up to the root: CException, then CObject, whose base is none.
    for (int depth = 0; chain && std::strcmp(base->m_lpszClassName, "CObject") != 0 && depth < 4; ++depth) {
        base = base->m_pfnGetBaseClass ? base->m_pfnGetBaseClass() : nullptr;
        chain = base != nullptr;
    }
    chain = chain && !base->m_pfnGetBaseClass;
    std::snprintf(what, sizeof what, "%s: GetRuntimeClass names it and its bases up to CObject", c.className);
    Check(chain, what, rc && rc->m_lpszClassName ? rc->m_lpszClassName : "(none)");

    char text[256];
    UINT help = 0xdeadbeef;
    std::memset(text, 0x55, sizeof text);
    BOOL has = e->GetErrorMessage(text, sizeof text, &help);
    text[sizeof text - 1] = '\0';
    std::snprintf(what, sizeof what, "%s: GetErrorMessage gives its text and help context 0", c.className);
    Check(has == (expected[0] != '\0') && !std::strcmp(text, expected) && help == 0, what, text);

    char shortText[6];
    std::memset(shortText, 0x55, sizeof shortText);
    BOOL cut = e->GetErrorMessageConst(shortText, 4, nullptr);
    std::snprintf(what, sizeof what, "%s: the const GetErrorMessage cuts the text to the buffer and ends it",
                  c.className);
    Check(cut == (expected[0] != '\0') && std::strlen(shortText) < 4 && !std::strncmp(shortText, expected, std::strlen(shortText)) &&
          shortText[4] == 0x55 && shortText[5] == 0x55,
          what, shortText);

    int pressed = 0;
    BoxPress box;
    {
        Presser presser(IDOK);
        pressed = e->ReportError(MB_OK | MB_ICONEXCLAMATION, 0);
        box = presser.Join();
    }
    std::snprintf(what, sizeof what, "%s: ReportError shows a message box with its text and returns the button",
                  c.className);
    Check(pressed == IDOK && box.seen && box.text[0] && (!expected[0] || !std::strcmp(box.text, expected)), what, box.text);

    e->Delete();
}

// Arms the plug-in framework's test hook, runs the slot, and uses what it throws.
template <typename Call>
void ThrowFrom(InjectFault inject, const ExceptionCase& c, const char* slot, Call call)
{
    char what[160];
    std::snprintf(what, sizeof what, "%s leaves %s and a host's catch (CException*) takes it", c.className, slot);
    bool caught = false;
    inject(c.kind, 0);
    try {
        call();
    } catch (CException* e) {
        caught = true;
        Check(true, what);
        UseException(e, c, slot);
    } catch (...) {
        caught = true;
        Check(false, what, "caught only by catch (...)");
    }
    inject(0, 0);
    if (!caught) Check(false, what, "nothing was thrown");
}

// A plug-in that reads the stack or an object wrongly may well fault: that is a failed check, not a
// hang waiting for a debugger.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* e)
{
    std::printf("FAIL: the plug-in faulted (exception 0x%08lX at %p)\n", e->ExceptionRecord->ExceptionCode,
                e->ExceptionRecord->ExceptionAddress);
    std::printf("%d check(s) failed before\n", g_failures);
    std::fflush(stdout);
    ExitProcess(3);
}

} // namespace

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(ReportFault);
    InitializeCriticalSection(&g_keyLock);
    const char* rootName = Value(argc, argv, "--engine-root");
    const char* pluginName = Value(argc, argv, "--plugin-key");
    const char* engineFolder = Value(argc, argv, "--engine-folder");
    const char* reader = Value(argc, argv, "--reader");
    const char* file = Value(argc, argv, "--file");
    const char* record = Value(argc, argv, "--record");
    const char* page = Value(argc, argv, "--page");
    const char* outBase = Value(argc, argv, "--out");
    const char* expect = Value(argc, argv, "--expect");
    if (!rootName || !pluginName || !engineFolder || !reader || !file || !record || !page || !outBase || !expect) {
        std::fprintf(stderr, "usage: AbiGuard.exe --engine-root SUBKEY --plugin-key SUBKEY --engine-folder DIR "
                             "--reader EXE --file FILE --record FILE --page IMAGE --out BASE --expect FILE\n");
        return 2;
    }

    // The engine below the engine root, and format 2 with the reader stored below the plug-in key:
    // only a plug-in that reads the keys it was handed finds either.
    HKEY made = nullptr, engine = nullptr, settings = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, rootName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr) ||
        RegCreateKeyExA(made, "DUDERIZ11 1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &engine, nullptr) ||
        !SetString(engine, "Exe RegPath", engineFolder)) {
        std::fprintf(stderr, "cannot register the engine below HKCU\\%s\n", rootName);
        return 2;
    }
    RegCloseKey(engine);
    RegCloseKey(made);
    CHAR privateKey[512];
    std::snprintf(privateKey, sizeof privateKey, "%s\\Private", pluginName);
    DWORD format = 2;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, privateKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings, nullptr) ||
        RegSetValueExA(settings, "Format", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&format), sizeof format) ||
        !SetString(settings, "2", reader)) {
        std::fprintf(stderr, "cannot store the settings below HKCU\\%s\n", privateKey);
        return 2;
    }
    SetEnvironmentVariableA("READER_RECORD", record);
    DeleteFileA(record);

    HMODULE plugin = LoadLibraryA("DUDERIZ.dll");
    Entry entry = plugin ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(plugin, "OcrInterfaceEntry"))) : nullptr;
    Slot* table = entry ? entry() : nullptr;
    if (!table) {
        std::printf("FAIL: DUDERIZ.dll beside this program does not load or has no table (error %lu)\n", GetLastError());
        return 1;
    }
    int redirected = CountKeysOf("DUDERIZ.dll") + CountKeysOf("TavoCommonLib.dll") + CountKeysOf("Framework.dll");
    Check(redirected > 0, "the plug-in's registry calls are counted");

    // Opened after the counting began, so that the balance covers them.
    HostKey* engineRoot = new HostKey;
    HostKey* pluginKey = new HostKey;
    HostKey noKey;
    if (engineRoot->Open(HKEY_CURRENT_USER, rootName, KEY_READ) || pluginKey->Open(HKEY_CURRENT_USER, pluginName, KEY_ALL_ACCESS)) {
        std::fprintf(stderr, "cannot open the keys\n");
        return 2;
    }

    // Slot 7 with a key object by value: the engine is found below the root, and not below no key.
    ApiLoadEngine loadEngine = reinterpret_cast<ApiLoadEngine>(table[7]);
    Check(loadEngine(noKey) == 0, "apiLoadEngine with an empty key object finds no engine");
    g_copyCount = 0;
    int strays = g_strayCloses;
    Check(loadEngine(*engineRoot) == 1, "apiLoadEngine finds the engine below the engine root it was handed");
    char counts[128];
    Check(CopiesClosed(strays, counts, sizeof counts), "apiLoadEngine closes the copy it was handed, once", counts);

    // Slot 0 with two key objects by value.
    GuardContext context;
    Descriptor* descriptor = nullptr;
    ApiInit init = reinterpret_cast<ApiInit>(table[0]);
    g_copyCount = 0;
    strays = g_strayCloses;
    int ready = init(&descriptor, *engineRoot, *pluginKey, &context);
    Check(ready == 1, "apiInit finds the engine below the engine root it was handed");
    Check(CopiesClosed(strays, counts, sizeof counts), "apiInit closes each copy it was handed, once", counts);
    ApiGetExtension getExtension = reinterpret_cast<ApiGetExtension>(table[15]);
    char extension[64] = "";
    getExtension(extension);
    extension[sizeof extension - 1] = '\0';
    Check(std::strcmp(extension, "rtf") == 0, "apiInit reads the format stored below the plug-in key it was handed",
          extension);
    if (!descriptor || !descriptor->name || !Readable(descriptor, sizeof *descriptor)) {
        Check(false, "apiInit hands out the descriptor");
        std::printf("%d check(s) failed\n", g_failures);
        return 1;
    }
    HostStringData* nameBlock = DataOf(descriptor->name);
    bool laidOut = nameBlock->nDataLength == static_cast<int>(std::strlen(descriptor->name)) && nameBlock->nDataLength > 0 &&
                   nameBlock->nAllocLength >= nameBlock->nDataLength && nameBlock->nRefs >= 1 && nameBlock->pStringMgr &&
                   nameBlock->pStringMgr != &g_hostManager;
    Check(laidOut, "the descriptor's name has the host framework's data block", descriptor->name);
    Check(descriptor->size >= 0 && descriptor->size <= descriptor->maxSize && (descriptor->size == 0 || descriptor->data),
          "the descriptor's resolutions have the host framework's array layout");
    CheckDescriptor(*descriptor, expect);
    // The array in front of the descriptor is an object of the host framework's kind: slot 0 names it.
    HostRuntimeClass* arrayClass = reinterpret_cast<CObject*>(descriptor)->GetRuntimeClass();
    bool named = arrayClass && Readable(arrayClass, sizeof *arrayClass) && arrayClass->m_lpszClassName &&
                 !std::strcmp(arrayClass->m_lpszClassName, "CDWordArray") && arrayClass->m_pfnGetBaseClass &&
                 !std::strcmp(arrayClass->m_pfnGetBaseClass()->m_lpszClassName, "CObject");
    Check(named, "the descriptor's array answers GetRuntimeClass in slot 0 as a CDWordArray");

    // The plug-in's string manager, called by the host on the blocks it was handed: a copy shares
    // the block; an edit of the copy forks it through the manager's clone and grows it in place.
    HostStringManager* pluginManager = nameBlock->pStringMgr;
    char nameText[512];
    lstrcpynA(nameText, descriptor->name, sizeof nameText);
    HostString* sharedName = HostString::NewShare(descriptor->name);
    Check(sharedName->Data() == nameBlock && nameBlock->nRefs >= 2, "the host's copy of the name shares the plug-in's block");
    HostStringManager* clone = pluginManager->Clone();
    Check(clone != nullptr, "Clone of the plug-in's manager gives a manager");
    int len = nameBlock->nDataLength;
    HostStringData* fork = clone ? clone->Allocate(len + 8, 1) : nullptr;
    Check(fork && fork->pStringMgr == clone && fork->nRefs == 1 && fork->nAllocLength >= len + 8 && fork->nDataLength == 0,
          "Allocate gives a block of the asked size that names its manager");
    if (fork) {
        std::memcpy(fork->data(), descriptor->name, static_cast<size_t>(len) + 1);
        fork->nDataLength = len;
        HostStringData* grown = fork->pStringMgr->Reallocate(fork, 4000, 1);
        Check(grown && grown->nAllocLength >= 4000 && grown->nDataLength == len && grown->pStringMgr == clone &&
                  !std::strcmp(grown->data(), nameText),
              "Reallocate grows the block and keeps its text");
        if (grown) fork = grown;
    }
    HostStringData* nil = pluginManager->GetNilString();
    Check(nil && nil->nDataLength == 0 && nil->data()[0] == '\0' && nil->pStringMgr == pluginManager && nil->nRefs >= 1,
          "GetNilString gives the manager's empty block");
    if (nil && InterlockedDecrement(&nil->nRefs) <= 0) nil->pStringMgr->Free(nil);
    HostStringData* dropped = clone ? clone->Allocate(16, 1) : nullptr;
    if (dropped) dropped->pStringMgr->Free(dropped);
    Check(dropped != nullptr, "Free takes back a block the manager made");

    // Slot 14 with a string by value: the plug-in sees the path text, and lets go of its copy
    // through the manager that made it.
    ApiOpenResult openResult = reinterpret_cast<ApiOpenResult>(table[14]);
    {
        HostString kept(file);
        openResult(kept, FALSE);
        Check(kept.Data()->nRefs == 1, "apiOpenResult releases the host's shared string exactly once");
        Check(g_hostManager.frees == 0, "a string the host still holds is not freed");
    }
    g_hostManager.frees = 0;
    int opened = openResult(HostString(file), TRUE);
    Check(opened == 1, "apiOpenResult returns 1");
    Check(g_hostManager.frees == 1, "apiOpenResult frees its string through the host's manager");
    char recorded[2048];
    WaitForRecord(record, recorded, sizeof recorded);
    char quoted[MAX_PATH + 4];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", file);
    Check(std::strstr(recorded, quoted) != nullptr, "the reader gets the path text the host handed over", recorded);
    Check(context.m_messages.shown == 0, "with a reader, the host's message service shows nothing");

    // Slot 4 with the host's own arrays: the pages in, the document's base name in.
    {
        HostStringArray images, outputs;
        images.Add(page);
        outputs.Add(outBase);
        int scanned = reinterpret_cast<ApiOcr>(table[4])(&images, &outputs);
        Check(scanned == 1, "apiOcr scans the host's pages");
        Check(images.m_nSize == 1 && outputs.m_nSize == 1 && !std::strcmp(images.m_pData[0].Text(), page) &&
                  !std::strcmp(outputs.m_pData[0].Text(), outBase),
              "apiOcr leaves the host's arrays as they were");
        char result[MAX_PATH + 8];
        std::snprintf(result, sizeof result, "%s%s", outBase, extension);
        WIN32_FILE_ATTRIBUTE_DATA data;
        bool written = GetFileAttributesExA(result, GetFileExInfoStandard, &data) && data.nFileSizeLow > 0;
        Check(written, "apiOcr writes the document the host named", result);
    }

    // Slot 2: OK stores every value, Cancel none.
    ApiInt config = reinterpret_cast<ApiInt>(table[2]);
    {
        DWORD before = ValueCount(settings);
        Presser ok(IDOK);
        int r = config();
        const BoxPress& shown = ok.Join();
        Check(r == 1 && shown.seen, "apiConfig shows its dialog, and OK ends it", shown.title);
        Check(ValueCount(settings) > before && HasValue(settings, "PagesToFile"), "OK stores the settings");
        RegDeleteValueA(settings, "PagesToFile");
        DWORD kept = ValueCount(settings);
        Presser cancel(IDCANCEL);
        r = config();
        Check(r == 1 && cancel.Join().seen, "apiConfig shows its dialog again, and Cancel ends it");
        Check(ValueCount(settings) == kept && !HasValue(settings, "PagesToFile"), "Cancel stores nothing");
    }

    // Each exception the plug-in can throw, from the slot that made it, into a host's catch.
    InjectFault inject = reinterpret_cast<InjectFault>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Framework.dll"), "FwkInjectFault")));
    Check(inject != nullptr, "the plug-in's framework has its test hook for failing allocations");
    if (inject) {
        for (const ExceptionCase& c : kExceptionCases)
            ThrowFrom(inject, c, "apiGetExtension", [&] { char b[64]; getExtension(b); });
        g_copyCount = 0;
        strays = g_strayCloses;
        ThrowFrom(inject, kExceptionCases[0], "apiInit", [&] {
            Descriptor* d = nullptr;
            init(&d, *engineRoot, *pluginKey, &context);
        });
        Check(CopiesClosed(strays, counts, sizeof counts), "apiInit closes each copy it was handed when it throws", counts);
        extension[0] = '\0';
        Check(init(&descriptor, *engineRoot, *pluginKey, &context) == 1 && getExtension(extension) == 1 &&
                  !std::strcmp(extension, "rtf"),
              "after the exceptions, the plug-in goes on working");
    }

    // Without a usable reader the plug-in asks the host's message service for message 12.
    SetString(settings, "2", "C:\\no such folder\\no-reader.exe");
    Check(init(&descriptor, *engineRoot, *pluginKey, &context) == 1, "apiInit with a missing reader");
    openResult(HostString(file), TRUE);
    const GuardMessages& m = context.m_messages;
    char seen[512];
    std::snprintf(seen, sizeof seen, "text id %d (%d bytes), shown %d: id %d \"%s\" caption \"%s\" style 0x%X", m.textId,
                  m.textBufferSize, m.shown, m.showId, m.showText, m.showCaption, m.showStyle);
    Check(m.textId == 12 && m.textBufferSize == 260 && m.shown == 1 && m.showId == 12 && m.showReserved == 0 &&
              !std::strcmp(m.showText, "AbiGuard host message twelve") && !std::strcmp(m.showCaption, "AbiGuard") &&
              m.showStyle == 0x10 && m.showIcon == context.GetIcon() && m.showOwner == nullptr,
          "the host's message service gets message 12 with its text, caption, style and icon", seen);

    // Slot 8 takes a key object and closes it; the host's own key stays usable.
    g_copyCount = 0;
    strays = g_strayCloses;
    reinterpret_cast<ApiReserved8>(table[8])(*pluginKey);
    Check(CopiesClosed(strays, counts, sizeof counts), "apiReserved8 closes the copy it was handed, once", counts);
    DWORD subKeys = 0;
    Check(RegQueryInfoKeyA(pluginKey->m_hKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr) == ERROR_SUCCESS && subKeys > 0,
          "apiReserved8 closes its own copy of the key, not the host's");

    // The host lets the plug-in go first, its strings after.
    FreeLibrary(plugin);
    Check(GetModuleHandleA("DUDERIZ.dll") == nullptr, "FreeLibrary unloads the plug-in");
    bool stays = Readable(sharedName->Data(), sizeof(HostStringData)) && Readable(pluginManager, sizeof(void*)) &&
                 Readable(*reinterpret_cast<void**>(pluginManager), 5 * sizeof(void*));
    Check(stays && !std::strcmp(sharedName->Text(), nameText), "the host's copy of a plug-in string outlives the plug-in");
    if (stays) {
        delete sharedName;
        if (fork) fork->pStringMgr->Free(fork);
        HostStringData* late = pluginManager->Allocate(4, 1);
        Check(late != nullptr, "the plug-in's manager still serves after the plug-in is gone");
        if (late) late->pStringMgr->Free(late);
    }

    delete engineRoot;
    delete pluginKey;
    RegCloseKey(settings);
    std::snprintf(counts, sizeof counts, "%d opened, %d closed, %d stray closes", g_opened, g_closed, g_strayCloses);
    Check(g_openCount == 0 && g_opened == g_closed && g_strayCloses == 0,
          "every key handle opened through the slots is closed exactly once", counts);
    std::printf(g_failures ? "%d check(s) failed\n" : "all checks passed\n", g_failures);
    return g_failures ? 1 : 0;
}
