// Environment discovery at apiInit: the program associated with each format's extension under
// HKEY_CLASSES_ROOT, "Default Reader" for PDF by Windows version, the descriptor handed to the
// host, the plug-in's folder and the engine's language key; and results opened with the program
// that discovery and the settings chose.
#include "SettingsFixtures.h"
#include "SettingsSchema.h"
#include "Guard.h"

using namespace testing_support;
using namespace settings_tests;

namespace {

const char kDirVariable[] = "DUDERIZ_SETTINGS_DIR";
const char kLongVariable[] = "DUDERIZ_SETTINGS_LONG";

std::string DefaultReaderHere() { return OSVersion().CheckWin8Version() ? "Default Reader" : ""; }

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Expand(const std::string& text)
{
    char buffer[1024] = "";
    DWORD n = ExpandEnvironmentStringsA(text.c_str(), buffer, sizeof buffer);
    return n > 0 && n <= sizeof buffer ? buffer : "";
}

// The reader's record of the command lines it was started with; waits for the first one.
std::string ReaderRecord(const std::string& reader, DWORD timeoutMs = 15000)
{
    std::string record = reader.substr(0, reader.rfind('\\')) + "\\reader-calls.txt";
    WaitFor([&] { return !ReadTextFile(record).empty(); }, timeoutMs);
    return ReadTextFile(record);
}

// Readers for the association cases, in a scratch folder whose own path holds no blank:
//   {dir}\Reader Folder\Reader.exe   a program path with a blank
//   {dir}\Reader                     a folder: what an unquoted "Reader Folder" path is cut to
//   {dir}\Blank Name\Reader.exe      a path with a blank whose cut names nothing
//   {dir}\Plain\Reader.exe           a program path without blanks
struct Discovery : public InitFixture
{
    void SetUp() override
    {
        ASSERT_EQ(std::string::npos, dir.Path().find(' ')) << dir.Path();
        PlaceReader(dir.File("Reader Folder"));
        dir.MakeDir("Reader");
        PlaceReader(dir.File("Blank Name"));
        PlaceReader(dir.File("Plain"));
        SetEnvironmentVariableA(kDirVariable, dir.Path().c_str());
        SetEnvironmentVariableA(kLongVariable, std::string(300, 'x').c_str());
        // Each reader records beside itself, so a test sees which one ran.
        SetEnvironmentVariableA("READER_RECORD", nullptr);
    }
    void TearDown() override
    {
        SetEnvironmentVariableA(kDirVariable, nullptr);
        SetEnvironmentVariableA(kLongVariable, nullptr);
    }
    std::string Dir(const std::string& pattern) const { return Replace(pattern, "{dir}", dir.Path()); }
    int OpenResult(const PluginLibrary& plugin, const std::string& file)
    {
        return plugin.Slot<PFN_apiOpenResult>(kSlotOpenResult)(CString(file.c_str()), TRUE);
    }
};

// ---- how the open command of ".rtf" gives the program

enum class Layout
{
    Command,          // ".rtf" names a class whose open command is `command`
    NoExtension,      // no ".rtf" key
    NoClassValue,     // ".rtf" without its unnamed value
    NoCommand,        // a class without "Shell\Open\Command"
    ClassOfLength,    // a class name of `length` characters, its command `command`
    CommandOfLength,  // `command` padded with blanks to `length` characters
};

struct AssociationCase
{
    const char* name;
    Layout layout;
    const char* command;
    DWORD type;
    size_t length;
    const char* program; // the program found; "" none; {notepad}: the system's notepad
};

void PrintTo(const AssociationCase& c, std::ostream* os) { *os << c.name; }

class Association : public Discovery, public ::testing::WithParamInterface<AssociationCase> {};

TEST_P(Association, FindsTheProgram)
{
    const AssociationCase& c = GetParam();
    std::string command = Dir(c.command);
    std::string expected = Dir(c.program);
    if (expected == "{notepad}") {
        expected = Expand("%SystemRoot%\\system32\\notepad.exe");
        if (!FileExists(expected)) GTEST_SKIP() << "this system has no " << expected;
    }
    std::string cls = classes.NewClass("rtf");
    switch (c.layout) {
    case Layout::Command: classes.SetExtension(".rtf", cls); classes.SetCommand(cls, command, c.type); break;
    case Layout::NoExtension: break;
    case Layout::NoClassValue: {
        RegKeyGuard h;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, ".rtf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, h.Receive(), nullptr));
        RegSetValueExA(h.Get(), "Content Type", 0, REG_SZ, reinterpret_cast<const BYTE*>("text/rtf"), 9);
        break;
    }
    case Layout::NoCommand: classes.SetExtension(".rtf", cls); ClassesGuard::Write(cls, "a class without a command", REG_SZ); break;
    case Layout::ClassOfLength: {
        std::string longClass = classes.NewClass(std::string(c.length - cls.size() + 3, 'c')); // cls ends in "rtf"
        ASSERT_EQ(c.length, longClass.size());
        classes.SetExtension(".rtf", longClass);
        classes.SetCommand(longClass, command, c.type);
        break;
    }
    case Layout::CommandOfLength:
        ASSERT_LE(command.size(), c.length);
        command += std::string(c.length - command.size(), ' ');
        classes.SetExtension(".rtf", cls);
        classes.SetCommand(cls, command, c.type);
        break;
    }
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 2);
    PluginLibrary plugin(ProbePath());
    ASSERT_EQ(1, Init(plugin));
    Members m = Probe(plugin).Read();
    EXPECT_EQ("4", m["m_arrAssociated.count"]);
    EXPECT_EQ(expected, m["m_arrAssociated[2]"]);
    // The format had no program of its own, so the associated one becomes it.
    EXPECT_EQ(expected, m["m_arrSendTo[2]"]);
    EXPECT_EQ(expected.empty() ? std::string(kFormatSummaries[2]) : "Export to: " + expected + "\n", Summary());
    // The other formats have no association.
    EXPECT_EQ("", m["m_arrAssociated[0]"]);
    EXPECT_EQ(DefaultReaderHere(), m["m_arrAssociated[1]"]);
    EXPECT_EQ("", m["m_arrAssociated[3]"]);
}

