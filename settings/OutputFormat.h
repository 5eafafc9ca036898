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
    UINT extensionId;   // string ".txt" and so on
    UINT displayNameId; // string "Plain Text (*.txt)" and so on
    int engineCode;     // the adaptor's format code
};

const OutputFormat kOutputFormats[kFormatCount] = {
    { IDS_EXT_TXT, IDS_FORMAT_TXT, 0 },
    { IDS_EXT_PDF, IDS_FORMAT_PDF, 3 },
    { IDS_EXT_RTF, IDS_FORMAT_RTF, 1 },
    { IDS_EXT_XLS, IDS_FORMAT_XLS, 2 },
};

inline bool IsFormatIndex(int format) { return format >= 0 && format < kFormatCount; }

// The adaptor's code for a format index; an index outside the list gives plain text's.
inline int EngineFormatCode(int format) { return kOutputFormats[IsFormatIndex(format) ? format : kFormatText].engineCode; }

// The extension of a format as the current resources give it, dot included (".pdf").
CString FormatExtension(int format);
// The same without its dot ("pdf"), as output paths and the host take it.
CString FormatExtensionNoDot(int format);
