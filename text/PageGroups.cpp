/*
 * Turns a document number into a clipped page range, and puts paths into a comma-terminated list
 * or a fixed buffer; the functions share no state.
 */
#include "PageGroups.h"
#include <cstring>

PageRange PagesOfDocument(size_t document, int pagesPerDocument, size_t pageCount)
{
    if (pagesPerDocument <= 0) return PageRange{ 0, pagesPerDocument == 0 ? pageCount : 0 };
    const size_t per = static_cast<size_t>(pagesPerDocument);
    // document * per past pageCount (or past what size_t holds) names no page.
    if (document > pageCount / per) return PageRange{ pageCount, 0 };
    const size_t first = document * per;
    // The division above rounds down, so an exact end gets this far: with 6 pages, 2 each,
    // document 3 starts at 6.
    if (first >= pageCount) return PageRange{ pageCount, 0 };
    const size_t left = pageCount - first;
    return PageRange{ first, left < per ? left : per };
}

bool AppendListEntry(WideText& list, const wchar_t* path)
{
    list += path ? path : L"";
    list += L',';
    return !list.Failed();
}

bool CopyWhole(const wchar_t* text, size_t length, wchar_t* buffer, size_t bufferUnits)
{
    if (!buffer || length >= bufferUnits) return false;
    std::memcpy(buffer, text, sizeof(wchar_t) * length);
    buffer[length] = L'\0';
    return true;
}
