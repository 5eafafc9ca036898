// The adaptor library and the entry points bound from it by name.
#pragma once
#include <windows.h>

// The adaptor's entries use the C calling convention (caller clears the stack).
typedef int (*PFN_ZELInitializeEngine)(void* enginePathArea, void* infoBlock);
typedef int (*PFN_ZELMultiImage2File)(int mode, const wchar_t* imageList, int language, int format,
                                      const wchar_t* outputPath);
typedef int (*PFN_ZELUnused)();

struct OcrEngineTable
{
    HMODULE hModule;
    PFN_ZELInitializeEngine pfnInitializeEngine;
    PFN_ZELUnused pfnImage2File;
    PFN_ZELUnused pfnImage2String;
    PFN_ZELUnused pfnArSetImage;
    PFN_ZELUnused pfnArGetSize;
    PFN_ZELUnused pfnArGetBuf;
    PFN_ZELMultiImage2File pfnMultiImage2File;
};

const int kEnginePathAreaBytes = 16640;
const int kEngineInfoBlockBytes = 128;
