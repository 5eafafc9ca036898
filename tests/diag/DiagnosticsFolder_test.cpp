// The diagnostics folder: the company found through the maker's INI and the products' "Root.ini"
// files, and the path of "DebugInfo.ini" with its folders, in scratch documents and application
// data folders. This test program is the host: its folder is the one a "Root.ini" must name.
#include "DiagFixture.h"
#include <shlobj.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

using namespace testing_support;
using namespace diag_tests;

namespace {

bool IsFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Every path below root, relative to it, sorted.
std::vector<std::string> Tree(const std::string& root, const std::string& below = "")
{
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((root + below + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        out.push_back(below + "\\" + name);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            for (const std::string& s : Tree(root, below + "\\" + name)) out.push_back(s);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(out.begin(), out.end());
    return out;
}

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Each test loads the probe itself: a load while another is held would share its values.
class DiagnosticsFolder : public DiagTest
{
};

} // namespace

TEST_F(DiagnosticsFolder, ChoosesTheSecondCompanyWhenOnlyItsProductNamesTheHostFolder)
{
    WriteMakerIni({ "Alpha", "Beta" });
    WriteRootIni("Alpha", "ScanA", "SYSTEM DIRECTORY=C:\\Elsewhere\\Pagenta\n");
    WriteRootIni("Beta", "ScanB", "[Paths]\nSYSTEM DIRECTORY=C:\\Other\n" + HostLine() + "\n");
    LiveLogProbe probe;
    ASSERT_TRUE(probe.Loaded());

    EXPECT_EQ(documents + "\\Beta\\Debug_Logs\\DebugInfo.ini", std::string(probe.GetDebugInfoIniPath()));
    EXPECT_STREQ("Beta", probe.CompanyName());
    EXPECT_EQ((std::vector<std::string>{ "\\Beta", "\\Beta\\Debug_Logs" }), Tree(documents));
    // "DebugInfo.ini" is only read, never made.
    EXPECT_FALSE(FileExists(documents + "\\Beta\\Debug_Logs\\DebugInfo.ini"));
}

TEST_F(DiagnosticsFolder, FallsBackToDebugLogsInTheDocumentsFolderWithoutACompany)
{
    struct Case { const char* what; std::function<void()> setUp; };
    // how the company goes missing
    const Case cases[] = {
        { "no maker's INI", [] {} },
        { "entry 1 missing, entry 2 naming the host's company",
          [this] {
              WriteMakerIniText("[HKEY_LOCAL_MACHINE\\Software\\Corvane Corp\\Scanner]\r\n\"Company 0002\"=Beta\r\n");
              WriteRootIni("Beta", "ScanB", HostLine());
          } },
        { "entry 1 empty",
          [this] {
              WriteMakerIni({ "", "Beta" });
              WriteRootIni("Beta", "ScanB", HostLine());
          } },
        { "keys without their quotes",
          [this] {
              WriteMakerIniText("[HKEY_LOCAL_MACHINE\\Software\\Corvane Corp\\Scanner]\r\nCompany 0001=Beta\r\n");
              WriteRootIni("Beta", "ScanB", HostLine());
          } },
        { "products naming other folders",
          [this] {
              WriteMakerIni({ "Alpha" });
              WriteRootIni("Alpha", "ScanA", "SYSTEM DIRECTORY=" + BinDir() + "\\Sub\nTWAIN PATHNAME=C:\\x.ds\n");
              WriteRootIni("Alpha", "Empty", "");
              CreateDirectoryA((appData + "\\Alpha\\NoRootIni").c_str(), nullptr);
          } },
        { "a company folder that does not exist", [this] { WriteMakerIni({ "Missing" }); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteTree(appData);
        CreateDirectoryA(appData.c_str(), nullptr);
        DeleteTree(documents + "\\Debug_Logs");
        c.setUp();
        LiveLogProbe fresh;
        ASSERT_TRUE(fresh.Loaded());
        EXPECT_EQ(0, fresh.FindCompanyFolder());
        EXPECT_EQ(documents + "\\Debug_Logs\\DebugInfo.ini", std::string(fresh.GetDebugInfoIniPath()));
        EXPECT_STREQ("", fresh.CompanyName());
        EXPECT_EQ((std::vector<std::string>{ "\\Debug_Logs" }), Tree(documents));
    }
}

TEST_F(DiagnosticsFolder, MakesOneFolderPerWordOfTheCompanyName)
{
    LiveLogProbe probe;
    WriteMakerIni({ "Tavo Scan Works" });
    WriteRootIni("Tavo Scan Works", "Pagenta", HostLine());
    EXPECT_EQ(documents + "\\Tavo\\Scan\\Works\\Debug_Logs\\DebugInfo.ini", std::string(probe.GetDebugInfoIniPath()));
    EXPECT_EQ((std::vector<std::string>{ "\\Tavo", "\\Tavo\\Scan", "\\Tavo\\Scan\\Works", "\\Tavo\\Scan\\Works\\Debug_Logs" }),
              Tree(documents));
    // Existing folders are passed over on the next call.
    EXPECT_EQ(documents + "\\Tavo\\Scan\\Works\\Debug_Logs\\DebugInfo.ini", std::string(probe.GetDebugInfoIniPath()));
}

TEST_F(DiagnosticsFolder, ReturnsThePathWhenAFolderCannotBeMade)
{
    LiveLogProbe probe;
    // A file where the folder should be: the folder is not made, the path is returned all the same.
    WriteTextFile(documents + "\\Debug_Logs", "a file");
    EXPECT_EQ(documents + "\\Debug_Logs\\DebugInfo.ini", std::string(probe.GetDebugInfoIniPath()));
    EXPECT_FALSE(IsFolder(documents + "\\Debug_Logs"));
}

TEST_F(DiagnosticsFolder, GivesNoPathWhenTheDocumentsFolderIsUnknown)
{
    LiveLogProbe probe;
    // The shell reports the redirected folder as missing once it is gone (seen: 0x80070002).
    ASSERT_TRUE(RemoveDirectoryA(documents.c_str()));
    char path[MAX_PATH] = "";
    ASSERT_TRUE(FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) << path;
    EXPECT_STREQ("", probe.GetDebugInfoIniPath());
    EXPECT_FALSE(FileExists(documents));
    CreateDirectoryA(documents.c_str(), nullptr);
}

TEST_F(DiagnosticsFolder, GivesNoPathAndMakesNoFolderWhenTheChainWouldNotFit)
{
    LiveLogProbe probe;
    // A name whose product's "Root.ini" path fits, but whose chain below the documents folder
    // (two characters shorter than the application data folder's path) does not.
    ASSERT_EQ(documents.size() + 2, appData.size());
    const size_t length = 259 - appData.size() - std::strlen("\\") - std::strlen("\\S\\Root.ini");
    ASSERT_GT(documents.size() + 1 + length + std::strlen("\\Debug_Logs\\DebugInfo.ini"), 259u);
    std::string company;
    while (company.size() + 2 <= length) company += company.empty() ? "W" : " W";
    company.resize(length, 'w');
    WriteMakerIni({ company });
    WriteRootIni(company, "S", HostLine());
    EXPECT_STREQ("", probe.GetDebugInfoIniPath());
    EXPECT_STREQ(company.c_str(), probe.CompanyName());
    EXPECT_TRUE(Tree(documents).empty());
}

TEST_F(DiagnosticsFolder, TriesTheRootIniOfTheApplicationDataFolderThroughTheParentEntry)
{
    // The listing's first entry (".") is passed over and ".." is a folder: so the "Root.ini"
    // beside the company folders is tried, while the one inside the company folder is not.
    struct Case { const char* where; bool found; };
    const Case cases[] = {
        { "", true },           // appData\Root.ini
        { "Alpha", false },     // appData\Alpha\Root.ini
        { "Alpha\\Scan", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        DeleteTree(appData);
        CreateDirectoryA(appData.c_str(), nullptr);
        WriteMakerIni({ "Alpha" });
        CreateDirectoryA((appData + "\\Alpha").c_str(), nullptr);
        WriteRootIni(c.where, "", HostLine());
        LiveLogProbe fresh;
        EXPECT_EQ(c.found ? 1 : 0, fresh.FindCompanyFolder());
        EXPECT_STREQ(c.found ? "Alpha" : "", fresh.CompanyName());
    }
}

TEST_F(DiagnosticsFolder, SearchesAgainWhileNoCompanyIsFoundAndNotOnceOneIs)
{
    LiveLogProbe probe;
    EXPECT_EQ(documents + "\\Debug_Logs\\DebugInfo.ini", std::string(probe.GetDebugInfoIniPath()));
    WriteMakerIni({ "Beta" });
    WriteRootIni("Beta", "Scan", HostLine());
    EXPECT_EQ(documents + "\\Beta\\Debug_Logs\\DebugInfo.ini", std::string(probe.GetDebugInfoIniPath()));
    // Once found, the company stays for the life of the process.
    DeleteTree(appData + "\\Beta");
    EXPECT_EQ(documents + "\\Beta\\Debug_Logs\\DebugInfo.ini", std::string(probe.GetDebugInfoIniPath()));
}

TEST_F(DiagnosticsFolder, PassesOverEntriesThatCannotBeUsedAndTakesTheNextThatMatches)
{
    WriteRootIni("Beta", "Scan", HostLine());
    const std::string escape = "..\\" + appData.substr(appData.rfind('\\') + 1) + "\\Beta";
    struct Case { std::string entry; const char* why; };
    // entry placed before "Beta"                    why it is passed over
    const Case cases[] = {
        { std::string(300, 'n'), "longer than a path buffer" },
        { "Acme<>|Corp", "characters no folder name can hold" },
        { "Missing", "no such folder" },
        { escape, "leads out of the folder it is joined to (here: to Beta's folder)" },
        { "Beta/../Beta", "a forward slash" },
        { "Beta ..", "a piece of dots" },
        { std::string(240, 'p'), "fits a path buffer, but the paths built from it do not" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteMakerIni({ c.entry, "Beta" });
        DeleteTree(documents);
        CreateDirectoryA(documents.c_str(), nullptr);
        LiveLogProbe fresh;
        EXPECT_EQ(documents + "\\Beta\\Debug_Logs\\DebugInfo.ini", std::string(fresh.GetDebugInfoIniPath()));
        EXPECT_STREQ("Beta", fresh.CompanyName());
        EXPECT_EQ((std::vector<std::string>{ "\\Beta", "\\Beta\\Debug_Logs" }), Tree(documents));
        EXPECT_FALSE(FileExists(appData + "\\Beta\\Debug_Logs"));
    }
}

TEST_F(DiagnosticsFolder, WalksThousandsOfEntriesThatDoNotMatch)
{
    struct Case { bool lastMatches; const char* company; };
    const Case cases[] = { { false, "" }, { true, "Last" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        std::vector<std::string> companies;
        for (int i = 0; i < 3000; ++i) companies.push_back("Nobody" + std::to_string(i));
        CreateDirectoryA((appData + "\\Nobody7").c_str(), nullptr);
        WriteRootIni("Nobody7", "Scan", "SYSTEM DIRECTORY=C:\\Elsewhere\n");
        if (c.lastMatches) {
            companies.push_back("Last");
            WriteRootIni("Last", "Scan", HostLine());
        }
        WriteMakerIni(companies);
        LiveLogProbe fresh;
        EXPECT_EQ(c.lastMatches ? 1 : 0, fresh.FindCompanyFolder());
        EXPECT_STREQ(c.company, fresh.CompanyName());
    }
}

TEST_F(DiagnosticsFolder, ReadsCompanyEntriesByTheirQuotedKeys)
{
    LiveLogProbe probe;
    WriteMakerIniText("[hkey_local_machine\\software\\corvane corp\\scanner]\r\n"
                      "\"Company 0001\"=Tavo\r\n"
                      "\"COMPANY 0002\"=\"Quoted Name\"\r\n"
                      "Company 0003=Unquoted key\r\n"
                      "\"Company 0004\"=Tavo Scan Works\r\n");
    const std::string ini = appData + "\\Corvane Corp\\Common Files\\Corvane Corp.ini";
    struct Case { int number; int size; const char* value; };
    // entry   buffer bytes   what is read
    const Case cases[] = {
        { 1, 260, "Tavo" },
        { 2, 260, "Quoted Name" },  // the reader drops the quotes; keys match in any case
        { 3, 260, "" },             // the key's quotes are part of its name
        { 4, 260, "Tavo Scan Works" },
        { 4, 5, "Tavo" },           // cut at the buffer's end
        { 5, 260, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.number << ", " << c.size << " bytes");
        std::vector<char> buffer(static_cast<size_t>(c.size) + 16, '\x7E');
        int n = probe.ReadCompanyEntry(c.number, buffer.data(), c.size, ini.c_str());
        EXPECT_STREQ(c.value, buffer.data());
        EXPECT_EQ(static_cast<int>(std::strlen(c.value)), n);
        for (size_t i = static_cast<size_t>(c.size); i < buffer.size(); ++i) ASSERT_EQ('\x7E', buffer[i]) << i;
    }
    char buffer[16] = "untouched";
    EXPECT_EQ(0, probe.ReadCompanyEntry(1, buffer, sizeof buffer, (appData + "\\missing.ini").c_str()));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0, probe.ReadCompanyEntry(1, buffer, sizeof buffer, ""));
}

TEST_F(DiagnosticsFolder, MatchesRootIniLinesOfEveryShape)
{
    LiveLogProbe probe;
    const std::string host = BinDir();
    // Junk of every byte but ^Z, which ends a file read in text mode.
    std::string junk;
    std::mt19937 random(10);
    while (junk.size() < 4096) {
        char c = static_cast<char>(random() & 0xFF);
        if (c != '\x1A') junk += c;
    }
    std::string manyLines;
    for (int i = 0; i < 100000; ++i) manyLines += "KEY" + std::to_string(i) + "=C:\\Somewhere\\" + std::to_string(i) + "\n";
    const std::string sys = "SYSTEM DIRECTORY=" + host;
    // A line of exactly 259 characters whose value names a file in the host's folder.
    const std::string fits = sys + "\\" + std::string(259 - sys.size() - 4, 'f') + ".ds";
    struct Case { const char* what; std::string content; int matches; };
    // content of the "Root.ini"                                                matches
    const Case cases[] = {
        { "the host folder", sys + "\n", 1 },
        { "other letter case and TWAIN PATHNAME naming a file",
          "twain pathname=" + Upper(host) + "\\Twain.ds\n", 1 },
        { "last line without a line end", "[Root]\r\nOther=1\r\nSYSTEM DIRECTORY=C:\\No\r\nTWAIN PATHNAME=" + host + "\\x.dll", 1 },
        { "a line of exactly 259 characters", fits + "\n", 1 },
        { "a line of 260 characters", fits + "s\n", 0 },
        { "a long comment whose tail looks like a match",
          ";" + std::string(300, 'c') + sys + "\n", 0 },
        { "a match after a long line", "; " + std::string(5000, 'c') + "\n" + sys + "\n", 1 },
        { "binary junk, then a match", junk + "\n" + sys + "\n", 1 },
        { "^Z ends the text", "x\n\x1A\n" + sys + "\n", 0 },
        { "100,000 lines, then a match", manyLines + sys + "\n", 1 },
        { "100,000 lines without a match", manyLines, 0 },
        { "a folder below the host's", sys + "\\Sub\n", 0 },
        { "empty", "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.File("Root.ini");
        WriteTextFile(path, c.content);
        EXPECT_EQ(c.matches, probe.MatchRootIni(path.c_str()));
    }
    EXPECT_EQ(0, probe.MatchRootIni(dir.File("missing.ini").c_str()));
}
