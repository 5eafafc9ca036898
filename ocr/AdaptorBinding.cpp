// Loading and binding the adaptor, starting the engine.
#include "AdaptorBinding.h"
#include "DudeRIZApp.h"
#include "Limits.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The engine reports a failed start with this result; every other result is success.
const int kInitializeFailed = 5;

void ShowError(const char* text) { MessageBoxA(nullptr, text, "Error", MB_OK); }

template <class F> F Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// "ZELOCR.dll" in the folder of the host's executable; false when that path does not fit.
bool AdaptorPath(char (&path)[kPathBufferBytes])
{
    char exe[kPathBufferBytes] = "";
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    // A cut executable path would point at another folder.
    if (n == 0 || n >= sizeof exe) return false;
    char drive[kPathBufferBytes], dir[kPathBufferBytes], name[kPathBufferBytes], ext[kPathBufferBytes];
    if (_splitpath_s(exe, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext) != 0)
        return false;
    int written = std::snprintf(path, sizeof path, "%s%s%s", drive, dir, "ZELOCR.dll");
    return written > 0 && static_cast<size_t>(written) < sizeof path;
}

// Lets go of the adaptor; the entry fields would point into the freed library.
void FreeAdaptor(OcrEngineTable& engine)
{
    if (engine.hModule) FreeLibrary(engine.hModule);
    std::memset(&engine, 0, sizeof engine);
}

} // namespace

int BindAdaptor(OcrEngineTable& e, const char* enginePath)
{
    if (!e.hModule) {
        char path[kPathBufferBytes] = "";
        if (AdaptorPath(path)) e.hModule = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!e.hModule) {
            ShowError("Load ZELOCR Fail.");
            return 0;
        }
    }

    e.pfnInitializeEngine = Entry<PFN_ZELInitializeEngine>(e.hModule, "ZELInitializeEngine");
    e.pfnImage2File = Entry<PFN_ZELUnused>(e.hModule, "ZELImage2File");
    e.pfnImage2String = Entry<PFN_ZELUnused>(e.hModule, "ZELImage2String");
    e.pfnArSetImage = Entry<PFN_ZELUnused>(e.hModule, "ZELArSetImage");
    e.pfnArGetSize = Entry<PFN_ZELUnused>(e.hModule, "ZELArGetSize");
    e.pfnArGetBuf = Entry<PFN_ZELUnused>(e.hModule, "ZELArGetBuf");
    e.pfnMultiImage2File = Entry<PFN_ZELMultiImage2File>(e.hModule, "ZELMultiImage2File");
    // ZELImage2String is bound when present but not required.
    if (!e.pfnInitializeEngine || !e.pfnImage2File || !e.pfnArSetImage || !e.pfnArGetSize || !e.pfnArGetBuf ||
        !e.pfnMultiImage2File) {
        ShowError("ZELOCR Load Function Table Fail.");
        FreeAdaptor(e);
        return 0;
    }

    const size_t kAreaUnits = kEnginePathAreaBytes / sizeof(wchar_t);
    wchar_t area[kAreaUnits];
    std::memset(area, 0, sizeof area);
    // Each ANSI byte gives at most one UTF-16 unit, so an engine path of a path buffer always fits the area.
    static_assert(kPathBufferBytes < kAreaUnits, "the engine path fits the area");
    CA2W widePath(enginePath, CP_THREAD_ACP);
    std::memcpy(area, widePath.c_str(), (std::wcslen(widePath) + 1) * sizeof(wchar_t));

    DWORD info[kEngineInfoBlockBytes / sizeof(DWORD)];
    std::memset(info, 0, sizeof info);

    if (e.pfnInitializeEngine(area, info) == kInitializeFailed) {
        if (info[0] != 0) FreeAdaptor(e);
        ShowError("Initial Engine Fail.");
        return 0;
    }
    return 1;
}

int CDudeRIZApp::LoadAdaptor() { return BindAdaptor(m_engine, m_szEnginePath); }