const char kQuotedReader[] = "\"{dir}\\Reader Folder\\Reader.exe\" \"%1\"";

// name, layout, command, type, length, program found
INSTANTIATE_TEST_SUITE_P(Settings, Association, ::testing::Values(
    AssociationCase{ "QuotedWithBlanks", Layout::Command, kQuotedReader, REG_SZ, 0, "{dir}\\Reader Folder\\Reader.exe" },
    AssociationCase{ "QuotedAlone", Layout::Command, "\"{dir}\\Plain\\Reader.exe\"", REG_SZ, 0, "{dir}\\Plain\\Reader.exe" },
    AssociationCase{ "QuotedWithoutClosingQuote", Layout::Command, "\"{dir}\\Reader Folder\\Reader.exe", REG_SZ, 0,
                     "{dir}\\Reader Folder\\Reader.exe" },
    AssociationCase{ "UnquotedWithoutBlanks", Layout::Command, "{dir}\\Plain\\Reader.exe %1", REG_SZ, 0, "{dir}\\Plain\\Reader.exe" },
    AssociationCase{ "UnquotedLeadingBlanks", Layout::Command, "   {dir}\\Plain\\Reader.exe %1", REG_SZ, 0, "{dir}\\Plain\\Reader.exe" },
    AssociationCase{ "UnquotedCutAtTheBlank", Layout::Command, "{dir}\\Blank Name\\Reader.exe \"%1\"", REG_SZ, 0, "" },
    // A folder counts as found, as a file does.
    AssociationCase{ "UnquotedCutNamesAFolder", Layout::Command, "{dir}\\Reader Folder\\Reader.exe %1", REG_SZ, 0, "{dir}\\Reader" },
    AssociationCase{ "QuoteAfterLeadingBlanks", Layout::Command, " \"{dir}\\Reader Folder\\Reader.exe\" %1", REG_SZ, 0, "" },
    AssociationCase{ "ExpandedVariable", Layout::Command, "\"%DUDERIZ_SETTINGS_DIR%\\Reader Folder\\Reader.exe\" \"%1\"", REG_SZ, 0,
                     "{dir}\\Reader Folder\\Reader.exe" },
    AssociationCase{ "ExpandedFromExpandString", Layout::Command, "%DUDERIZ_SETTINGS_DIR%\\Plain\\Reader.exe %1", REG_EXPAND_SZ, 0,
                     "{dir}\\Plain\\Reader.exe" },
    AssociationCase{ "SystemRootStyle", Layout::Command, "%SystemRoot%\\system32\\notepad.exe %1", REG_EXPAND_SZ, 0, "{notepad}" },
    AssociationCase{ "ExpandedTooLong", Layout::Command, "\"{dir}\\Plain\\Reader.exe\" %DUDERIZ_SETTINGS_LONG%", REG_SZ, 0, "" },
    AssociationCase{ "ProgramNotOnDisk", Layout::Command, "\"{dir}\\Missing\\Reader.exe\" \"%1\"", REG_SZ, 0, "" },
    AssociationCase{ "EmptyCommand", Layout::Command, "", REG_SZ, 0, "" },
    AssociationCase{ "NoExtension", Layout::NoExtension, "", REG_SZ, 0, "" },
    AssociationCase{ "NoClass", Layout::NoClassValue, "", REG_SZ, 0, "" },
    AssociationCase{ "NoCommand", Layout::NoCommand, "", REG_SZ, 0, "" },
    AssociationCase{ "ClassOf240", Layout::ClassOfLength, kQuotedReader, REG_SZ, 240, "{dir}\\Reader Folder\\Reader.exe" },
    AssociationCase{ "ClassOf241", Layout::ClassOfLength, kQuotedReader, REG_SZ, 241, "" },
    AssociationCase{ "CommandOf259", Layout::CommandOfLength, kQuotedReader, REG_SZ, 259, "{dir}\\Reader Folder\\Reader.exe" },
    AssociationCase{ "CommandOf260", Layout::CommandOfLength, kQuotedReader, REG_SZ, 260, "" }),
    [](const ::testing::TestParamInfo<AssociationCase>& info) { return std::string(info.param.name); });

