// A host that converts one PDF with the PDF/A library and prints the library's answer; the kill
// test ends it during the conversion.
//   PdfAHost.exe LIBRARY INPUT OUTPUT
#include "PdfALibrary.h"
#include <windows.h>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: PdfAHost.exe LIBRARY INPUT OUTPUT\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    PFN_PdfAConvert convert =
        library ? reinterpret_cast<PFN_PdfAConvert>(reinterpret_cast<void*>(GetProcAddress(library, kPdfAConvertName)))
                : nullptr;
    if (!convert) {
        std::fprintf(stderr, "PdfAHost: cannot load %s\n", argv[1]);
        return 3;
    }
    auto wide = [](const char* ansi) {
        wchar_t w[MAX_PATH * 2] = L"";
        MultiByteToWideChar(CP_ACP, 0, ansi, -1, w, MAX_PATH * 2);
        return std::wstring(w);
    };
    std::printf("converting\n");
    std::fflush(stdout);
    char reason[512] = "";
    int r = convert(wide(argv[2]).c_str(), wide(argv[3]).c_str(), reason, sizeof reason);
    std::printf("result %d %s\n", r, reason);
    return r;
}
