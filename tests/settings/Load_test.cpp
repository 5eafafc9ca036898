// The settings load at apiInit: the defaults of an empty "Private" key, each value's fallback, the
// stored values that would index past the per-format lists or overflow the paging, and the
// "Primary Language" text in all its odd forms.
#include "SettingsFixtures.h"
#include "SettingsSchema.h"
#include "Guard.h"
#include <cstdlib>

using namespace testing_support;
using namespace settings_tests;

namespace {

// A stored value: "" none, "d:N" a DWORD (N may be 0x...), "s:TEXT" a string.
void Store(const ScratchKey& settings, const char* name, const std::string& stored)
{
    // "Nothing stored" has to leave before the next line looks at the first character. The value
    // then stays missing in the registry, which is how a case asks for the default.
    if (stored.empty()) return;
    // The number starts after the two characters "d:". Base 0 accepts decimal and 0x forms, and
    // unsigned long is 32 bits wide on Windows, so "d:4294967295" arrives as 0xFFFFFFFF, with all
    // bits set.
    if (stored[0] == 'd') settings.SetDWord(kPrivateKeyName, name, std::strtoul(stored.c_str() + 2, nullptr, 0));
    else settings.SetString(kPrivateKeyName, name, stored.substr(2));
}

// The number is written in decimal, so Dword(0x80000002) becomes "d:2147483650", which Store reads
// back to the same 32 bits.
std::string Dword(DWORD n) { return "d:" + std::to_string(n); }
// Text("") gives "s:", which is not empty: Store then writes an empty string value, a different
// case from a missing one.
std::string Text(const std::string& s) { return "s:" + s; }

// Counts the values directly in a subkey of the settings key. A key that cannot be opened gives
// 0xFFFFFFFF, so a caller that expects 0 also proves that the key exists.
DWORD ValueCount(const ScratchKey& settings, const std::string& sub)
{
    RegKeyGuard h;
    std::string path = settings.Path() + "\\" + sub;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, h.Receive()) != ERROR_SUCCESS) return 0xFFFFFFFF;
    DWORD values = 0;
    RegQueryInfoKeyA(h.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    return values;
}

// GoogleTest takes the suite name from the fixture class, so this empty type gives the
// unparameterised load tests a name of their own.
struct SettingsLoad : public InitFixture {};

} // namespace

// Reads the members on both sides of apiInit, because the constructed values alone could pass for
// defaults. The page mode goes from -1 to 0 and PDF/A from 0 to 1, and both changes can come only
// from the load.
TEST_F(SettingsLoad, EmptyPrivateKeyLoadsEveryDefault)
{
    PluginLibrary plugin(ProbePath());
    Probe probe(plugin);
    ASSERT_TRUE(probe.Ready());
    // Has to come before Init, which replaces these values.
    Members constructed = probe.Read();
    ASSERT_EQ(1, Init(plugin));
    Members loaded = probe.Read();

    // member               constructed            loaded (nullptr: not listed then)
    const struct { const char* name; const char* constructed; const char* loaded; } rows[] = {
        { "m_nFormat", "0", "0" },
        { "m_arrSendTo.count", "0", "4" },
        { "m_arrSendTo[0]", nullptr, "" },
        { "m_arrSendTo[1]", nullptr, "" },
        { "m_arrSendTo[2]", nullptr, "" },
        { "m_arrSendTo[3]", nullptr, "" },
        { "m_strSendTo", "", "" },
        { "m_strLanguage", "", "Simplified Chinese" },
        { "m_nPagesToFile", "1", "1" },
        { "m_nPageMode", "-1", "0" },
        { "m_bPdfA", "0", "1" },
        { "m_regPrivate", "closed", "open" },
        { "m_nLanguageNo", "1", "1" },
        { "m_nFormatSel", "-1", "0" },
        { "theApp.m_nPagesPerDoc", "1", "0" },
        { "theApp.m_nLanguage", "0", "0" },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A nullptr row is tested with count(), since operator[] would add the missing name to the
        // map and hide that the listing had no such member. The four entries exist only once the
        // load has sized the array.
        if (r.constructed) EXPECT_EQ(r.constructed, constructed[r.name]);
        else EXPECT_EQ(0u, constructed.count(r.name));
        EXPECT_EQ(r.loaded, loaded[r.name]);
    }
    // The load creates "Private" and writes nothing into it.
    EXPECT_EQ(0u, ValueCount(settings, kPrivateKeyName));
    // Init sets descriptor to null before the call, so a non-null pointer here was handed over by
    // this very initialise.
    ASSERT_NE(nullptr, descriptor);
    EXPECT_EQ(kFormatSummaries[0], Summary());
    EXPECT_EQ(0, descriptor->pagesPerDocument);
    EXPECT_EQ(1, descriptor->pdfA);
    EXPECT_EQ("txt", Extension(plugin));
}

