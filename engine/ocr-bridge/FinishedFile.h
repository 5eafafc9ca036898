// Reads a finished output back before it is renamed into place: a library writer that lost its
// last writes (and did not say so) leaves a file that these checks refuse.
#pragma once
#include <string>
#include <sys/types.h>

namespace ocr_bridge {

// A PDF whose last "startxref" points at a cross-reference table whose every object is where the
// table says, ending in the line "%%EOF". Any bytes lost before the table move it; lost after it,
// the end is missing.
bool PdfComplete(int fd, off_t size, std::string& why);

// A ZIP archive (no ZIP64) whose every member inflates to its recorded size and CRC, with the
// workbook's parts ([Content_Types].xml, xl/workbook.xml, one xl/worksheets/sheetN.xml per sheet)
// and every XML part well nested.
bool WorkbookComplete(const std::string& bytes, size_t sheets, std::string& why);
bool WorkbookComplete(int fd, off_t size, size_t sheets, std::string& why);

// Every element closed in order, one root, nothing but space outside it.
bool XmlWellNested(const std::string& xml);

} // namespace ocr_bridge
