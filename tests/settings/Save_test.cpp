// SaveSettings and UpdateSummary as the configuration dialog's OK runs them: the values written,
// the pages per document derived, a later load that brings every member back, and the summary.
// The dialog is not needed: the test build of the plug-in sets the members and calls them.
#include "SettingsFixtures.h"
#include "SettingsSchema.h"
#include "Guard.h"

using namespace testing_support;
using namespace settings_tests;

namespace {

struct SettingsSave : public InitFixture
{
    void SetUp() override
    {
        ASSERT_TRUE(probe.Ready());
        ASSERT_EQ(1, Init(plugin));
    }
    PluginLibrary plugin{ ProbePath() };
    Probe probe{ plugin };
};

// A stored value as its type and text (numbers in decimal); type 0 when it is missing.
std::pair<DWORD, std::string> StoredValue(const ScratchKey& settings, const char* name)
{
    RegKeyGuard h;
    std::string path = settings.Path() + "\\Private";
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, h.Receive()) != ERROR_SUCCESS) return { 0, "" };
    BYTE data[1024] = {};
    DWORD type = 0, size = sizeof data - 1;
    LONG err = RegQueryValueExA(h.Get(), name, nullptr, &type, data, &size);
    if (err != ERROR_SUCCESS) return { 0, "" };
    if (type == REG_DWORD) return { type, std::to_string(*reinterpret_cast<DWORD*>(data)) };
    return { type, std::string(reinterpret_cast<char*>(data)) };
}

// Every member that the load and the save carry, by the test build's names.
struct Record
{
    const char* name;
    int format;
    const char* entries[4];
    const char* sendTo;
    int languageNo;
    const char* language;
    int code;
    int pageMode;
    int pagesToFile;
    int pdfA;
};

void PrintTo(const Record& c, std::ostream* os) { *os << c.name; }

void Assign(const Probe& probe, const Record& r)
{
    probe.Assign("m_nFormat", std::to_string(r.format));
    for (int i = 0; i < 4; ++i) probe.Assign(("m_arrSendTo[" + std::to_string(i) + "]").c_str(), r.entries[i]);
    probe.Assign("m_strSendTo", r.sendTo);
    probe.Assign("m_nLanguageNo", std::to_string(r.languageNo));
    probe.Assign("m_strLanguage", r.language);
    probe.Assign("theApp.m_nLanguage", std::to_string(r.code));
    probe.Assign("m_nPageMode", std::to_string(r.pageMode));
    probe.Assign("m_nPagesToFile", std::to_string(r.pagesToFile));
    probe.Assign("m_bPdfA", std::to_string(r.pdfA));
}

void ExpectMembers(const Members& m, const Record& r)
{
    EXPECT_EQ(std::to_string(r.format), m.at("m_nFormat"));
    EXPECT_EQ("4", m.at("m_arrSendTo.count"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.entries[i], m.at("m_arrSendTo[" + std::to_string(i) + "]")) << i;
    EXPECT_EQ(r.sendTo, m.at("m_strSendTo"));
    EXPECT_EQ(std::to_string(r.languageNo), m.at("m_nLanguageNo"));
    EXPECT_EQ(r.language, m.at("m_strLanguage"));
    EXPECT_EQ(std::to_string(r.code), m.at("theApp.m_nLanguage"));
    EXPECT_EQ(std::to_string(r.pageMode), m.at("m_nPageMode"));
    EXPECT_EQ(std::to_string(r.pagesToFile), m.at("m_nPagesToFile"));
    EXPECT_EQ(std::to_string(r.pdfA), m.at("m_bPdfA"));
    EXPECT_EQ(std::to_string(r.pageMode != 0 ? r.pagesToFile : 0), m.at("theApp.m_nPagesPerDoc"));
}

// Every member differs from both records below.
const Record kScrambled = { "Scrambled", 3, { "X0", "X1", "X2", "X3" }, "X", 77, "Scrambled", 55, 7, 42, 9 };

} // namespace

