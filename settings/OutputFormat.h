// The output formats: index as stored and offered, extension, engine code and display name.
#pragma once
#include "Framework.h"
#include "resource.h"

enum OutputFormatIndex
{
    kFormatText = 0,
    kFormatPdf = 1,
    kFormatRtf = 2,
    kFormatExcel = 3,
};

// Every per-format list has one entry per format.
const int kFormatCount = 4;

struct OutputFormat
{
    UINT extensionId;             // string ".txt" and so on
    UINT displayNameId;           // string "Plain Text (*.txt)" and so on
    int engineCode;               // the adaptor's format code
    const char* builtInExtension; // when the resources' text cannot serve
};

const OutputFormat kOutputFormats[kFormatCount] = {
    { IDS_EXT_TXT, IDS_FORMAT_TXT, 0, ".txt" },
    { IDS_EXT_PDF, IDS_FORMAT_PDF, 3, ".pdf" },
    { IDS_EXT_RTF, IDS_FORMAT_RTF, 1, ".rtf" },
    { IDS_EXT_XLS, IDS_FORMAT_XLS, 2, ".xls" },
};

// The host's extension buffer has no stated size; every extension it was ever handed, and its NUL,
// fit in four bytes, so no more is ever written there.
const int kHostExtensionBytes = 4;

inline bool IsFormatIndex(int format) { return format >= 0 && format < kFormatCount; }

// The adaptor's code for a format index; an index outside the list gives plain text's.
inline int EngineFormatCode(int format) { return kOutputFormats[IsFormatIndex(format) ? format : kFormatText].engineCode; }

// The extension of a format as the current resources give it, dot included (".pdf"); a text whose
// part after the dot is empty or does not fit the host's buffer gives the built-in extension, so
// that the host, the conversion and the file class lookup always agree on it.
CString FormatExtension(int format);
// The same without its dot ("pdf"), as output paths and the host take it.
CString FormatExtensionNoDot(int format);
