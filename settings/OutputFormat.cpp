#include "OutputFormat.h"

CString FormatExtension(int format)
{
    CString extension;
    extension.LoadString(kOutputFormats[IsFormatIndex(format) ? format : kFormatText].extensionId);
    return extension;
}

CString FormatExtensionNoDot(int format) { return FormatExtension(format).Mid(1); }