TEST_F(SettingsSave, WritesEveryValueWithItsType)
{
    const Record r = { "", 3, { "C:\\p0.exe", "C:\\p1.exe", "", "C:\\p 3\\r.exe" }, "C:\\send to.exe",
                       4, "German", 7, 1, 12, 0 };
    Assign(probe, r);
    probe.Assign("theApp.m_nPagesPerDoc", "77");
    probe.Save();

    // value name           type       stored
    const struct { const char* name; DWORD type; const char* text; } rows[] = {
        { settings_schema::kFormat.name, REG_DWORD, "3" },
        { settings_schema::kSendTo.name, REG_SZ, "C:\\send to.exe" },
        { settings_schema::kPrimaryLanguage.name, REG_SZ, "4,German,7" },
        { "0", REG_SZ, "C:\\p0.exe" },
        { "1", REG_SZ, "C:\\p1.exe" },
        { "2", REG_SZ, "" },
        { "3", REG_SZ, "C:\\p 3\\r.exe" },
        { settings_schema::kPageSingleFile.name, REG_DWORD, "1" },
        { settings_schema::kPagesToFile.name, REG_DWORD, "12" },
        { settings_schema::kPdfA.name, REG_DWORD, "0" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::pair<DWORD, std::string> v = StoredValue(settings, row.name);
        EXPECT_EQ(row.type, v.first);
        EXPECT_EQ(row.text, v.second);
    }
    EXPECT_EQ("12", probe.Read()["theApp.m_nPagesPerDoc"]);
}

TEST_F(SettingsSave, DerivesPagesPerDocument)
{
    // page mode, pages to file, pages per document afterwards
    const int cases[][3] = { { 0, 5, 0 }, { 1, 5, 5 }, { 1, 99, 99 }, { -1, 5, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]));
        probe.Assign("m_nPageMode", std::to_string(c[0]));
        probe.Assign("m_nPagesToFile", std::to_string(c[1]));
        probe.Assign("theApp.m_nPagesPerDoc", "1234");
        probe.Save();
        EXPECT_EQ(std::to_string(c[2]), probe.Read()["theApp.m_nPagesPerDoc"]);
    }
}

class SaveThenLoad : public SettingsSave, public ::testing::WithParamInterface<Record> {};

TEST_P(SaveThenLoad, ReproducesEveryMember)
{
    const Record& r = GetParam();
    Assign(probe, r);
    probe.Save();
    Assign(probe, kScrambled);
    probe.Assign("theApp.m_nPagesPerDoc", "1234");
    ASSERT_EQ(1, Init(plugin));
    ExpectMembers(probe.Read(), r);
    ASSERT_NE(nullptr, descriptor);
    EXPECT_EQ(r.pageMode != 0 ? r.pagesToFile : 0, descriptor->pagesPerDocument);
    EXPECT_EQ(r.pdfA, descriptor->pdfA);
    EXPECT_EQ(kExtensionTexts[r.format], Extension(plugin));
}

// name, format, entries, send to, language number, name, code, page mode, pages to file, PDF/A
INSTANTIATE_TEST_SUITE_P(Settings, SaveThenLoad, ::testing::Values(
    // The format's entry is the program the result opens with.
    Record{ "EveryPagesToFile", 2, { "C:\\a.exe", "", "C:\\c d\\e.exe", "" }, "C:\\c d\\e.exe", 3, "English", 9, 1, 99, 1 },
    // No entry for the format: "Send to" stays the program.
    Record{ "OneFileNoEntry", 0, { "", "", "", "" }, "C:\\send.exe", 12, "Traditional Chinese", 2, 0, 7, 0 },
    Record{ "EveryPage", 1, { "", "C:\\pdf.exe", "", "C:\\xls.exe" }, "C:\\pdf.exe", 1, "Japanese", 17, 1, 1, 1 }),
    [](const ::testing::TestParamInfo<Record>& info) { return std::string(info.param.name); });

