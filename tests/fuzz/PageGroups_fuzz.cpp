// Page grouping over any counts, and the bounded copy of any text: no range past the pages, no
// overflow, no write past the buffer, never a copy cut short.
#include "FuzzInput.h"
#include "PageGroups.h"
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t document = in.Number<size_t>();
    const int perDocument = in.Number<int>();
    const size_t pages = in.Number<size_t>();
    const size_t units = in.Number<uint16_t>() % 600;

    PageRange r = PagesOfDocument(document, perDocument, pages);
    FUZZ_CHECK(r.count <= pages);
    FUZZ_CHECK(r.first <= pages && r.count <= pages - r.first);
    if (perDocument > 0) FUZZ_CHECK(r.count <= static_cast<size_t>(perDocument));
    if (perDocument == 0) FUZZ_CHECK(r.first == 0 && r.count == pages);

    const std::string rest = in.Rest();
    std::wstring text;
    for (unsigned char c : rest) text += static_cast<wchar_t>(c ? c : L'?');
    WideText list;
    FUZZ_CHECK(AppendListEntry(list, text.c_str()));
    FUZZ_CHECK(list.size() == text.size() + 1 && list[list.size() - 1] == L',');

    std::unique_ptr<wchar_t[]> buffer(new wchar_t[units ? units : 1]);
    buffer[0] = L'X';
    if (CopyWhole(text.c_str(), text.size(), buffer.get(), units)) {
        FUZZ_CHECK(text.size() < units);
        FUZZ_CHECK(text.compare(0, text.size(), buffer.get(), text.size()) == 0 && buffer[text.size()] == L'\0');
    } else {
        FUZZ_CHECK(text.size() >= units);
        FUZZ_CHECK(buffer[0] == L'X');
    }
    return 0;
}
