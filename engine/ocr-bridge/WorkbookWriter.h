// Recognised pages as a workbook (Office Open XML, written by libxlsxwriter): one sheet per page,
// one row per text line, cells split at wide gaps (a table's row has its own cells), numbers stored
// as numbers in a format that shows their printed decimals.
#pragma once
#include "PageResult.h"
#include <string>
#include <vector>

namespace ocr_bridge {

// Writes the workbook to path; false (with a reason) when it cannot be written.
bool WriteWorkbook(const std::string& path, const std::vector<PageResult>& pages, std::string& error);

} // namespace ocr_bridge