TEST_F(Discovery, CommandStoredAsNumberIsNoCommand)
{
    std::string cls = classes.NewClass("rtf");
    classes.SetExtension(".rtf", cls);
    RegKeyGuard h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, (cls + "\\Shell\\Open\\Command").c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, h.Receive(), nullptr));
    DWORD number = 1;
    RegSetValueExA(h.Get(), nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    PluginLibrary plugin(ProbePath());
    ASSERT_EQ(1, Init(plugin));
    EXPECT_EQ("", Probe(plugin).Read()["m_arrAssociated[2]"]);
}

TEST_F(Discovery, EachFormatLooksUpItsOwnExtension)
{
    std::vector<std::string> readers;
    for (int i = 0; i < 4; ++i) {
        readers.push_back(PlaceReader(dir.File("format" + std::to_string(i))));
        classes.Associate(kExtensions[i], Quote(readers.back()) + " \"%1\"");
    }
    PluginLibrary plugin(ProbePath());
    ASSERT_EQ(1, Init(plugin));
    Members m = Probe(plugin).Read();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kExtensions[i]);
        EXPECT_EQ(readers[i], m["m_arrAssociated[" + std::to_string(i) + "]"]);
        EXPECT_EQ(readers[i], m["m_arrSendTo[" + std::to_string(i) + "]"]);
    }
}

TEST_F(Discovery, StoredProgramStaysInPlace)
{
    std::string pdfReader = PlaceReader(dir.File("pdf")), rtfReader = PlaceReader(dir.File("rtf"));
    classes.Associate(".pdf", Quote(pdfReader) + " \"%1\"");
    classes.Associate(".rtf", Quote(rtfReader) + " \"%1\"");
    // The user's choice is kept even when it is no longer on disk.
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[1].name, "C:\\Chosen\\Pdf.exe");
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    PluginLibrary plugin(ProbePath());
    ASSERT_EQ(1, Init(plugin));
    Members m = Probe(plugin).Read();
    EXPECT_EQ("C:\\Chosen\\Pdf.exe", m["m_arrSendTo[1]"]);
    EXPECT_EQ(pdfReader, m["m_arrAssociated[1]"]);
    EXPECT_EQ(rtfReader, m["m_arrSendTo[2]"]);
    EXPECT_EQ("Export to: C:\\Chosen\\Pdf.exe\n", Summary());
}

