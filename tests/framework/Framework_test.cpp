// The framework layer's pieces the plug-in leans on: strings, arrays, conversion, exceptions and
// the module-state guard.
#include "TestSupport.h"

TEST(CString, EditingAndFormatting)
{
    CString s("C:\\Scan\\doc.");
    EXPECT_EQ(12, s.GetLength());
    EXPECT_EQ(7, s.ReverseFind('\\'));
    EXPECT_EQ(CString("doc."), s.Mid(8));
    EXPECT_EQ(CString("C:"), s.Left(2));
    EXPECT_EQ(CString(""), s.Mid(40));
    EXPECT_EQ(3, s.Find("Scan"));
    EXPECT_EQ(-1, s.Find('z'));
    s += "pdf";
    EXPECT_EQ(CString("C:\\Scan\\doc.pdf"), s);

    // Assigning a string its own text, or a part of it, keeps the text intact.
    s = s.GetString() + 8;
    EXPECT_EQ(CString("doc.pdf"), s);
    s += s;
    EXPECT_EQ(CString("doc.pdfdoc.pdf"), s);

    CString f;
    f.Format("%d,%s,%d", 2, "German", 7);
    EXPECT_EQ(CString("2,German,7"), f);
    std::string big(5000, 'q');
    f.Format("[%s]", big.c_str());
    EXPECT_EQ(5002, f.GetLength());

    char* p = f.GetBuffer(10);
    lstrcpyA(p, "abc");
    f.ReleaseBuffer();
    EXPECT_EQ(3, f.GetLength());
    EXPECT_EQ(CString("abc"), f);
}

TEST(CString, LoadStringReadsTheCurrentResources)
{
    CString s("unchanged");
    EXPECT_TRUE(s.LoadString(3));
    EXPECT_EQ(CString("#test document"), s);
    CString missing("unchanged");
    EXPECT_FALSE(missing.LoadString(4000));
    EXPECT_EQ(CString("unchanged"), missing);
}

TEST(CStringArray, OutOfRangeIndexThrowsInvalidArgumentAcrossModules)
{
    CStringArray a;
    a.Add("0");
    a.Add("1");
    EXPECT_EQ(2, a.GetSize());
    EXPECT_EQ(CString("1"), a.GetAt(1));
    // Thrown inside the framework DLL, caught here: both share one GCC runtime.
    for (INT_PTR bad : { INT_PTR(-1), INT_PTR(2), INT_PTR(1000) }) {
        bool caught = false;
        try {
            a.GetAt(bad);
        } catch (CInvalidArgException* e) {
            caught = true;
            e->Delete();
        }
        EXPECT_TRUE(caught) << bad;
    }
    a.Add(a.GetAt(0)); // adding an element of the array itself
    EXPECT_EQ(CString("0"), a.GetAt(2));
    a.RemoveAt(0);
    EXPECT_EQ(CString("1"), a.GetAt(0));
    a.RemoveAll();
    EXPECT_EQ(0, a.GetSize());
}

TEST(CDWordArray, GrowsAndKeepsOrder)
{
    CDWordArray a;
    for (DWORD i = 0; i < 1000; ++i) a.Add(i * 3);
    ASSERT_EQ(1000, a.GetSize());
    EXPECT_EQ(2997u, a.GetAt(999));
    a.RemoveAll();
    EXPECT_EQ(0, a.GetSize());
}

TEST(CA2W, ConvertsShortAndLongTextsAlike)
{
    // lengths around the 128-character inline buffer
    for (int n : { 0, 1, 127, 128, 129, 300, 20000 }) {
        std::string text(n, 'a');
        if (n > 2) text[n / 2] = static_cast<char>(0xE9); // é in code page 1252
        CA2W w(text.c_str(), CP_ACP);
        ASSERT_NE(nullptr, w.c_str());
        EXPECT_EQ(static_cast<size_t>(n), wcslen(w)) << n;
        if (n > 2) {
            EXPECT_EQ(L'\u00e9', w.c_str()[n / 2]) << n;
        }
    }
}

TEST(ModuleState, GuardRestoresThePreviousStateWhenAnExceptionLeaves)
{
    AFX_MODULE_STATE* host = AfxGetModuleState();
    AFX_MODULE_STATE other(TRUE);
    other.m_hCurrentResourceHandle = reinterpret_cast<HINSTANCE>(0x1234);
    try {
        AFX_MANAGE_STATE(&other);
        EXPECT_EQ(&other, AfxGetModuleState());
        EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x1234), AfxGetResourceHandle());
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        e->Delete();
    }
    EXPECT_EQ(host, AfxGetModuleState());
    EXPECT_EQ(GetModuleHandleA(nullptr), AfxGetResourceHandle());
}
