// The string's data block as the host's framework shares it: blocks that another manager made are
// given back to it, never written, and our own shared blocks are copied before a write.
#include "TestSupport.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A host's manager: counts what it is given back.
class HostManager : public CStringManager
{
public:
    CStringData* Allocate(int n, int charSize) override
    {
        auto* d = static_cast<CStringData*>(std::malloc(sizeof(CStringData) + (n + 1) * charSize));
        d->pStringMgr = this;
        d->nDataLength = 0;
        d->nAllocLength = n;
        d->nRefs = 1;
        return d;
    }
    void Free(CStringData* d) override
    {
        ++frees;
        std::free(d);
    }
    CStringData* Reallocate(CStringData*, int, int) override { return nullptr; }
    CStringData* GetNilString() override { return nullptr; }
    CStringManager* Clone() override { return this; }
    int frees = 0;
};

CStringData* BlockOf(const CString& s) { return reinterpret_cast<CStringData*>(const_cast<char*>(s.GetString())) - 1; }

// A CString on a block of the host's, with refs owners in all (the host keeps refs - 1 of them).
struct HostString
{
    HostString(HostManager& m, const char* text, long refs)
    {
        int n = static_cast<int>(std::strlen(text));
        block = m.Allocate(n + 8, 1);
        std::memcpy(block->data(), text, n + 1);
        block->nDataLength = n;
        block->nRefs = refs;
        char* chars = block->data();
        std::memcpy(storage, &chars, sizeof chars);
    }
    CString& String() { return *reinterpret_cast<CString*>(storage); }
    alignas(CString) unsigned char storage[sizeof(CString)];
    CStringData* block;
};

} // namespace

TEST(CStringBlock, TheBlockInFrontOfTheCharactersIsTheHostFrameworksLayout)
{
    CString s("hello");
    s += ", world";
    const CStringData* d = BlockOf(s);
    EXPECT_EQ(12, d->nDataLength);
    EXPECT_GE(d->nAllocLength, 12);
    EXPECT_EQ(1, d->nRefs);
    EXPECT_EQ(d->pStringMgr, BlockOf(CString("x"))->pStringMgr) << "every framework string has the framework's manager";
    EXPECT_EQ(sizeof(void*), sizeof s);
    EXPECT_EQ(16u, sizeof(CStringData));
    const CStringData* empty = BlockOf(CString());
    EXPECT_EQ(0, empty->nDataLength);
    EXPECT_GE(empty->nRefs, 2) << "the empty string's block is never freed";
}

TEST(CStringBlock, AHostsStringGoesBackToTheHostsManagerOnce)
{
    // owners in all | host frees once the plug-in's string is gone
    struct Case { long refs; int frees; };
    const Case cases[] = { { 1, 1 }, { 2, 0 }, { 5, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refs);
        HostManager host;
        HostString h(host, "C:\\scan\\page 1.tif", c.refs);
        EXPECT_EQ(CString("C:\\scan\\page 1.tif"), h.String());
        EXPECT_EQ(18, h.String().GetLength());
        h.String().~CString();
        EXPECT_EQ(c.frees, host.frees);
        if (c.refs > 1) {
            EXPECT_EQ(c.refs - 1, h.block->nRefs);
            host.Free(h.block);
        }
    }
}

TEST(CStringBlock, AHostsStringIsNeverWrittenInPlace)
{
    // each edit of a plug-in string that shares a host block; the host's text stays as it was
    struct Case { const char* name; void (*edit)(CString&); const char* result; };
    const Case cases[] = {
        { "append", [](CString& s) { s += "!"; }, "scan.txt!" },
        { "set a character", [](CString& s) { s.SetAt(0, 'S'); }, "Scan.txt" },
        { "buffer", [](CString& s) { s.GetBuffer(4)[0] = 'x'; s.ReleaseBuffer(); }, "xcan.txt" },
        { "assign", [](CString& s) { s = "other"; }, "other" },
        { "empty", [](CString& s) { s.Empty(); }, "" },
        { "format", [](CString& s) { s.Format("%d", 42); }, "42" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostManager host;
        HostString h(host, "scan.txt", 2);
        c.edit(h.String());
        EXPECT_EQ(CString(c.result), h.String());
        EXPECT_STREQ("scan.txt", h.block->data());
        EXPECT_EQ(8, h.block->nDataLength);
        EXPECT_EQ(1, h.block->nRefs) << "the plug-in let go of the host's block when it copied";
        EXPECT_NE(h.block, BlockOf(h.String()));
        h.String().~CString();
        EXPECT_EQ(0, host.frees);
        host.Free(h.block);
    }
}

TEST(CStringBlock, CopiesOfAHostsStringAreOurOwnAndCopiesOfOursShare)
{
    HostManager host;
    HostString h(host, "from the host", 1);
    {
        CString copy(h.String());
        EXPECT_EQ(CString("from the host"), copy);
        EXPECT_NE(static_cast<CStringManager*>(&host), BlockOf(copy)->pStringMgr);
        EXPECT_EQ(1, h.block->nRefs);

        CString shared(copy);
        EXPECT_EQ(BlockOf(copy), BlockOf(shared));
        EXPECT_EQ(2, BlockOf(copy)->nRefs);
        shared += " and more";
        EXPECT_EQ(CString("from the host"), copy) << "a write to one copy changed the other";
        EXPECT_EQ(CString("from the host and more"), shared);
        EXPECT_EQ(1, BlockOf(copy)->nRefs);
        EXPECT_EQ(1, BlockOf(shared)->nRefs);
    }
    h.String().~CString();
    EXPECT_EQ(1, host.frees);
}
