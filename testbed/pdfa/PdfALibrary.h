// The reference installation's PDF/A library, the one that the registry value "BrennixPDFA
// Library" (HKEY_LOCAL_MACHINE\Software\Corvane Corp\Common Files) names: a host that finds the
// descriptor's pdfA set after a PDF document loads it and converts the document with its export.
// Under Wine it runs Ghostscript's pdfwrite natively (PDF/A-2b with an sRGB output intent).
#pragma once
#include <windows.h>

extern "C" {

// Converts the PDF at input to PDF/A-2b at output (the same path is fine: the result replaces it
// only when complete). Returns 0 on success; otherwise one of the codes below, with an ASCII
// reason in reason (at most reasonBytes bytes, terminator included) when reason is not null.
typedef int(__cdecl* PFN_PdfAConvert)(const wchar_t* input, const wchar_t* output, char* reason, int reasonBytes);
int __cdecl PdfAConvert(const wchar_t* input, const wchar_t* output, char* reason,
                        int reasonBytes);
}

const char kPdfAConvertName[] = "PdfAConvert";

enum PdfAResult
{
    kPdfAOk = 0,
    kPdfABadArgument = 1,  // no input or output
    kPdfANotUnderWine = 2,
    kPdfAPathNotMapped = 3, // Wine cannot map a path (its folder is missing)
    kPdfANoProfile = 4,     // no sRGB ICC profile or no output intent definition installed
    kPdfAConverterFailed = 5, // Ghostscript failed, did not start or wrote nothing
    kPdfAWriteFailed = 6,   // the result could not replace the output
};
