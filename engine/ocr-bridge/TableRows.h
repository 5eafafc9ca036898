// Tables read again by rows, for the workbook.
#pragma once
#include "PageResult.h"
#include "RecognitionJob.h"

namespace tesseract {
class TessBaseAPI;
class ETEXT_DESC;
}

namespace ocr_bridge {

// Lines of a page in the layout's reading order, where each table is read again by rows in the
// table mode and stands as its rows of cells: that layout reads a table column by column and drops
// lone numbers, the table mode would read a page of two columns across both. The tables are the
// ruled ones (TableLines, read from a copy without the rules), the ones set without lines that
// the layout's words show (TableGrid) and the blocks the layout calls tables. False when
// recognition fails or the page runs out of time.
bool ReadTablesByRows(tesseract::TessBaseAPI& api, const RecognitionJob& job, tesseract::ETEXT_DESC& monitor,
                      PageResult& result);

} // namespace ocr_bridge