// ---- "Format": the extension and the summary follow it; values outside 0 to 3 load as 0

struct FormatCase
{
    const char* name;
    std::string stored;
    // Also the index into kExtensionTexts and kFormatSummaries, so a case has to keep it within 0
    // to 3, whatever number it stores.
    int format;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the raw bytes of the struct would appear.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class StoredFormat : public InitFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(StoredFormat, ChoosesExtensionAndSummary)
{
    const FormatCase& c = GetParam();
    // The value must be in place before Init, since the load happens there.
    Store(settings, settings_schema::kFormat.name, c.stored);
    PluginLibrary plugin;
    ASSERT_EQ(1, Init(plugin));
    // Both expectations use the loaded format, not the stored one: a stored 4 is expected to load
    // as 0 and so to give "txt" and the plain text summary.
    EXPECT_EQ(kExtensionTexts[c.format], Extension(plugin));
    EXPECT_EQ(kFormatSummaries[c.format], Summary());
}

// name, stored "Format", format loaded
INSTANTIATE_TEST_SUITE_P(Settings, StoredFormat, ::testing::Values(
    FormatCase{ "Missing", "", 0 },
    FormatCase{ "PlainText", Dword(0), 0 },
    FormatCase{ "Pdf", Dword(1), 1 },
    FormatCase{ "Rtf", Dword(2), 2 },
    FormatCase{ "Excel", Dword(3), 3 },
    FormatCase{ "Four", Dword(4), 0 },
    FormatCase{ "AllBitsSet", Dword(0xFFFFFFFF), 0 },
    FormatCase{ "HighBitSet", Dword(0x80000002), 0 },
    FormatCase{ "StoredAsText", Text("2"), 0 }),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// ---- "Page Single File" and "PagesToFile": the pages per document, for the conversion and the host

struct PagingCase
{
    const char* name;
    std::string mode;  // stored "Page Single File"
    std::string count; // stored "PagesToFile"
    int pageMode;      // m_nPageMode loaded
    int pagesToFile;   // m_nPagesToFile loaded
    int perDocument;   // m_nPagesPerDoc and the descriptor's pagesPerDocument
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

// Each case runs against the shipped plug-in (what the host reads) and the test build (the members).
class StoredPaging : public InitFixture, public ::testing::WithParamInterface<std::tuple<PagingCase, bool>> {};

// The expected rule has two steps. A count outside 1 to 99 loads as 1, then the mode decides
// whether it is used: mode 1 with 100 stored gives 1 page per document, while mode 0 with 1000
// stored gives count 1 but 0 pages per document, meaning one file for everything.
TEST_P(StoredPaging, GivesPagesPerDocument)
{
    const PagingCase& c = std::get<0>(GetParam());
    const bool testBuild = std::get<1>(GetParam());
    Store(settings, settings_schema::kPageSingleFile.name, c.mode);
    Store(settings, settings_schema::kPagesToFile.name, c.count);
    PluginLibrary plugin(testBuild ? ProbePath() : "");
    ASSERT_EQ(1, Init(plugin));
    ASSERT_NE(nullptr, descriptor);
    EXPECT_EQ(c.perDocument, descriptor->pagesPerDocument);
    // The members below can be read only through the test build's exports, so the shipped plug-in
    // is judged by its descriptor alone.
    if (!testBuild) return;
    Members m = Probe(plugin).Read();
    EXPECT_EQ(std::to_string(c.pageMode), m["m_nPageMode"]);
    EXPECT_EQ(std::to_string(c.pagesToFile), m["m_nPagesToFile"]);
    // The application object and the descriptor must hold the same number, as the conversion uses
    // one and the host the other.
    EXPECT_EQ(std::to_string(c.perDocument), m["theApp.m_nPagesPerDoc"]);
}

// name, stored mode, stored count, mode, count, pages per document
INSTANTIATE_TEST_SUITE_P(Settings, StoredPaging, ::testing::Combine(::testing::Values(
    PagingCase{ "NothingStored", "", "", 0, 1, 0 },
    PagingCase{ "EveryFivePages", Dword(1), Dword(5), 1, 5, 5 },
    PagingCase{ "OneFileWhateverTheCount", Dword(0), Dword(5), 0, 5, 0 },
    PagingCase{ "EveryPageByDefault", Dword(1), "", 1, 1, 1 },
    PagingCase{ "NinetyNine", Dword(1), Dword(99), 1, 99, 99 },
    PagingCase{ "HundredLoadsAsOne", Dword(1), Dword(100), 1, 1, 1 },
    PagingCase{ "ZeroLoadsAsOne", Dword(1), Dword(0), 1, 1, 1 },
    PagingCase{ "MinusOneLoadsAsOne", Dword(1), Dword(0xFFFFFFFF), 1, 1, 1 },
    PagingCase{ "OutOfRangeWithOneFile", Dword(0), Dword(1000), 0, 1, 0 },
    // The dialog has a button for 0 and for 1 only; any other choice is the default's.
    PagingCase{ "ModeTwoLoadsAsOneFile", Dword(2), Dword(3), 0, 3, 0 },
    PagingCase{ "ModeAllBitsSetLoadsAsOneFile", Dword(0xFFFFFFFF), Dword(5), 0, 5, 0 },
    PagingCase{ "ModeHighBitLoadsAsOneFile", Dword(0x80000001), Dword(5), 0, 5, 0 },
    PagingCase{ "ModeAndCountBothOutOfRange", Dword(0xFFFFFFFF), Dword(0xFFFFFFFF), 0, 1, 0 },
    PagingCase{ "ModeStoredAsText", Text("1"), Dword(5), 0, 5, 0 },
    PagingCase{ "CountStoredAsText", Dword(1), Text("5"), 1, 1, 1 }),
    ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<PagingCase, bool>>& info) {
        // Each case appears once per build, and GoogleTest needs unique test names, hence the
        // suffix.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_TestBuild" : "_Shipped");
    });

// ---- "PDFA"

TEST_F(SettingsLoad, PdfaTravelsToTheDescriptor)
{
    // stored "PDFA"   descriptor pdfA
    const std::pair<std::string, int> cases[] = { { "", 1 }, { Dword(0), 0 }, { Dword(1), 1 }, { Text("0"), 1 } };
    // One loaded plug-in serves all the cases, so each later initialise must also replace what the
    // one before it left in memory.
    PluginLibrary plugin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // A new key for each round, such as "pdfad:0" for a stored 0, keeps the value of an
        // earlier case out of the next.
        ScratchKey key("pdfa" + c.first);
        Store(key, settings_schema::kPdfA.name, c.first);
        // This overload takes the round's own key in place of the fixture's settings key.
        ASSERT_EQ(1, Init(plugin, key.Key()));
        ASSERT_NE(nullptr, descriptor);
        EXPECT_EQ(c.second, descriptor->pdfA);
    }
}

// ---- "Primary Language": number, name and engine code

struct LanguageCase
{
    const char* name;
    std::string stored;
    // The first field; 1 when that field holds no usable number.
    int languageNo;
    std::string language;
    // The third field; 0 when it is missing, is no number or is too big.
    int code;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class StoredLanguage : public InitFixture, public ::testing::WithParamInterface<LanguageCase> {};

// Runs of commas count as one separator and leading ones are skipped, so ",,3,,English,,,9," gives
// 3, "English" and 9. The default name belongs to a value that is missing, empty, too long or not
// a string. A value of commas alone is none of these: its number and code fall back to 1 and 0,
// but its name is empty.
TEST_P(StoredLanguage, SplitsIntoNumberNameAndCode)
{
    const LanguageCase& c = GetParam();
    Store(settings, settings_schema::kPrimaryLanguage.name, c.stored);
    PluginLibrary plugin(ProbePath());
    ASSERT_EQ(1, Init(plugin));
    Members m = Probe(plugin).Read();
    EXPECT_EQ(std::to_string(c.languageNo), m["m_nLanguageNo"]);
    EXPECT_EQ(c.language, m["m_strLanguage"]);
    // The code is kept in the application object, apart from the number and the name.
    EXPECT_EQ(std::to_string(c.code), m["theApp.m_nLanguage"]);
}

// With its terminating null the longest text takes 260 bytes. One more letter makes 260
// characters, and then the whole value is dropped for the default instead of being cut.
const std::string kLongName(255, 'n'); // "2," + name + ",7" is 259 characters

// name, stored, number, name, code
INSTANTIATE_TEST_SUITE_P(Settings, StoredLanguage, ::testing::Values(
    LanguageCase{ "Missing", "", 1, "Simplified Chinese", 0 },
    LanguageCase{ "Empty", Text(""), 1, "Simplified Chinese", 0 },
    LanguageCase{ "StoredAsNumber", Dword(3), 1, "Simplified Chinese", 0 },
    LanguageCase{ "ThreeFields", Text("3,English,9"), 3, "English", 9 },
    LanguageCase{ "RunsAndLeadingCommas", Text(",,3,,English,,,9,"), 3, "English", 9 },
    LanguageCase{ "FurtherFieldsIgnored", Text("4,German,7,5"), 4, "German", 7 },
    LanguageCase{ "LeadingBlanksInNumbers", Text(" 4,German, 7"), 4, "German", 7 },
    LanguageCase{ "DigitsUpToTheFirstOther", Text("4x,German,7y"), 4, "German", 7 },
    LanguageCase{ "OnlyCommas", Text(",,,"), 1, "", 0 },
    LanguageCase{ "FirstFieldNoNumber", Text("x,English,9"), 1, "English", 9 },
    LanguageCase{ "FirstFieldTooBig", Text("99999999999,English,9"), 1, "English", 9 },
    LanguageCase{ "NegativeNumber", Text("-2,English,9"), -2, "English", 9 },
    LanguageCase{ "ThirdFieldNoNumber", Text("3,English,x"), 3, "English", 0 },
    LanguageCase{ "ThirdFieldTooBig", Text("3,English,99999999999"), 3, "English", 0 },
    LanguageCase{ "ThirdFieldMissing", Text("3,English"), 3, "English", 0 },
    LanguageCase{ "SecondFieldMissing", Text("3"), 3, "", 0 },
    LanguageCase{ "Longest", Text("2," + kLongName + ",7"), 2, kLongName, 7 },
    LanguageCase{ "OneTooLong", Text("2," + kLongName + "n,7"), 1, "Simplified Chinese", 0 }),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// ---- string values of 259 characters load whole; longer ones take the default

struct LengthCase
{
    const char* name;
    const char* value;   // "Send to" or "2"
    // Characters of the whole text without the terminating null, including the "C:\" in front; it
    // must be at least 3, or the subtraction in the test would wrap around.
    size_t length;
    bool loaded;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class StringLength : public InitFixture, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(StringLength, LoadsWholeOrTakesTheDefault)
{
    const LengthCase& c = GetParam();
    const std::string text = "C:\\" + std::string(c.length - 3, 'p');
    // Format 2 makes entry "2" the one in use, so the same setup lets the long text show up in the
    // summary.
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 2);
    settings.SetString(kPrivateKeyName, c.value, text);
    PluginLibrary plugin(ProbePath());
    ASSERT_EQ(1, Init(plugin));
    Members m = Probe(plugin).Read();
    const std::string expected = c.loaded ? text : "";
    // The comparison goes through std::string because c.value is a pointer, and == on pointers
    // would compare addresses instead of text.
    const bool entry = std::string(c.value) == "2";
    EXPECT_EQ(expected, m[entry ? "m_arrSendTo[2]" : "m_strSendTo"]);
    // The host sees an entry of the format in the summary.
    if (entry) {
        // A dropped entry counts as no program at all, so the summary returns to the format's
        // display name.
        EXPECT_EQ(c.loaded ? "Export to: " + text + "\n" : kFormatSummaries[2], Summary());
    }
}

// name, value, length, loaded
INSTANTIATE_TEST_SUITE_P(Settings, StringLength, ::testing::Values(
    LengthCase{ "SendToLongest", settings_schema::kSendTo.name, 259, true },
    LengthCase{ "SendToOneTooLong", settings_schema::kSendTo.name, 260, false },
    LengthCase{ "SendToFarTooLong", settings_schema::kSendTo.name, 2000, false },
    LengthCase{ "EntryLongest", "2", 259, true },
    LengthCase{ "EntryOneTooLong", "2", 260, false },
    LengthCase{ "EntryFarTooLong", "2", 2000, false }),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// ---- the entries "0" to "3" and the summary

TEST_F(SettingsLoad, EachFormatReadsItsOwnEntry)
{
    // The four texts differ from one another and from "Send to", so an entry read from the wrong
    // place shows up in the comparison.
    for (int i = 0; i < 4; ++i) settings.SetString(kPrivateKeyName, std::to_string(i).c_str(), "C:\\entry" + std::to_string(i) + ".exe");
    settings.SetString(kPrivateKeyName, settings_schema::kSendTo.name, "C:\\sendto.exe");
    PluginLibrary plugin(ProbePath());
    // Only "Format" changes between the rounds. As the plug-in stays loaded, this also shows that
    // a repeated initialise replaces the program taken for the previous format.
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(format);
        settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, static_cast<DWORD>(format));
        ASSERT_EQ(1, Init(plugin));
        Members m = Probe(plugin).Read();
        // All four entries load whichever format is chosen, not just the chosen one.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ("C:\\entry" + std::to_string(i) + ".exe", m["m_arrSendTo[" + std::to_string(i) + "]"]);
        // The format's own entry replaces "Send to" and names the program in the summary.
        EXPECT_EQ("C:\\entry" + std::to_string(format) + ".exe", m["m_strSendTo"]);
        EXPECT_EQ("Export to: C:\\entry" + std::to_string(format) + ".exe\n", Summary());
    }
}

// A DWORD in place of text is not turned into "7"; it counts as absent. Format 3 is chosen so that
// the bad entry is the one the summary would otherwise name.
TEST_F(SettingsLoad, EntriesStoredAsNumbersLoadEmpty)
{
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 3);
    settings.SetDWord(kPrivateKeyName, settings_schema::kProgram[3].name, 7);
    settings.SetDWord(kPrivateKeyName, settings_schema::kSendTo.name, 7);
    PluginLibrary plugin(ProbePath());
    ASSERT_EQ(1, Init(plugin));
    Members m = Probe(plugin).Read();
    EXPECT_EQ("", m["m_arrSendTo[3]"]);
    EXPECT_EQ("", m["m_strSendTo"]);
    EXPECT_EQ(kFormatSummaries[3], Summary());
}

// ---- the settings key

TEST_F(SettingsLoad, SettingsKeyThatCannotBeOpenedHandsOverTheModuleRecord)
{
    PluginLibrary plugin(ProbePath());
    Probe probe(plugin);
    ASSERT_TRUE(probe.Ready());
    ScratchKey gone("gone");
    // The handle has to be taken while the key still exists. It stays open after the deletion, but
    // Windows refuses to work with the key behind it, which is a different failure from having no
    // key object.
    CRegExt deleted = gone.Key();
    ASSERT_TRUE(deleted.IsOpen());
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CURRENT_USER, gone.Path().c_str()));
    // Confirms that the key itself is gone, so the second case really runs against a deleted one.
    ASSERT_FALSE(gone.Exists(""));

