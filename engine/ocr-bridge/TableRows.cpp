#include "TableRows.h"
#include "Engines.h"
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <leptonica/allheaders.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace ocr_bridge {

bool ReadTablesByRows(tesseract::TessBaseAPI& api, const RecognitionJob& job, tesseract::ETEXT_DESC& monitor,
                      PageResult& result)
{
    struct Part
    {
        bool table = false;
        int left = 0, top = 0, right = 0, bottom = 0;
        std::vector<TextLine> lines;
    };
    std::vector<Part> parts;
    bool anyTable = false;
    {
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        if (text) result.text = text.get();
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        bool more = it != nullptr;
        while (more) {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                parts.emplace_back();
                if (it->BlockType() == tesseract::PT_TABLE) {
                    Part& p = parts.back();
                    p.table = anyTable = true;
                    it->BoundingBox(tesseract::RIL_BLOCK, &p.left, &p.top, &p.right, &p.bottom);
                    more = it->Next(tesseract::RIL_BLOCK);
                    continue;
                }
            }
            if (parts.empty()) parts.emplace_back();
            if (!it->Empty(tesseract::RIL_WORD)) {
                std::vector<TextLine>& lines = parts.back().lines;
                if (lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) lines.emplace_back();
                Word w;
                std::unique_ptr<char[]> wordText(it->GetUTF8Text(tesseract::RIL_WORD));
                if (wordText) w.text = wordText.get();
                it->BoundingBox(tesseract::RIL_WORD, &w.left, &w.top, &w.right, &w.bottom);
                lines.back().words.push_back(std::move(w));
            }
            more = it->Next(tesseract::RIL_WORD);
        }
    }
    bool ok = true;
    if (anyTable) {
        Pix* image = api.GetInputImage();
        const int width = image ? pixGetWidth(image) : 0, height = image ? pixGetHeight(image) : 0;
        // The layout's box is tight on the ink; the table mode wants some white around it.
        const int margin = 12;
        api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.tablePageSegmentation));
        for (Part& p : parts) {
            if (!p.table) continue;
            const int left = std::max(0, p.left - margin), top = std::max(0, p.top - margin);
            const int right = std::min(width, p.right + margin), bottom = std::min(height, p.bottom + margin);
            if (right <= left || bottom <= top) continue;
            api.SetRectangle(left, top, right - left, bottom - top);
            if (api.Recognize(&monitor) != 0 || monitor.deadline_exceeded()) {
                ok = false;
                break;
            }
            p.lines = Extract(api).lines;
        }
        api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.pageSegmentation));
    }
    for (Part& p : parts)
        for (TextLine& l : p.lines) result.lines.push_back(std::move(l));
    return ok;
}

} // namespace ocr_bridge