TEST_F(SettingsSave, APageChoiceOutsideTheButtonsLoadsAsOneFileForAllPages)
{
    // page mode in memory, stored "Page Single File"
    const std::pair<int, const char*> cases[] = { { -1, "4294967295" }, { 2, "2" }, { 7, "7" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        probe.Assign("m_nPageMode", std::to_string(c.first));
        probe.Assign("m_nPagesToFile", "5");
        probe.Save();
        EXPECT_EQ(c.second, StoredValue(settings, settings_schema::kPageSingleFile.name).second);
        ASSERT_EQ(1, Init(plugin));
        Members m = probe.Read();
        EXPECT_EQ("0", m["m_nPageMode"]);
        EXPECT_EQ("5", m["m_nPagesToFile"]);
        EXPECT_EQ("0", m["theApp.m_nPagesPerDoc"]);
        ASSERT_NE(nullptr, descriptor);
        EXPECT_EQ(0, descriptor->pagesPerDocument);
    }
}

// The stored language is read into a 260-byte buffer: the save cuts a name that would not leave
// room for the number and the code, so both always come back.
struct LanguageRecord
{
    const char* name;
    int number;
    size_t nameLength;
    int code;
    size_t storedName; // the name's length as stored and loaded
};

void PrintTo(const LanguageRecord& c, std::ostream* os) { *os << c.name; }

class LanguageSaveThenLoad : public SettingsSave, public ::testing::WithParamInterface<LanguageRecord> {};

TEST_P(LanguageSaveThenLoad, BringsBackNumberAndCodeAndAsMuchOfTheNameAsFits)
{
    const LanguageRecord& r = GetParam();
    std::string name;
    for (size_t i = 0; i < r.nameLength; ++i) name += static_cast<char>('a' + i % 26);
    probe.Assign("m_nLanguageNo", std::to_string(r.number));
    probe.Assign("m_strLanguage", name);
    probe.Assign("theApp.m_nLanguage", std::to_string(r.code));
    probe.Save();
    const std::string stored = StoredValue(settings, settings_schema::kPrimaryLanguage.name).second;
    EXPECT_LE(stored.size(), 259u);
    EXPECT_EQ(std::to_string(r.number) + "," + name.substr(0, r.storedName) + "," + std::to_string(r.code), stored);

    probe.Assign("m_nLanguageNo", "77");
    probe.Assign("m_strLanguage", "Scrambled");
    probe.Assign("theApp.m_nLanguage", "55");
    ASSERT_EQ(1, Init(plugin));
    Members m = probe.Read();
    EXPECT_EQ(std::to_string(r.number), m["m_nLanguageNo"]);
    EXPECT_EQ(name.substr(0, r.storedName), m["m_strLanguage"]);
    EXPECT_EQ(std::to_string(r.code), m["theApp.m_nLanguage"]);
}

// name, number, name length, code, name length stored
INSTANTIATE_TEST_SUITE_P(Settings, LanguageSaveThenLoad, ::testing::Values(
    LanguageRecord{ "FitsExactly", 2, 255, 7, 255 },
    LanguageRecord{ "OneTooLong", 2, 256, 7, 255 },
    LanguageRecord{ "LongestListName", 1, 297, 5, 255 },
    LanguageRecord{ "WidestNumbers", -2147483647 - 1, 299, 2147483647, 236 },
    LanguageRecord{ "ShortStaysWhole", 12, 20, 0, 20 }),
    [](const ::testing::TestParamInfo<LanguageRecord>& info) { return std::string(info.param.name); });

TEST_F(SettingsSave, SummaryFollowsTheFormatsEntry)
{
    ASSERT_NE(nullptr, descriptor);
    OcrDescriptor* handedOver = descriptor;
    // format, entry of the format, summary, program kept for opening results
    const struct { int format; const char* entry; const char* summary; const char* sendTo; } steps[] = {
        { 2, "C:\\chosen.exe", "Export to: C:\\chosen.exe\n", "C:\\chosen.exe" },
        { 2, "", "File Format:Rich Text Format \n", "C:\\chosen.exe" },
        { 3, "", "File Format:MS Excel Document\n", "C:\\chosen.exe" },
        { 0, "C:\\other.exe", "Export to: C:\\other.exe\n", "C:\\other.exe" },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.summary);
        probe.Assign("m_nFormat", std::to_string(s.format));
        probe.Assign(("m_arrSendTo[" + std::to_string(s.format) + "]").c_str(), s.entry);
        probe.UpdateSummary();
        // The host keeps reading the same record.
        EXPECT_EQ(s.summary, std::string(handedOver->name.GetString()));
        EXPECT_EQ(s.sendTo, probe.Read()["m_strSendTo"]);
    }
}
