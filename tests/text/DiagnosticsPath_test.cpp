// The diagnostics folder's text side: dotted pieces, "Root.ini" lines, the maker's INI names, the
// folder chain.
#include "DiagnosticsPath.h"
#include "GuardedBuffer.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the texts into standard strings, so that EXPECT_EQ can compare and print whole folder
// lists.
std::vector<std::string> Strings(const List<Text>& texts)
{
    std::vector<std::string> out;
    for (const Text& t : texts) out.push_back(t.c_str());
    return out;
}

// The plug-in's path buffers.
const size_t kPathBytes = 260;

} // namespace

// The path is split at backslashes, and each piece after the first is dropped if it has a dot:
// "C:\Tools.v2\Pagenta\Pagenta.exe" loses "Tools.v2" and "Pagenta.exe", which leaves "C:\Pagenta".
// Empty pieces go too, so leading, doubled and trailing backslashes vanish.
TEST(DiagnosticsPath, StripDottedComponentsKeepsTheFirstPieceAndEveryLaterOneWithoutADot)
{
    struct Case { const char* path; const char* stripped; };
    // path                                         after the rewrite
    const Case cases[] = {
        { "C:\\Program Files\\Pagenta\\Pagenta.exe", "C:\\Program Files\\Pagenta" },
        { "C:\\Tools.v2\\Pagenta\\Pagenta.exe", "C:\\Pagenta" },
        { "a.b\\c.d\\e", "a.b\\e" },
        { "\\\\server\\share\\app\\x.exe", "server\\share\\app" },
        { "C:\\a\\\\b\\", "C:\\a\\b" },
        { "C:\\", "C:" },
        { "C:", "C:" },
        { "x.exe", "x.exe" },
        { "C:\\Pg\\..\\Host", "C:\\Pg\\Host" },
        { "\\\\\\", "\\\\\\" }, // no piece: unchanged
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The rewrite happens in place, and the buffer holds just the path and its terminator, so
        // a result longer than its input would hit the guard.
        GuardedBuffer buffer(std::strlen(c.path) + 1);
        std::memcpy(buffer.Data(), c.path, buffer.size);
        StripDottedComponents(buffer.Data());
        EXPECT_STREQ(c.stripped, buffer.Data());
        EXPECT_TRUE(buffer.GuardIntact());
    }
    StripDottedComponents(nullptr);
}

// Value and host folder are compared without their dotted pieces, which is how a file can name its
// folder: "C:\Pg\Host\Twain.ds" loses "Twain.ds" and matches, while "C:\Pg\Host\Sub\Twain.ds"
// keeps "Sub" and does not. Spaces beside the "=" are not trimmed, so they spoil the key or the
// value.
TEST(DiagnosticsPath, RootIniLineNamesTheHostFolderByEitherKeyInAnyLetterCase)
{
    const char host[] = "C:\\Pg\\Host";
    // The value has 274 characters, too many for 260 bytes. Its last piece has a dot, so stripping
    // it would leave exactly the host folder; the length alone must make the answer false.
    const std::string longValue = "SYSTEM DIRECTORY=C:\\Pg\\Host\\" + std::string(260, 'x') + ".ds";
    struct Case { std::string line; bool names; };
    // line of the "Root.ini"                                    names C:\Pg\Host
    const Case cases[] = {
        { "SYSTEM DIRECTORY=C:\\Pg\\Host", true },
        { "system directory=c:\\pg\\HOST", true },
        { "TWAIN PATHNAME=C:\\Pg\\Host\\Twain.ds", true },      // a file in the folder
        { "Twain Pathname=c:\\PG\\host\\", true },
        { "SYSTEM DIRECTORY=C:\\Pg\\v1.2\\Host", true },        // dotted pieces drop on both sides
        { "TWAIN PATHNAME=C:\\Pg\\Host\\Sub\\Twain.ds", false },
        { "SYSTEM DIRECTORY=C:\\Pg", false },
        { "SYSTEM DIRECTORY =C:\\Pg\\Host", false },            // the key is everything before "="
        { "SYSTEM DIRECTORY= C:\\Pg\\Host", false },
        { "SYSTEM DIRECTORY=C:\\Pg\\Host=1", false },           // the value runs to the line end
        { "SYSTEM DIRECTORY", false },
        { "SYSTEMDIRECTORY=C:\\Pg\\Host", false },
        { "INSTALL DIRECTORY=C:\\Pg\\Host", false },
        { "=C:\\Pg\\Host", false },
        { longValue, false },                                  // does not fit a path buffer
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.names, RootIniLineNamesFolder(c.line.c_str(), host, kPathBytes));
    }
    // Without a host folder nothing matches, not even an empty value.
    EXPECT_FALSE(RootIniLineNamesFolder("SYSTEM DIRECTORY=", "", kPathBytes));
    EXPECT_FALSE(RootIniLineNamesFolder(nullptr, host, kPathBytes));
}