TEST_F(Discovery, SecondInitAppendsItsFindingsBehindTheFirst)
{
    std::string first = PlaceReader(dir.File("first")), second = PlaceReader(dir.File("second"));
    classes.Associate(".rtf", Quote(first));
    PluginLibrary plugin(ProbePath());
    ASSERT_EQ(1, Init(plugin));
    classes.Associate(".rtf", Quote(second));
    classes.Associate(".txt", Quote(second));
    ASSERT_EQ(1, Init(plugin));
    Members m = Probe(plugin).Read();
    // index in m_arrAssociated       entry
    const std::pair<int, std::string> rows[] = { { 0, "" }, { 1, DefaultReaderHere() }, { 2, first }, { 3, "" },
                                                 { 4, second }, { 5, DefaultReaderHere() }, { 6, second }, { 7, "" } };
    EXPECT_EQ("8", m["m_arrAssociated.count"]);
    for (const auto& r : rows) EXPECT_EQ(r.second, m["m_arrAssociated[" + std::to_string(r.first) + "]"]) << r.first;
    // The settings load afresh, so the empty entries take the second run's findings.
    EXPECT_EQ(second, m["m_arrSendTo[0]"]);
    EXPECT_EQ(second, m["m_arrSendTo[2]"]);
}

TEST_F(Discovery, SecondInitStillHandsOverThreeResolutions)
{
    PluginLibrary plugin;
    ASSERT_EQ(1, Init(plugin));
    ASSERT_NE(nullptr, descriptor);
    OcrDescriptor* first = descriptor;
    const OcrDescriptor& d = *descriptor;
    EXPECT_EQ((std::vector<DWORD>{ 300, 400, 600 }), Resolutions(d));
    EXPECT_EQ(7u, d.flags);
    // option1 of the settings object's record is never written.
    EXPECT_EQ(0, d.option1);
    EXPECT_EQ(1, d.option2);
    EXPECT_EQ(1, d.option3);
    EXPECT_EQ(0, d.option4);
    EXPECT_EQ(1, d.option5);
    EXPECT_EQ(1, d.option6);
    // A host that marks the record: the flags are ORed, the resolutions replaced.
    descriptor->flags |= 0x100;
    descriptor->resolutions.Add(1200);
    ASSERT_EQ(1, Init(plugin));
    EXPECT_EQ(first, descriptor);
    EXPECT_EQ((std::vector<DWORD>{ 300, 400, 600 }), Resolutions(*descriptor));
    EXPECT_EQ(0x107u, descriptor->flags);
}

TEST_F(Discovery, ModuleDirIsThePluginsOwnFolder)
{
    std::string folder = dir.MakeDir("plug in");
    CopyFromBin(kProbePlugin, folder);
    // plug-in file                                   folder expected
    const std::pair<std::string, std::string> cases[] = { { ProbePath(), BinDir() },
                                                          { folder + "\\" + kProbePlugin, folder } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        PluginLibrary plugin(c.first);
        ASSERT_EQ(1, Init(plugin));
        EXPECT_EQ(c.second, Probe(plugin).Read()["m_strModuleDir"]);
    }
}

// ---- the engine's language key

struct LanguageKeyCase
{
    const char* name;
    int engines;   // engine keys registered, each naming bin
    int listUnder; // the engine key whose "Language" subkey exists; 0 none
    const char* open;
    const char* first; // value "1" as read through the open key
};

void PrintTo(const LanguageKeyCase& c, std::ostream* os) { *os << c.name; }

class LanguageKey : public Discovery, public ::testing::WithParamInterface<LanguageKeyCase> {};

