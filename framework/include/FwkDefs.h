// Common definitions of the framework layer: Win32 headers and the export macro.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#ifdef FWK_BUILDING
#define FWK_API __declspec(dllexport)
#else
#define FWK_API __declspec(dllimport)
#endif

typedef const char* LPCTSTR_A;
