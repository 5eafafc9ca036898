/*
 * Tests three text helpers: the page range given to one of several documents, the list entry that
 * ends with a comma, and the wide copy that either fits whole or is refused. Two of the tests walk
 * a table of cases under a scoped trace that names the failing row; the list test builds one text
 * step by step.
 */
#include "PageGroups.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <string>

TEST(PageGroups, PagesOfDocument)
{
    struct Case { size_t document; int perDocument; size_t pages; size_t first; size_t count; };
    const Case cases[] = {
        // document  per doc  pages    first  count
        { 0, 0, 5, 0, 5 },          // one document of all pages
        { 3, 0, 5, 0, 5 },          // every document gets all pages
        { 0, 2, 5, 0, 2 },
        { 1, 2, 5, 2, 2 },
        { 2, 2, 5, 4, 1 },          // the last document is cut at the last page
        { 3, 2, 5, 5, 0 },          // past the end: nothing
        { 0, 99, 3, 0, 3 },
        { 0, 1, 0, 0, 0 },
        { SIZE_MAX, 99, 10, 10, 0 }, // would overflow
        { SIZE_MAX / 2, 3, SIZE_MAX, 0, 0 },
        { 0, -1, 5, 0, 0 },
    };
    // Document 1 with 2 pages each of 5 starts at 1 * 2 = 2; document 2 starts at 4, where only
    // one page is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.document << " / " << c.perDocument << " / " << c.pages);
        PageRange r = PagesOfDocument(c.document, c.perDocument, c.pages);
        EXPECT_EQ(c.count, r.count);
        // The start is compared only when pages are expected, so an empty range may report
        // whatever start it likes.
        if (c.count) EXPECT_EQ(c.first, r.first);
        EXPECT_LE(r.count, c.pages);
        if (r.count) EXPECT_LE(r.first + r.count, c.pages);
    }
}

TEST(PageGroups, ListEntriesEndWithAComma)
{
    WideText list;
    EXPECT_TRUE(AppendListEntry(list, L"C:\\a.png"));
    EXPECT_TRUE(AppendListEntry(list, L"C:\\b.png"));
    EXPECT_TRUE(AppendListEntry(list, nullptr));
    EXPECT_STREQ(L"C:\\a.png,C:\\b.png,,", list.c_str());
    // 8 + 1 for each of the two paths, and 1 for the null entry, which adds just its comma.
    EXPECT_EQ(19u, list.size());
}

TEST(PageGroups, CopyWholeNeverCuts)
{
    struct Case { size_t length; bool fits; };
    const Case cases[] = {
        // length   fits 260 units with its NUL
        { 0, true }, { 259, true }, { 260, false }, { 5000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::wstring text(c.length, L'w');
        // One unit more than the 260 passed below: the last keeps its mark unless the copy writes
        // too far.
        wchar_t buffer[261];
        for (wchar_t& u : buffer) u = L'X';
        EXPECT_EQ(c.fits, CopyWhole(text.c_str(), text.size(), buffer, 260));
        if (c.fits) EXPECT_EQ(text, buffer);
        else EXPECT_EQ(L'X', buffer[0]);
        EXPECT_EQ(L'X', buffer[260]);
    }
}