TEST_P(LanguageKey, OpensTheListOfTheEngineBoundLast)
{
    const LanguageKeyCase& c = GetParam();
    for (int n = 2; n <= c.engines; ++n) engine.Scratch().SetString("DUDERIZ11 " + std::to_string(n), "Exe RegPath", BinDir());
    if (c.listUnder) {
        std::string key = "DUDERIZ11 " + std::to_string(c.listUnder) + "\\Language";
        engine.Scratch().SetString(key, "1", "Language of engine key " + std::to_string(c.listUnder) + ",9");
        engine.Scratch().SetString(key, "2", "Other,7");
    }
    PluginLibrary plugin(ProbePath());
    EXPECT_EQ(1, Init(plugin));
    Members m = Probe(plugin).Read();
    EXPECT_EQ(std::to_string(c.engines), m["theApp.m_nEngineIndex"]);
    EXPECT_EQ(c.open, m["m_regLanguage"]);
    EXPECT_EQ(c.first, m["m_regLanguage.1"]);
}

// name, engine keys, list under key, open, first value
INSTANTIATE_TEST_SUITE_P(Settings, LanguageKey, ::testing::Values(
    LanguageKeyCase{ "Missing", 1, 0, "closed", "(none)" },
    LanguageKeyCase{ "OfTheOneEngine", 1, 1, "open", "Language of engine key 1,9" },
    LanguageKeyCase{ "OfTheSecondEngine", 2, 2, "open", "Language of engine key 2,9" },
    LanguageKeyCase{ "OnlyUnderAnEarlierEngine", 2, 1, "closed", "(none)" }),
    [](const ::testing::TestParamInfo<LanguageKeyCase>& info) { return std::string(info.param.name); });

// ---- opening results: the shipped plug-in with the program discovery and the settings chose

TEST_F(Discovery, AssociatedProgramOpensTheResult)
{
    std::string reader = dir.File("Reader Folder\\Reader.exe");
    classes.Associate(".pdf", Quote(reader) + " \"%1\"");
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    PluginLibrary plugin;
    ASSERT_EQ(1, Init(plugin));
    EXPECT_EQ("Export to: " + reader + "\n", Summary());
    EXPECT_EQ("pdf", Extension(plugin));
    std::string file = dir.File("scan 1.pdf");
    WriteTextFile(file, "%PDF-1.4");
    EXPECT_EQ(1, OpenResult(plugin, file));
    const std::string record = ReaderRecord(reader);
    EXPECT_NE(std::string::npos, record.find(Quote(file))) << record;
    EXPECT_TRUE(host.m_shown.empty());
}

TEST_F(Discovery, FormatsProgramWinsOverSendToAndAssociation)
{
    std::string entry = PlaceReader(dir.File("entry")), sendTo = PlaceReader(dir.File("sendto")),
                associated = PlaceReader(dir.File("associated"));
    classes.Associate(".rtf", Quote(associated) + " \"%1\"");
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 2);
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[2].name, entry);
    settings.SetString(kPrivateKeyName, settings_schema::kSendTo.name, sendTo);
    PluginLibrary plugin;
    ASSERT_EQ(1, Init(plugin));
    EXPECT_EQ("Export to: " + entry + "\n", Summary());
    std::string file = dir.File("scan.rtf");
    WriteTextFile(file, "{\\rtf1 scan}");
    EXPECT_EQ(1, OpenResult(plugin, file));
    const std::string record = ReaderRecord(entry);
    EXPECT_NE(std::string::npos, record.find(Quote(file))) << record;
    EXPECT_EQ("", ReaderRecord(sendTo, 0));
    EXPECT_EQ("", ReaderRecord(associated, 0));
}

TEST_F(Discovery, SendToOpensWhenTheFormatHasNoProgram)
{
    std::string sendTo = PlaceReader(dir.File("sendto"));
    settings.SetString(kPrivateKeyName, settings_schema::kSendTo.name, sendTo);
    PluginLibrary plugin;
    ASSERT_EQ(1, Init(plugin));
    // The summary names the format, yet results open with the stored "Send to" program.
    EXPECT_EQ(kFormatSummaries[0], Summary());
    std::string file = dir.File("scan.txt");
    WriteTextFile(file, "text");
    EXPECT_EQ(1, OpenResult(plugin, file));
    const std::string record = ReaderRecord(sendTo);
    EXPECT_NE(std::string::npos, record.find(Quote(file))) << record;
}

// ---- texts from the resource module: extensions looked up, names in the summary

