// Tables read again by rows, for the workbook.
#pragma once
#include "PageResult.h"
#include "Recognizer.h"

namespace tesseract {
class TessBaseAPI;
class ETEXT_DESC;
}

namespace ocr_bridge {

// Lines of a page in the layout's reading order, where a block that the automatic layout finds to
// be a table is read again by rows in the table mode: that layout reads a table column by column
// and drops lone numbers, the table mode would read a page of two columns across both.
bool ReadTablesByRows(tesseract::TessBaseAPI& api, const RecognitionJob& job, tesseract::ETEXT_DESC& monitor,
                      PageResult& result);

} // namespace ocr_bridge
