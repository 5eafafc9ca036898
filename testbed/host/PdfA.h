// What a host does with the descriptor's pdfA after a scan: each PDF document the plug-in wrote
// is converted to PDF/A by the library that the registry value "BrennixPDFA Library"
// (HKEY_LOCAL_MACHINE\Software\Corvane Corp\Common Files) names.
#pragma once
#include "Host.h"

// Nothing when pdfA is not set or the documents are not PDF, and only a line when no library is
// registered. Prints one "pdfa FILE: ..." line per document whose file exists; false when the
// registered library cannot be loaded or a conversion fails (the document's file then stays as the
// plug-in wrote it).
bool ConvertDocumentsToPdfA(HostSession& s, const OcrDescriptor* descriptor, const std::vector<std::string>& outputs);
