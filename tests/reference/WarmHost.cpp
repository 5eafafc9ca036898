// A host that keeps the reference adaptor's warm recogniser running: it loads the adaptor, starts
// the engine, converts one document and writes to REPORT its own Linux process id and the results,
// then waits until it is killed.
//   WarmHost.exe ADAPTOR ENGINE IMAGE OUTPUT REPORT
#include "WineBridge.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

typedef int (*PFN_Init)(void* enginePathArea, void* infoBlock);
typedef int (*PFN_Multi)(int mode, const wchar_t* imageList, int language, int format, const wchar_t* outputPath);

std::wstring Wide(const char* ansi)
{
    int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}

// A Linux child of this process tells its parent's id: /proc/self would name the wineserver,
// which opens files for Wine's processes.
unsigned long UnixProcessId(const char* report)
{
    reference_engine::WineBridge wine;
    std::string unixReport;
    if (!wine.ToUnix(Wide(report) + L".pid", unixReport)) return 0;
    if (wine.Run({ "/bin/sh", "-c", "echo $PPID > \"$1\"", "sh", unixReport }) != 0) return 0;
    std::FILE* f = std::fopen((std::string(report) + ".pid").c_str(), "r");
    unsigned long pid = 0;
    if (f) {
        if (std::fscanf(f, "%lu", &pid) != 1) pid = 0;
        std::fclose(f);
    }
    return pid;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) return 2;
    std::FILE* report = std::fopen(argv[5], "w");
    if (!report) return 3;
    HMODULE adaptor = LoadLibraryA(argv[1]);
    PFN_Init init = adaptor ? reinterpret_cast<PFN_Init>(reinterpret_cast<void*>(GetProcAddress(adaptor, "ZELInitializeEngine"))) : nullptr;
    PFN_Multi multi = adaptor ? reinterpret_cast<PFN_Multi>(reinterpret_cast<void*>(GetProcAddress(adaptor, "ZELMultiImage2File"))) : nullptr;
    if (!init || !multi) return 4;
    static wchar_t area[16640 / sizeof(wchar_t)];
    std::wstring engine = Wide(argv[2]);
    std::memcpy(area, engine.c_str(), (engine.size() + 1) * sizeof(wchar_t));
    unsigned char block[128] = {};
    int initResult = init(area, block);
    int docResult = multi(1, (Wide(argv[3]) + L",").c_str(), 0, 0, Wide(argv[4]).c_str());
    std::fprintf(report, "host %lu\ninit %d\ndocument %d\n", UnixProcessId(argv[5]), initResult, docResult);
    std::fclose(report);
    Sleep(INFINITE);
    return 0;
}