    // key object                 what it holds
    const std::pair<const char*, CRegExt*> cases[] = { { "no key", nullptr }, { "a deleted key", &deleted } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(0, Init(plugin, c.second ? *c.second : CRegExt()));
        // The initialise fails and yet hands over a record, unlike a missing engine, after which
        // the host finds no descriptor set.
        ASSERT_NE(nullptr, descriptor);
        const OcrDescriptor& d = *descriptor;
        EXPECT_EQ("", std::string(d.name.GetString()));
        EXPECT_TRUE(Resolutions(d).empty());
        EXPECT_EQ(7u, d.flags);
        // The options are the record's constructed values and differ from those of a successful
        // initialise: here they read 1 1 0 1 0 1, there 0 1 1 0 1 1.
        EXPECT_EQ(1, d.option1);
        EXPECT_EQ(1, d.option2);
        EXPECT_EQ(0, d.option3);
        EXPECT_EQ(1, d.option4);
        EXPECT_EQ(0, d.option5);
        EXPECT_EQ(1, d.option6);
        EXPECT_EQ(0, d.pagesPerDocument);
        // A load from an empty key would have made this 1, so 0 shows that the defaults were not
        // applied either.
        EXPECT_EQ(0, d.pdfA);
        // Nothing else ran: the record keeps its constructed values.
        Members m = probe.Read();
        // A load would have left 0 here and 4 entries in the array below.
        EXPECT_EQ("-1", m["m_nPageMode"]);
        EXPECT_EQ("0", m["m_arrSendTo.count"]);
        EXPECT_EQ("0", m["m_arrAssociated.count"]);
        EXPECT_EQ("", m["m_strModuleDir"]);
        EXPECT_EQ("closed", m["m_regPrivate"]);
        EXPECT_EQ("closed", m["m_regLanguage"]);
        EXPECT_EQ("-1", m["m_nFormatSel"]);
        EXPECT_EQ("txt", Extension(plugin));
    }
    // The pointer is kept aside because the next Init clears and refills descriptor. That call
    // also shows that two failed attempts do not stop the same plug-in from initialising with a
    // good key.
    OcrDescriptor* moduleRecord = descriptor;
    ASSERT_EQ(1, Init(plugin));
    EXPECT_NE(moduleRecord, descriptor) << "a successful initialise hands over the settings object's record";
}
