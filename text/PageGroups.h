// Which scanned pages make up each output document, and the bounded copies the adaptor is handed.
#pragma once
#include <cstddef>
#include "Buffers.h"

struct PageRange
{
    size_t first;
    size_t count;
};

// Pages of output document `document` among pageCount pages: all of them when pagesPerDocument is 0
// (every document then holds every page), else pagesPerDocument pages from document x
// pagesPerDocument on, cut at the last page; an empty range past the end. Never overflows.
PageRange PagesOfDocument(size_t document, int pagesPerDocument, size_t pageCount);

// Appends path and the comma that ends each entry of the adaptor's list; false, with the list
// marked failed, when memory runs out.
bool AppendListEntry(WideText& list, const wchar_t* path);

// text and its NUL into buffer; false, with buffer untouched, when it does not fit, so that no
// path is ever handed over cut short.
bool CopyWhole(const wchar_t* text, size_t length, wchar_t* buffer, size_t bufferUnits);
