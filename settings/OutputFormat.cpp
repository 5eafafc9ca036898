/*
 * Looks up a format's extension in the string resources, with the built-in table as fallback.
 */
#include "OutputFormat.h"

CString FormatExtension(int format)
{
    const OutputFormat& f = kOutputFormats[IsFormatIndex(format) ? format : kFormatText];
    CString extension;
    extension.LoadString(f.extensionId);
    const int length = extension.GetLength() - 1;
    // ".pdf" gives 3 and passes; an empty text gives -1.
    if (length < 1 || length >= kHostExtensionBytes) extension = f.builtInExtension;
    return extension;
}

CString FormatExtensionNoDot(int format) { return FormatExtension(format).Mid(1); }
