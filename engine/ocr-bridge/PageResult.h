// What recognition keeps of one page for the writers.
#pragma once
#include "SheetLayout.h"
#include <string>
#include <vector>

namespace ocr_bridge {

struct PageResult
{
    std::string text;             // Tesseract's UTF-8 text of the page
    std::vector<TextLine> lines;  // its text lines with word boxes, in reading order
};

} // namespace ocr_bridge
