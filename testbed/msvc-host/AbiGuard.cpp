// AbiGuard.exe: calls the plug-in's by-value slots as a Visual C++ host does and checks what the
// plug-in saw. It uses neither the framework layer nor the common library: its key and string
// objects are its own, laid out as the host's framework lays them out, and its strings carry its own
// manager, as a host's strings do. Built for the MSVC ABI, it pushes copies of them on the stack and
// leaves their destruction to the plug-in. A plug-in built for another ABI reads other bytes: the
// checks fail (or the process falls over), which is the point.
//
// Usage: AbiGuard.exe --engine-root SUBKEY --plugin-key SUBKEY --engine-folder DIR --reader EXE
//                     --file FILE --record FILE      (keys below HKEY_CURRENT_USER)
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct HostStringData;

// The host framework's string manager: the slots in the order the plug-in's framework calls them.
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

// A string of the host's framework: one pointer to its characters; copies share the block.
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
    HostString(const HostString& other) : m_psz(other.m_psz) { InterlockedIncrement(&Data()->nRefs); }
    HostString& operator=(const HostString&) = delete;
    ~HostString()
    {
        if (InterlockedDecrement(&Data()->nRefs) <= 0) Data()->pStringMgr->Free(Data());
    }
    HostStringData* Data() const { return reinterpret_cast<HostStringData*>(m_psz) - 1; }
    const char* Text() const { return m_psz; }

private:
    char* m_psz;
};
static_assert(sizeof(HostString) == 4, "a string is one pointer");

// The common library's key object as the host has it: a vtable, the key and its access rights.
// Copies reopen the key; whoever destroys one closes its key.
class HostKey
{
public:
    HostKey() : m_hKey(nullptr), m_access(0) {}
    HostKey(const HostKey& other) : m_hKey(nullptr), m_access(other.m_access)
    {
        if (other.m_hKey) RegOpenKeyExA(other.m_hKey, nullptr, 0, other.m_access, &m_hKey);
    }
    HostKey& operator=(const HostKey&) = delete;
    virtual ~HostKey()
    {
        if (m_hKey) RegCloseKey(m_hKey);
    }
    virtual long Open(HKEY root, const char* subKey, REGSAM access)
    {
        if (m_hKey) RegCloseKey(m_hKey);
        m_hKey = nullptr;
        long err = RegOpenKeyExA(root, subKey, 0, access, &m_hKey);
        m_access = err == ERROR_SUCCESS ? access : 0;
        return err;
    }
    HKEY m_hKey;
    REGSAM m_access;
};
static_assert(sizeof(HostKey) == 12, "the key object is a vtable, a key and its access");

// The host's context: the plug-in asks for its caption as a string of the host's framework.
class GuardContext
{
public:
    GuardContext() : m_caption("AbiGuard") {}
    virtual const HostString& GetCaption() const { return m_caption; }
    virtual HICON GetIcon() const { return nullptr; }
    virtual void* GetMessageService() const { return nullptr; }
    HostString m_caption;
};

// The descriptor's first fields as the host reads them.
struct DescriptorHead
{
    void* vtable;
    DWORD* data;
    INT_PTR size;
    INT_PTR maxSize;
    INT_PTR growBy;
    char* name;
};

typedef void (*Slot)();
typedef Slot* (*Entry)();
typedef int (*ApiInit)(DescriptorHead** descriptor, HostKey engineRoot, HostKey pluginKey, GuardContext* host);
typedef int (*ApiLoadEngine)(HostKey engineRoot);
typedef void (*ApiReserved8)(HostKey key);
typedef int (*ApiOpenResult)(HostString path, BOOL open);
typedef int (*ApiGetExtension)(char* buffer);

int g_failures = 0;

void Check(bool ok, const char* what, const char* detail = "")
{
    std::printf("%s: %s%s%s\n", ok ? "ok" : "FAIL", what, detail[0] ? " -- " : "", detail);
    std::fflush(stdout);
    if (!ok) ++g_failures;
}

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

// A plug-in that reads the stack wrongly may well fault: that is a failed check, not a hang
// waiting for a debugger.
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
    const char* rootName = Value(argc, argv, "--engine-root");
    const char* pluginName = Value(argc, argv, "--plugin-key");
    const char* engineFolder = Value(argc, argv, "--engine-folder");
    const char* reader = Value(argc, argv, "--reader");
    const char* file = Value(argc, argv, "--file");
    const char* record = Value(argc, argv, "--record");
    if (!rootName || !pluginName || !engineFolder || !reader || !file || !record) {
        std::fprintf(stderr, "usage: AbiGuard.exe --engine-root SUBKEY --plugin-key SUBKEY --engine-folder DIR "
                             "--reader EXE --file FILE --record FILE\n");
        return 2;
    }

    // The engine below the engine root, and format 2 with the reader stored below the plug-in key:
    // only a plug-in that reads the keys it was handed finds either.
    HostKey engineRoot, pluginKey, noKey;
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
    RegCloseKey(settings);
    if (engineRoot.Open(HKEY_CURRENT_USER, rootName, KEY_READ) || pluginKey.Open(HKEY_CURRENT_USER, pluginName, KEY_ALL_ACCESS)) {
        std::fprintf(stderr, "cannot open the keys\n");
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

    // Slot 7 with a key object by value: the engine is found below the root, and not below no key.
    ApiLoadEngine loadEngine = reinterpret_cast<ApiLoadEngine>(table[7]);
    Check(loadEngine(noKey) == 0, "apiLoadEngine with an empty key object finds no engine");
    Check(loadEngine(engineRoot) == 1, "apiLoadEngine finds the engine below the engine root it was handed");

    // Slot 0 with two key objects by value.
    GuardContext context;
    DescriptorHead* descriptor = nullptr;
    int ready = reinterpret_cast<ApiInit>(table[0])(&descriptor, engineRoot, pluginKey, &context);
    Check(ready == 1, "apiInit finds the engine below the engine root it was handed");
    char extension[64] = "";
    reinterpret_cast<ApiGetExtension>(table[15])(extension);
    extension[sizeof extension - 1] = '\0';
    Check(std::strcmp(extension, "rtf") == 0, "apiInit reads the format stored below the plug-in key it was handed",
          extension);
    if (descriptor && descriptor->name) {
        const HostStringData* d = reinterpret_cast<const HostStringData*>(descriptor->name) - 1;
        bool laidOut = d->nDataLength == static_cast<int>(std::strlen(descriptor->name)) && d->nDataLength > 0 &&
                       d->nAllocLength >= d->nDataLength && d->nRefs >= 1 && d->pStringMgr &&
                       d->pStringMgr != &g_hostManager;
        Check(laidOut, "the descriptor's name has the host framework's data block", descriptor->name);
        Check(descriptor->size >= 0 && descriptor->size <= descriptor->maxSize && (descriptor->size == 0 || descriptor->data),
              "the descriptor's resolutions have the host framework's array layout");
    } else {
        Check(false, "apiInit hands out the descriptor");
    }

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

    // Slot 8 takes a key object and closes it; the host's own key stays usable.
    reinterpret_cast<ApiReserved8>(table[8])(pluginKey);
    DWORD subKeys = 0;
    Check(RegQueryInfoKeyA(pluginKey.m_hKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr) == ERROR_SUCCESS && subKeys > 0,
          "apiReserved8 closes its own copy of the key, not the host's");

    FreeLibrary(plugin);
    std::printf(g_failures ? "%d check(s) failed\n" : "all checks passed\n", g_failures);
    return g_failures ? 1 : 0;
}