TEST_F(Discovery, ResourceModuleGivesTheExtensionsLookedUp)
{
    ClassesGuard altClasses({ ".atx", ".apd", ".art", ".axl" });
    std::string folder = dir.MakeDir("alt");
    CopyFromBin("DUDERIZ.dll", folder);
    CopyFromBin("DudeRiz11ResAlt.dll", folder, "DudeRiz11Res.dll");
    std::string altReader = PlaceReader(dir.File("art")), rtfReader = PlaceReader(dir.File("rtf"));
    altClasses.Associate(".art", Quote(altReader));
    classes.Associate(".rtf", Quote(rtfReader));
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 2);
    PluginLibrary plugin(folder + "\\DUDERIZ.dll");
    ASSERT_EQ(1, Init(plugin));
    EXPECT_EQ("Alt export: " + altReader + "\n", Summary());
    EXPECT_EQ("art", Extension(plugin));
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    ASSERT_EQ(1, Init(plugin));
    EXPECT_EQ("Alt format:Alt Document \n", Summary());
}

TEST_F(Discovery, FormatNameWithoutParenthesisGivesNoName)
{
    std::string folder = dir.MakeDir("noparen");
    CopyFromBin("DUDERIZ.dll", folder);
    CopyFromBin("DudeRiz11ResNoParen.dll", folder, "DudeRiz11Res.dll");
    PluginLibrary plugin(folder + "\\DUDERIZ.dll");
    for (DWORD format = 0; format < 4; ++format) {
        SCOPED_TRACE(format);
        settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, format);
        ASSERT_EQ(1, Init(plugin));
        EXPECT_EQ("File Format:\n", Summary());
        EXPECT_EQ(kExtensionTexts[format], Extension(plugin));
    }
}

// ---- "Default Reader": only for ".pdf", only on Windows 8 and later

struct VersionCase
{
    const char* version; // as the prefix names it
    bool pdfAssociated;
    const char* pdfEntry; // m_arrAssociated[1]; {reader}: the associated program
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.version; }

class DefaultReader : public Discovery, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(DefaultReader, FollowsTheWindowsVersion)
{
    const VersionCase& c = GetParam();
    std::string reader = dir.File("Plain\\Reader.exe");
    if (c.pdfAssociated) classes.Associate(".pdf", Quote(reader));
    // A child host under a name of its own, so that only it sees the chosen version.
    std::string exe = std::string("PagentaSettings_") + c.version + "_" + std::to_string(GetCurrentProcessId()) + ".exe";
    HostFolder child(dir, "host", true, exe);
    ProgramVersion version(exe, c.version);
    ProcessResult r = RunProcess(Quote(child.Exe()) + " --plugin " + Quote(ProbePath()) + " init --engine-root " +
                                 Quote(engine.Scratch().HostArgument()) + " --plugin-key " + Quote(settings.HostArgument()));
    ASSERT_EQ(0u, r.exitCode) << r.output;
    Members m = ParseMembers(r.output, "settings object: ");
    ASSERT_EQ("4", m["m_arrAssociated.count"]) << r.output;
    EXPECT_EQ(Replace(c.pdfEntry, "{reader}", reader), m["m_arrAssociated[1]"]);
    // Other extensions without a program get "" on every system.
    EXPECT_EQ("", m["m_arrAssociated[0]"]);
    EXPECT_EQ("", m["m_arrAssociated[2]"]);
    EXPECT_EQ("", m["m_arrAssociated[3]"]);
    // The marker is no program: the PDF entry stays empty unless a program was found.
    EXPECT_EQ(c.pdfAssociated ? reader : "", m["m_arrSendTo[1]"]);
}

// version, ".pdf" associated, PDF entry of m_arrAssociated
INSTANTIATE_TEST_SUITE_P(Settings, DefaultReader, ::testing::Values(
    VersionCase{ "win7", false, "" },
    VersionCase{ "win8", false, "Default Reader" },
    VersionCase{ "win10", false, "Default Reader" },
    VersionCase{ "win10", true, "{reader}" },
    VersionCase{ "win7", true, "{reader}" }),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
        return std::string(info.param.version) + (info.param.pdfAssociated ? "_Associated" : "_NoProgram");
    });

} // namespace