// The quotation marks are part of the key name. Four digits are a minimum width: 12 is padded to
// "0012", while 12345 keeps all five digits.
TEST(DiagnosticsPath, CompanyKeysAreQuotedAndNumberedWithFourDigits)
{
    EXPECT_STREQ("\"Company 0001\"", CompanyKeyName(1).c_str());
    EXPECT_STREQ("\"Company 0012\"", CompanyKeyName(12).c_str());
    EXPECT_STREQ("\"Company 12345\"", CompanyKeyName(12345).c_str());
    EXPECT_STREQ("HKEY_LOCAL_MACHINE\\Software\\Corvane Corp\\Scanner", CompanySectionName().c_str());
}

// A piece made up only of dots refuses the whole name, while dots beside other characters are
// accepted. Spaces and forward slashes must separate pieces as backslashes do: taken as one piece,
// "Tavo .." would pass, although the chain makes a folder of each word.
TEST(DiagnosticsPath, ACompanyNameThatClimbsOutOfItsFolderIsRefused)
{
    struct Case { const char* company; bool inside; };
    // company folder name              stays inside
    const Case cases[] = {
        { "Tavo", true },
        { "Tavo Software", true },
        { "Tavo\\Scan Lab", true },
        { "Tavo.Inc", true },
        { ".hidden", true },
        { "..", false },
        { "Tavo\\..\\..\\Windows", false },
        { "Tavo ..", false },
        { "...", false },
        { ".", false },
        { "Tavo/../x", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        EXPECT_EQ(c.inside, CompanyNameStaysInside(c.company));
    }
}

// Spaces and backslashes both end a word, and a run of them gives no empty folder. Parents come
// before their children, so each folder can be made inside the one before it.
TEST(DiagnosticsPath, TheChainHasOneFolderPerWordThenDebugLogs)
{
    struct Case { const char* company; std::vector<std::string> folders; };
    // company name          folders below C:\Docs, in the order they are made
    const Case cases[] = {
        { "", { "\\Debug_Logs" } },
        { "Tavo", { "\\Tavo", "\\Tavo\\Debug_Logs" } },
        { "Tavo Software", { "\\Tavo", "\\Tavo\\Software", "\\Tavo\\Software\\Debug_Logs" } },
        { "Tavo\\Scan  Lab", { "\\Tavo", "\\Tavo\\Scan", "\\Tavo\\Scan\\Lab", "\\Tavo\\Scan\\Lab\\Debug_Logs" } },
        { " \\Tavo\\ ", { "\\Tavo", "\\Tavo\\Debug_Logs" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        List<Text> folders;
        // Old contents in both outputs show that the call replaces them instead of adding to them.
        folders.push_back("stale");
        Text iniPath = "stale";
        ASSERT_TRUE(DebugInfoIniChain("C:\\Docs", c.company, kPathBytes, folders, iniPath));
        std::vector<std::string> expected;
        for (const std::string& f : c.folders) expected.push_back("C:\\Docs" + f);
        EXPECT_EQ(expected, Strings(folders));
        EXPECT_EQ(expected.back() + "\\DebugInfo.ini", std::string(iniPath.c_str()));
    }
}

TEST(DiagnosticsPath, AChainWhosePathWouldNotFitIsNotUsedAtAll)
{
    const std::string documents = "C:\\Docs";
    // The two leading backslashes stand before and after the company name. With the 7 characters
    // of the documents folder this makes 33, so a name of 226 characters gives a path of 259,
    // which fills 260 bytes with its terminator; 227 is one too many.
    const size_t fixed = documents.size() + std::strlen("\\\\Debug_Logs\\DebugInfo.ini");
    struct Case { std::string company; bool fits; };
    // company name                                     path fits in 259 characters
    const Case cases[] = {
        { std::string(259 - fixed, 'c'), true },
        { std::string(260 - fixed, 'c'), false },
        { std::string(300, 'c'), false },
        { [] { std::string s; for (int i = 0; i < 60; ++i) s += "word "; return s; }(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company.size());
        List<Text> folders;
        folders.push_back("stale");
        Text iniPath = "stale";
        EXPECT_EQ(c.fits, DebugInfoIniChain(documents.c_str(), c.company.c_str(), kPathBytes, folders, iniPath));
        if (c.fits) {
            EXPECT_EQ(259u, iniPath.size());
        } else {
            // Refusal is all or nothing: in the row of sixty words the first folders would fit by
            // themselves, yet none may be handed back, or a caller could make part of a chain.
            EXPECT_TRUE(folders.empty());
            EXPECT_TRUE(iniPath.empty());
        }
    }
    // No documents folder: no chain at the root of a drive.
    List<Text> folders;
    Text iniPath;
    EXPECT_FALSE(DebugInfoIniChain("", "Tavo", kPathBytes, folders, iniPath));
    EXPECT_TRUE(folders.empty());
}
