// Any UTF-8 pages through the recogniser's RTF writer and back through a reader of RTF: the same
// text, less what the writer drops on purpose (control codes, a page's last line ends), with
// malformed UTF-8 as U+FFFD.
#include "FuzzInput.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include <vector>

namespace {

// What a reader must get back from one page.
void ExpectedPage(const std::string& page, std::string& out)
{
    size_t end = page.find_last_not_of("\n\r");
    if (end == std::string::npos) return;
    size_t pos = 0;
    while (pos <= end) {
        size_t nl = page.find('\n', pos);
        if (nl == std::string::npos || nl > end) nl = end + 1;
        const std::string line = page.substr(pos, nl - pos);
        size_t at = 0;
        while (at < line.size()) {
            unsigned cp = ocr_bridge::NextCodePoint(line, at);
            if (cp == '\t') out += '\t';
            else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
            else ocr_bridge::AppendUtf8(out, cp);
        }
        out += '\n';
        pos = nl + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const unsigned pageCount = in.Number<uint8_t>() % 5;
    std::vector<std::string> pages;
    for (unsigned p = 0; p < pageCount; ++p) pages.push_back(p + 1 == pageCount ? in.Rest() : in.Text());

    std::string expected;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) expected += '\f';
        ExpectedPage(pages[p], expected);
    }
    const std::string rtf = ocr_bridge::RtfDocument(pages);
    std::string text;
    FUZZ_CHECK(rtf_reader::ReadRtf(rtf, text));
    FUZZ_CHECK(text == expected);
    return 0;
}
