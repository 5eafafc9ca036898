// CRegExt over the real registry: copies, opening below a parent, and reads that check what is stored.
#include "TestSupport.h"
#include <cstring>

using namespace testing_support;

namespace {

const unsigned char kMarker = 0xA5;

struct Buffer
{
    explicit Buffer(size_t size) : bytes(size + 16, kMarker), size(static_cast<DWORD>(size)) {}
    char* data() { return bytes.data(); }
    // True when nothing at or after the given offset was written.
    bool UntouchedFrom(size_t offset) const
    {
        for (size_t i = offset; i < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) != kMarker) return false;
        return true;
    }
    std::vector<char> bytes;
    DWORD size;
};

} // namespace

TEST(CRegExt, CopyNamesTheSameKeyAndLivesOnItsOwn)
{
    ScratchKey scratch;
    CRegExt copy;
    {
        CRegExt key = scratch.Key();
        ASSERT_TRUE(key.IsOpen());
        copy = CRegExt(key);
        ASSERT_TRUE(copy.IsOpen());
        EXPECT_NE(key.GetHandle(), copy.GetHandle());
        EXPECT_EQ(1, key.SetDWord(42, "Answer"));
    }
    // The original is gone; the copy still reads and writes the same key.
    unsigned long v = 0;
    EXPECT_EQ(1, copy.GetDWord(v, "Answer"));
    EXPECT_EQ(42u, v);
    EXPECT_EQ(1, copy.SetString("text", "Name"));
    std::string s;
    EXPECT_TRUE(scratch.GetString("", "Name", s));
    EXPECT_EQ("text", s);
}

TEST(CRegExt, OpenBelowParentCreateCloseAndReopen)
{
    ScratchKey scratch;
    scratch.SetString("A\\B", "Exe RegPath", "C:\\Engine");
    CRegExt parent = scratch.Key();

    CRegExt key;
    EXPECT_EQ(0, key.OpenReadOnly("Missing", parent));
    EXPECT_FALSE(key.IsOpen());
    ASSERT_EQ(1, key.OpenReadOnly("A\\B", parent));
    char buffer[260] = "";
    EXPECT_EQ(1, key.GetString(buffer, "Exe RegPath", sizeof buffer));
    EXPECT_STREQ("C:\\Engine", buffer);
    // Opened for reading only.
    EXPECT_EQ(0, key.SetDWord(1, "Refused"));

    EXPECT_EQ(1, key.CreateKey("Private", parent, 0x2001F));
    EXPECT_TRUE(scratch.Exists("Private"));
    EXPECT_EQ(1, key.SetDWord(7, "Format"));
    key.Close();
    EXPECT_FALSE(key.IsOpen());
    unsigned long v = 99;
    EXPECT_EQ(0, key.GetDWord(v, "Format"));
    EXPECT_EQ(0u, v);

    ASSERT_EQ(1, key.CreateKey("Private", parent, 0x2001F));
    EXPECT_EQ(1, key.GetDWord(v, "Format"));
    EXPECT_EQ(7u, v);

    CRegExt machine;
    EXPECT_EQ(0, machine.Open(HKEY_LOCAL_MACHINE, "Software", 0x20019));
    EXPECT_NE(0, machine.Open(HKEY_LOCAL_MACHINE, "Software\\No Such Key Here", 0x20019));
    EXPECT_FALSE(machine.IsOpen());
}

TEST(CRegExt, EveryReadFailsOnAnObjectWithoutKey)
{
    CRegExt none;
    Buffer b(260);
    EXPECT_EQ(0, none.GetString(b.data(), "1", b.size));
    EXPECT_TRUE(b.UntouchedFrom(0));
    unsigned long v = 0xdeadbeef;
    EXPECT_EQ(0, none.GetDWord(v, "x"));
    EXPECT_EQ(0u, v);
    EXPECT_EQ(0, none.GetDWord(v, 17, "x"));
    EXPECT_EQ(17u, v);
    EXPECT_EQ(0, none.SetString("a", "b"));
    EXPECT_EQ(0, none.SetDWord(1, "b"));
    CRegExt child;
    EXPECT_EQ(0, child.OpenReadOnly("Software", none));
    EXPECT_EQ(0, child.CreateKey("Private", none, 0x2001F));
}

TEST(CRegExt, StringReadsCheckTypeAndSize)
{
    ScratchKey scratch;
    const std::string s259(259, 'x'), s260(260, 'y');
    scratch.SetString("", "fits", s259);
    scratch.SetString("", "too long", s260);
    scratch.SetString("", "expand", "%SystemRoot%\\x", REG_EXPAND_SZ);
    scratch.SetString("", "empty", "");
    scratch.SetRaw("", "no terminator", REG_SZ, "abc", 3);
    scratch.SetRaw("", "binary", REG_BINARY, "abc", 4);
    scratch.SetDWord("", "number", 5);
    // A stored text of exactly the buffer's size has no room for the terminator.
    scratch.SetRaw("", "unterminated full", REG_SZ, s260.data(), 260);
    CRegExt key = scratch.Key();

    // value name            buffer  result  expected text
    struct Case { const char* name; size_t size; int result; const char* text; };
    const std::string fits = s259;
    const Case cases[] = {
        { "fits", 260, 1, fits.c_str() },
        { "fits", 259, 0, nullptr },
        { "too long", 260, 0, nullptr },
        { "too long", 500, 1, s260.c_str() },
        { "expand", 260, 1, "%SystemRoot%\\x" },
        { "empty", 1, 1, "" },
        { "no terminator", 4, 1, "abc" },
        { "no terminator", 3, 0, nullptr },
        { "unterminated full", 260, 0, nullptr },
        { "binary", 260, 0, nullptr },
        { "number", 260, 0, nullptr },
        { "missing", 260, 0, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(c.size));
        Buffer b(c.size);
        EXPECT_EQ(c.result, key.GetString(b.data(), c.name, b.size));
        if (c.result) {
            EXPECT_STREQ(c.text, b.data());
            EXPECT_TRUE(b.UntouchedFrom(std::strlen(c.text) + 1));
        } else {
            EXPECT_TRUE(b.UntouchedFrom(0));
        }
    }
}

TEST(CRegExt, DWordReadsCheckTypeAndSize)
{
    ScratchKey scratch;
    scratch.SetDWord("", "number", 3);
    scratch.SetString("", "text", "3");
    const unsigned char eight[8] = { 3, 0, 0, 0, 0, 0, 0, 0 };
    scratch.SetRaw("", "qword", REG_QWORD, eight, 8);
    scratch.SetRaw("", "short", REG_DWORD, eight, 2);
    scratch.SetRaw("", "binary4", REG_BINARY, eight, 4);
    CRegExt key = scratch.Key();

    // value name   result  value
    struct Case { const char* name; int result; unsigned long value; };
    const Case cases[] = {
        { "number", 1, 3 }, { "text", 0, 0 }, { "qword", 0, 0 }, { "short", 0, 0 }, { "binary4", 0, 0 }, { "missing", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long v = 0xdeadbeef;
        EXPECT_EQ(c.result, key.GetDWord(v, c.name));
        EXPECT_EQ(c.value, v);
        unsigned long d = 0xdeadbeef;
        key.GetDWord(d, 77, c.name);
        EXPECT_EQ(c.result ? c.value : 77u, d);
    }
}
