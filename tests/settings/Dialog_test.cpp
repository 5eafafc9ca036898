// The configuration dialog as a person meets it: opened through apiConfig, driven by a watcher that
// reads and sets its controls, sends what clicks send and presses its buttons; the settings it
// leaves in the registry and in the plug-in's memory.
#include "AdaptorJournal.h"
#include "DialogFixture.h"
#include "SettingsSchema.h"
#include "DialogTemplate.h"
#include "resource.h"
#include <commctrl.h>
#include <shlobj.h>

using namespace testing_support;
using namespace settings_tests;
using namespace dialog_tests;

namespace {

const char kIntegerMessage[] = "Please enter an integer.";
const char kRangeMessage[] = "Please enter an integer between 1 and 99.";
const char kInvalidArgument[] = "Encountered an improper argument.";
const char* const kFormatNames[] = { "Plain Text (*.txt)", "Portable Document Format (*.pdf)",
                                     "Rich Text Format (*.rtf)", "MS Excel Document(*.xls)" };

// ---- the template

struct ItemRow
{
    int id;
    const char* windowClass;
    const char* title;
    short x, y, cx, cy;
    DWORD style;
};

// id     class        title                                 x    y   cx   cy  style (WS_CHILD | WS_VISIBLE | ...)
const ItemRow kConfigItems[] = {
    { 1, "Button", "OK", 174, 199, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON },
    { 2, "Button", "Cancel", 229, 199, 50, 14, WS_TABSTOP | BS_PUSHBUTTON },
    { 7100, "ComboBox", "", 49, 7, 225, 158, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST },
    { -1, "Static", "&File Format :", 3, 9, 43, 8, WS_GROUP | SS_RIGHT },
    { 7101, "Button", "&Browse...", 225, 46, 50, 14, WS_TABSTOP | BS_PUSHBUTTON },
    { -1, "Static", "Send to :", 2, 30, 43, 8, WS_GROUP | SS_RIGHT },
    { 7103, "Button", "&Association", 172, 46, 50, 14, WS_TABSTOP | BS_PUSHBUTTON },
    { 7102, "Edit", "", 49, 27, 225, 14, WS_TABSTOP | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL },
    { -1, "Static", "", 3, 66, 282, 2, SS_ETCHEDFRAME },
    { 7104, "Button", "Convert To PDF/A", 15, 75, 124, 10, WS_TABSTOP | BS_AUTOCHECKBOX },
    { -1, "Static", "Paper Setting", 11, 96, 54, 8, WS_GROUP | SS_LEFT },
    { -1, "Static", "", 66, 101, 206, 1, SS_ETCHEDHORZ },
    { 7108, "Button", "Generate one file for all pages", 15, 112, 140, 10, WS_GROUP | BS_AUTORADIOBUTTON },
    { 7109, "Button", "Generate one file every", 15, 130, 102, 10, BS_AUTORADIOBUTTON },
    { 7110, "Edit", "", 122, 129, 27, 14, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL },
    { 7111, "msctls_updown32", "", 149, 128, 11, 14, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS },
    { -1, "Static", "page(s)", 155, 131, 37, 8, WS_GROUP | SS_LEFT },
    { -1, "Static", "Set Document Language", 7, 149, 84, 8, WS_GROUP | SS_LEFT },
    { -1, "Static", "", 91, 154, 181, 1, SS_ETCHEDHORZ },
    { -1, "Static", "Selected Language:", 10, 168, 73, 9, WS_GROUP | SS_LEFT },
    { 7114, "ComboBox", "", 87, 165, 185, 132, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT },
    { -1, "Static", "", 7, 190, 268, 1, SS_ETCHEDHORZ },
};

class ConfigTemplate : public testing::TestWithParam<const char*> {};

TEST_P(ConfigTemplate, HoldsEveryControlInTemplateOrder)
{
    DialogTemplate t = ReadDialogTemplate(BinDir() + "\\" + GetParam(), IDD_CONFIG);
    ASSERT_TRUE(t.found) << "no English template 7000 in " << GetParam();
    EXPECT_TRUE(t.extended);
    EXPECT_EQ("DUDERIZ11 Configuration", t.title);
    EXPECT_EQ(286, t.cx);
    EXPECT_EQ(225, t.cy);
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT), t.style);
    EXPECT_EQ("MS Sans Serif", t.typeface);
    EXPECT_EQ(8, t.pointSize);
    ASSERT_EQ(sizeof kConfigItems / sizeof kConfigItems[0], t.items.size());
    for (size_t i = 0; i < t.items.size(); ++i) {
        const ItemRow& want = kConfigItems[i];
        const TemplateItem& got = t.items[i];
        SCOPED_TRACE("item " + std::to_string(i) + " (" + std::to_string(want.id) + " \"" + want.title + "\")");
        EXPECT_EQ(want.id, got.id);
        EXPECT_EQ(0, _stricmp(want.windowClass, got.windowClass.c_str())) << got.windowClass;
        EXPECT_EQ(want.title, got.title);
        EXPECT_EQ(want.x, got.x);
        EXPECT_EQ(want.y, got.y);
        EXPECT_EQ(want.cx, got.cx);
        EXPECT_EQ(want.cy, got.cy);
        EXPECT_EQ(WS_CHILD | WS_VISIBLE | want.style, got.style) << std::hex << got.style;
    }
}

// The resource module's template and the plug-in's own, used when the module is missing.
INSTANTIATE_TEST_SUITE_P(Modules, ConfigTemplate, testing::Values("DudeRiz11Res.dll", "DUDERIZ.dll"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.param[0] == 'D' && info.param[1] == 'U' ? "Plugin" : "ResourceModule";
                         });

// ---- what the dialog shows

// What a person sees of the settings in the dialog.
struct View
{
    std::string format, sendTo, pages, language;
    bool association = false, pdfaEnabled = false, oneFile = false, fileEvery = false;
    int pdfa = -1;
    bool operator==(const View& o) const
    {
        return format == o.format && sendTo == o.sendTo && pages == o.pages && language == o.language &&
               association == o.association && pdfaEnabled == o.pdfaEnabled && oneFile == o.oneFile &&
               fileEvery == o.fileEvery && pdfa == o.pdfa;
    }
    bool operator!=(const View& o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& os, const View& v)
{
    return os << "{format \"" << v.format << "\", send to \"" << v.sendTo << "\", association " << v.association
              << ", PDF/A " << v.pdfa << (v.pdfaEnabled ? " enabled" : " disabled") << ", one file " << v.oneFile
              << ", every " << v.fileEvery << " \"" << v.pages << "\", language \"" << v.language << "\"}";
}

View Look(const ConfigDialog& d)
{
    View v;
    v.format = d.Text(IDC_FORMAT);
    v.sendTo = d.Text(IDC_SENDTO);
    v.pages = d.Text(IDC_PAGES);
    v.language = d.Text(IDC_LANGUAGE);
    v.association = d.Enabled(IDC_ASSOCIATION);
    v.pdfaEnabled = d.Enabled(IDC_PDFA);
    v.pdfa = d.Checked(IDC_PDFA);
    v.oneFile = d.Checked(IDC_ONE_FILE) == BST_CHECKED;
    v.fileEvery = d.Checked(IDC_FILE_EVERY) == BST_CHECKED;
    return v;
}

class ConfigDialogTest : public DialogTest {};

TEST_F(ConfigDialogTest, ShowsTheStoredRecord)
{
    std::string reader = Program(dir.MakeDir("Programs"), "Reader.exe");
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 2);
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[2].name, reader);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, 1);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 7);
    settings.SetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, "2,German,7");
    StoreLanguages({ "English,9", "German,7" });
    pdfa.Name(pdfaLibraryFile);
    ASSERT_TRUE(Initialise());
    const std::string stored = StoredValues(settings);

    View seen;
    std::vector<std::string> formats, languages;
    std::vector<long> codes;
    int lower = 0, upper = 0;
    HICON bigIcon = nullptr, smallIcon = nullptr;
    bool focusOnOk = false, pagesEnabled = false, spinEnabled = false;
    LONG sendToStyle = 0;
    Open([&](ConfigDialog& d) {
        seen = Look(d);
        formats = d.Items(IDC_FORMAT);
        languages = d.Items(IDC_LANGUAGE);
        codes = d.ItemData(IDC_LANGUAGE);
        SendMessageA(d.Item(IDC_PAGES_SPIN), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                     reinterpret_cast<LPARAM>(&upper));
        bigIcon = reinterpret_cast<HICON>(SendMessageA(d.Handle(), WM_GETICON, ICON_BIG, 0));
        smallIcon = reinterpret_cast<HICON>(SendMessageA(d.Handle(), WM_GETICON, ICON_SMALL, 0));
        focusOnOk = d.Focus() == d.Item(IDOK);
        pagesEnabled = d.Enabled(IDC_PAGES);
        spinEnabled = d.Enabled(IDC_PAGES_SPIN);
        sendToStyle = GetWindowLongA(d.Item(IDC_SENDTO), GWL_STYLE);
        d.Press(IDCANCEL);
    });

    View want;
    want.format = kFormatNames[2];
    want.sendTo = reader;
    want.pages = "7";
    want.language = "German";
    want.fileEvery = true;
    want.pdfa = BST_UNCHECKED; // RTF: the switch is cleared and the box disabled
    EXPECT_EQ(want, seen);
    EXPECT_EQ(std::vector<std::string>(kFormatNames, kFormatNames + 4), formats);
    EXPECT_EQ((std::vector<std::string>{ "English", "German" }), languages);
    EXPECT_EQ((std::vector<long>{ 9, 7 }), codes);
    EXPECT_EQ(1, lower);
    EXPECT_EQ(99, upper);
    EXPECT_EQ(host.m_icon, bigIcon);
    EXPECT_EQ(host.m_icon, smallIcon);
    EXPECT_TRUE(focusOnOk) << "the first control takes the focus";
    // The page count stays editable whichever paging mode is chosen; the program box is read-only.
    EXPECT_TRUE(pagesEnabled);
    EXPECT_TRUE(spinEnabled);
    EXPECT_TRUE(sendToStyle & ES_READONLY);
    EXPECT_EQ(stored, StoredValues(settings));
}

TEST_F(ConfigDialogTest, UpDownStepsThePageCountOnlyBetweenOneAndNinetyNine)
{
    ASSERT_TRUE(Initialise());
    std::vector<std::string> texts;
    Open([&](ConfigDialog& d) {
        d.Type(IDC_PAGES, "98");
        for (int i = 0; i < 2; ++i) {
            d.Arrow(IDC_PAGES, VK_UP);
            texts.push_back(d.Text(IDC_PAGES));
        }
        d.Type(IDC_PAGES, "2");
        for (int i = 0; i < 2; ++i) {
            d.Arrow(IDC_PAGES, VK_DOWN);
            texts.push_back(d.Text(IDC_PAGES));
        }
        d.Press(IDOK);
    });
    EXPECT_EQ((std::vector<std::string>{ "99", "99", "1", "1" }), texts);
    DWORD pages = 0;
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, pages));
    EXPECT_EQ(1u, pages);
}

// ---- PDF/A

enum class Library { File, NoKey, KeyWithoutValue, ValueNotAString, MissingFile, Folder };

struct PdfaCase
{
    const char* name;
    int format;
    Library library;
    DWORD stored;   // "PDFA" before
    bool enabled;   // box 7104
    int checked;
    DWORD saved;    // "PDFA" after OK
};

void PrintTo(const PdfaCase& c, std::ostream* os) { *os << c.name; }

class PdfaBox : public DialogTest, public testing::WithParamInterface<PdfaCase> {};

// name                       format library                    stored enabled checked saved
const PdfaCase kPdfaCases[] = {
    { "PdfWithLibraryOn", 1, Library::File, 1, true, BST_CHECKED, 1 },
    { "PdfWithLibraryOff", 1, Library::File, 0, true, BST_UNCHECKED, 0 },
    { "RtfWithLibrary", 2, Library::File, 1, false, BST_UNCHECKED, 0 },
    { "TextWithLibrary", 0, Library::File, 1, false, BST_UNCHECKED, 0 },
    { "PdfNoLibraryKey", 1, Library::NoKey, 1, false, BST_UNCHECKED, 0 },
    { "PdfKeyWithoutValue", 1, Library::KeyWithoutValue, 1, false, BST_UNCHECKED, 0 },
    { "PdfValueNotAString", 1, Library::ValueNotAString, 1, false, BST_UNCHECKED, 0 },
    { "PdfLibraryFileMissing", 1, Library::MissingFile, 1, false, BST_UNCHECKED, 0 },
    { "PdfLibraryIsAFolder", 1, Library::Folder, 1, false, BST_UNCHECKED, 0 },
};

TEST_P(PdfaBox, FollowsTheFormatAndTheLibrary)
{
    const PdfaCase& c = GetParam();
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, static_cast<DWORD>(c.format));
    settings.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, c.stored);
    switch (c.library) {
    case Library::File: pdfa.Name(pdfaLibraryFile); break;
    case Library::NoKey: break;
    case Library::KeyWithoutValue: pdfa.KeyOnly(); break;
    case Library::ValueNotAString: pdfa.NameAsDWord(); break;
    case Library::MissingFile: pdfa.Name(dir.File("missing\\BrennixPDFA.dll")); break;
    case Library::Folder: pdfa.Name(dir.MakeDir("BrennixFolder")); break;
    }
    ASSERT_TRUE(Initialise());
    View seen;
    Open([&](ConfigDialog& d) {
        seen = Look(d);
        d.Press(IDOK);
    });
    EXPECT_EQ(c.enabled, seen.pdfaEnabled) << seen;
    EXPECT_EQ(c.checked, seen.pdfa) << seen;
    DWORD saved = 0xDEADBEEF;
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPdfA.name, saved));
    EXPECT_EQ(c.saved, saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, PdfaBox, testing::ValuesIn(kPdfaCases),
                         [](const testing::TestParamInfo<PdfaCase>& info) { return info.param.name; });

TEST_F(ConfigDialogTest, LeavingPdfClearsTheSwitchAndChoosingTheSameFormatChangesNothing)
{
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 1);
    pdfa.Name(pdfaLibraryFile);
    ASSERT_TRUE(Initialise());
    View opened, text, back, ticked, same;
    Open([&](ConfigDialog& d) {
        opened = Look(d);
        d.Choose(IDC_FORMAT, 0);
        text = Look(d);
        d.Choose(IDC_FORMAT, 1);
        back = Look(d);
        d.Click(IDC_PDFA);
        ticked = Look(d);
        d.Choose(IDC_FORMAT, 1);
        same = Look(d);
        d.Press(IDOK);
    });
    EXPECT_TRUE(opened.pdfaEnabled && opened.pdfa == BST_CHECKED) << opened;
    EXPECT_TRUE(!text.pdfaEnabled && text.pdfa == BST_UNCHECKED) << text;
    EXPECT_TRUE(back.pdfaEnabled && back.pdfa == BST_UNCHECKED) << back;
    EXPECT_TRUE(ticked.pdfaEnabled && ticked.pdfa == BST_CHECKED) << ticked;
    EXPECT_EQ(ticked, same);
    DWORD saved = 0, format = 0;
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPdfA.name, saved));
    EXPECT_EQ(1u, saved);
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kFormat.name, format));
    EXPECT_EQ(1u, format);
}

// ---- the program results are sent to

TEST_F(ConfigDialogTest, EachFormatShowsItsOwnProgramOrTheAssociatedOne)
{
    std::string programs = dir.MakeDir("Programs");
    std::string own = Program(programs, "Own.exe");
    std::string associated = Program(programs, "Sheets.exe");
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[0].name, own);
    classes.Associate(".xls", "\"" + associated + "\" \"%1\"");
    ASSERT_TRUE(Initialise());
    View opened, rtf, xls, txt;
    Open([&](ConfigDialog& d) {
        opened = Look(d);
        d.Choose(IDC_FORMAT, 2);
        rtf = Look(d);
        d.Choose(IDC_FORMAT, 3);
        xls = Look(d);
        d.Choose(IDC_FORMAT, 0);
        txt = Look(d);
        d.Press(IDOK);
    });
    EXPECT_EQ(own, opened.sendTo);
    EXPECT_FALSE(opened.association) << "no program is associated with .txt";
    // Neither a program of its own nor an associated one: an empty box and no Association.
    EXPECT_EQ("", rtf.sendTo);
    EXPECT_FALSE(rtf.association);
    EXPECT_EQ(associated, xls.sendTo);
    EXPECT_TRUE(xls.association);
    EXPECT_EQ(own, txt.sendTo);
    std::string value;
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kSendTo.name, value));
    EXPECT_EQ(own, value);
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kProgram[3].name, value));
    EXPECT_EQ(associated, value) << "switching to a format takes its associated program as its own";
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kProgram[2].name, value));
    EXPECT_EQ("", value);
}

TEST_F(ConfigDialogTest, AssociationTakesTheAssociatedProgramAndKeepsTheOtherEdits)
{
    std::string programs = dir.MakeDir("Programs");
    std::string chosen = Program(programs, "Chosen.exe");
    std::string associated = Program(programs, "Associated.exe");
    settings.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 1);
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[1].name, chosen);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 1);
    classes.Associate(".pdf", "\"" + associated + "\" \"%1\"");
    pdfa.Name(pdfaLibraryFile);
    ASSERT_TRUE(Initialise());
    View opened, edited, after;
    Open([&](ConfigDialog& d) {
        opened = Look(d);
        d.Click(IDC_PDFA);
        d.Click(IDC_FILE_EVERY);
        d.Type(IDC_PAGES, "7");
        edited = Look(d);
        d.Press(IDC_ASSOCIATION);
        after = Look(d);
        d.Press(IDOK);
    });
    EXPECT_EQ(chosen, opened.sendTo) << "a program the user chose stays in place";
    EXPECT_TRUE(opened.association);
    View want = edited;
    want.sendTo = associated;
    EXPECT_EQ(want, after);
    std::string value;
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kSendTo.name, value));
    EXPECT_EQ(associated, value);
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kProgram[1].name, value));
    EXPECT_EQ(associated, value);
    DWORD pdfaValue = 9, mode = 9, pages = 0;
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPdfA.name, pdfaValue));
    EXPECT_EQ(0u, pdfaValue);
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, mode));
    EXPECT_EQ(1u, mode);
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, pages));
    EXPECT_EQ(7u, pages);
    EXPECT_EQ("7", Memory()["theApp.m_nPagesPerDoc"]);
}

struct ProgramCase
{
    const char* name;
    bool sendToExists;     // "Send to" names a file that exists (else one that never existed)
    bool entryIsSendTo;    // entry "0" holds the same program (else it is not stored)
    bool deleteAfterInit;  // the program goes away between apiInit and the dialog
    bool boxShowsProgram;  // else the box is empty
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class StoredProgram : public DialogTest, public testing::WithParamInterface<ProgramCase> {};

// name                        exists entry  deleted shows
const ProgramCase kProgramCases[] = {
    { "GoneFallsBackOnTheEmptyEntry", false, false, false, false },
    { "PresentStays", true, false, false, true },
    // The entry is the fallback; it is shown as stored, without a second look at the disk.
    { "EntryDeletedAfterInitIsShownAsStored", true, true, true, true },
};

TEST_P(StoredProgram, FallsBackOnTheFormatsEntryWhenGone)
{
    const ProgramCase& c = GetParam();
    std::string programs = dir.MakeDir("Programs");
    std::string program = c.sendToExists ? Program(programs, "Reader.exe") : dir.File("gone\\Reader.exe");
    settings.SetString(kPrivateKeyName, settings_schema::kSendTo.name, program);
    if (c.entryIsSendTo) settings.SetString(kPrivateKeyName, settings_schema::kProgram[0].name, program);
    ASSERT_TRUE(Initialise());
    if (c.deleteAfterInit) {
        ASSERT_TRUE(DeleteFileA(program.c_str()));
    }
    std::string shown;
    Open([&](ConfigDialog& d) {
        shown = d.Text(IDC_SENDTO);
        d.Press(IDOK);
    });
    const std::string want = c.boxShowsProgram ? program : "";
    EXPECT_EQ(want, shown);
    std::string sendTo = "(none)", entry = "(none)";
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kSendTo.name, sendTo));
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kProgram[0].name, entry));
    EXPECT_EQ(want, sendTo);
    EXPECT_EQ(want, entry);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredProgram, testing::ValuesIn(kProgramCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

// ---- the page count

struct CountCase
{
    const char* name;
    const char* typed;
    const char* message; // "" when OK takes it
    DWORD saved;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class PageCount : public DialogTest, public testing::WithParamInterface<CountCase> {};

// name              typed           message          saved
const CountCase kCountCases[] = {
    { "Zero", "0", kRangeMessage, 12 },
    { "Hundred", "100", kRangeMessage, 12 },
    { "Negative", "-3", kRangeMessage, 12 },
    { "Letters", "abc", kIntegerMessage, 12 },
    { "NumberThenLetters", "12abc", kIntegerMessage, 12 },
    { "Empty", "", kIntegerMessage, 12 },
    { "TooLargeForAnInt", "99999999999", kIntegerMessage, 12 },
    { "One", "1", "", 1 },
    { "NinetyNine", "99", "", 99 },
    { "BlanksAround", " 42 ", "", 42 },
};

TEST_P(PageCount, OkTakesOnlyAWholeNumberFromOneToNinetyNine)
{
    const CountCase& c = GetParam();
    settings.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, 1);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 4);
    ASSERT_TRUE(Initialise());
    const std::string stored = StoredValues(settings);
    const std::string memory = Probe(*plugin).Read()["m_nPagesToFile"];
    SeenMessage message;
    bool openAfter = false, focusOnCount = false;
    DWORD selStart = 99, selEnd = 99;
    std::string storedAfterMessage;
    Open([&](ConfigDialog& d) {
        d.Type(IDC_PAGES, c.typed);
        if (!*c.message) {
            d.Press(IDOK);
            return;
        }
        d.Press(IDOK);
        message = d.AnswerMessage();
        openAfter = d.IsOpen();
        focusOnCount = PollUntil([&] { return d.Focus() == d.Item(IDC_PAGES); }, 2000);
        d.EditSelection(IDC_PAGES, selStart, selEnd);
        storedAfterMessage = StoredValues(settings);
        d.Type(IDC_PAGES, "12");
        d.Press(IDOK);
    });
    if (*c.message) {
        EXPECT_TRUE(message.shown);
        EXPECT_EQ(c.message, message.text);
        EXPECT_EQ("DUDERIZ_SettingsProbe", message.caption) << "the framework's messages carry the module's name";
        EXPECT_TRUE(openAfter) << "the dialog stays open";
        EXPECT_TRUE(focusOnCount) << "the page count takes the focus";
        EXPECT_EQ(0u, selStart);
        EXPECT_EQ(std::string(c.typed).size(), selEnd) << "the whole text is selected";
        EXPECT_EQ(stored, storedAfterMessage) << "nothing is saved";
    }
    DWORD saved = 0;
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, saved));
    EXPECT_EQ(c.saved, saved);
    EXPECT_EQ("4", memory);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageCount, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& info) { return info.param.name; });

// ---- the paging choice

struct PagingChoiceCase
{
    const char* name;
    DWORD stored;   // "Page Single File"
    bool inMemory;  // set in memory after the load instead of stored
    int memory;     // m_nPageMode then
};

void PrintTo(const PagingChoiceCase& c, std::ostream* os) { *os << c.name; }

class PagingChoice : public DialogTest, public testing::WithParamInterface<PagingChoiceCase> {};

// name                    stored        in memory  m_nPageMode
const PagingChoiceCase kPagingChoiceCases[] = {
    { "StoredAllBitsSet", 0xFFFFFFFF, false, 0 },
    { "StoredTwo", 2, false, 0 },
    { "StoredHighBit", 0x80000001, false, 0 },
    { "MinusOneInMemory", 1, true, -1 },
    { "SevenInMemory", 1, true, 7 },
};

TEST_P(PagingChoice, OutsideTheButtonsIsShownAndStoredAsOneFileForAllPages)
{
    const PagingChoiceCase& c = GetParam();
    settings.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, c.stored);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 5);
    ASSERT_TRUE(Initialise());
    if (c.inMemory) Probe(*plugin).Assign("m_nPageMode", std::to_string(c.memory));
    // Without a choice on the buttons the host would split every 5 pages.
    ASSERT_NE(nullptr, descriptor);
    if (!c.inMemory) {
        EXPECT_EQ(0, descriptor->pagesPerDocument);
        EXPECT_EQ("0", Memory()["theApp.m_nPagesPerDoc"]);
    }
    View seen;
    Open([&](ConfigDialog& d) {
        seen = Look(d);
        d.Press(IDOK);
    });
    EXPECT_TRUE(seen.oneFile) << seen;
    EXPECT_FALSE(seen.fileEvery) << seen;
    EXPECT_EQ("5", seen.pages);
    DWORD mode = 12345;
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, mode));
    EXPECT_EQ(0u, mode) << "OK stores what the dialog showed";
    EXPECT_EQ("0", Memory()["theApp.m_nPagesPerDoc"]);
}

INSTANTIATE_TEST_SUITE_P(Cases, PagingChoice, testing::ValuesIn(kPagingChoiceCases),
                         [](const testing::TestParamInfo<PagingChoiceCase>& info) { return info.param.name; });

TEST_F(ConfigDialogTest, AFormatChangeWithABadCountShowsTheMessageAndGoesOn)
{
    std::string programs = dir.MakeDir("Programs");
    std::string pdfProgram = Program(programs, "Pdf.exe");
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[1].name, pdfProgram);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 4);
    ASSERT_TRUE(Initialise());
    SeenMessage message;
    View after;
    Open([&](ConfigDialog& d) {
        d.Type(IDC_PAGES, "abc");
        d.Choose(IDC_FORMAT, 1);
        message = d.AnswerMessage();
        after = Look(d);
        d.Press(IDOK);
    });
    EXPECT_EQ(kIntegerMessage, message.text);
    EXPECT_EQ(kFormatNames[1], after.format);
    EXPECT_EQ(pdfProgram, after.sendTo);
    EXPECT_EQ("4", after.pages) << "the record's count is shown again";
    DWORD format = 0;
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kFormat.name, format));
    EXPECT_EQ(1u, format);
}

// ---- languages

TEST_F(ConfigDialogTest, ChoosingALanguageSetsItsNumberNameAndCodeForTheNextConversion)
{
    StoreLanguages({ "English,9", "", "German,7" });
    settings.SetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, "1,English,9");
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    ASSERT_TRUE(Initialise());
    std::vector<std::string> items;
    std::vector<long> codes;
    int selected = -2;
    Open([&](ConfigDialog& d) {
        items = d.Items(IDC_LANGUAGE);
        codes = d.ItemData(IDC_LANGUAGE);
        selected = d.Selection(IDC_LANGUAGE);
        d.Choose(IDC_LANGUAGE, 1);
        d.Press(IDOK);
    });
    EXPECT_EQ((std::vector<std::string>{ "English", "German" }), items);
    EXPECT_EQ((std::vector<long>{ 9, 7 }), codes);
    EXPECT_EQ(0, selected);
    Members m = Memory();
    EXPECT_EQ("2", m["m_nLanguageNo"]);
    EXPECT_EQ("German", m["m_strLanguage"]);
    EXPECT_EQ("7", m["theApp.m_nLanguage"]);
    std::string stored;
    EXPECT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, stored));
    EXPECT_EQ("2,German,7", stored);

    CStringArray images, outputs;
    images.Add(dir.File("page.png").c_str());
    outputs.Add(dir.File("scan.").c_str());
    EXPECT_EQ(1, plugin->Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs));
    std::vector<AdaptorCall> calls = adaptor.Calls("multi");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(7, calls[0].Number("language"));
}

struct LanguageCase
{
    const char* name;
    std::vector<std::string> values; // "1", "2", ...: "(none)" leaves the number out, "(dword)" stores a number
    const char* stored;              // "Primary Language"
    std::vector<std::string> items;
    std::vector<long> codes;
    int selected;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LanguageList : public DialogTest, public testing::WithParamInterface<LanguageCase> {};

const std::string kLongName(296, 'L');  // with ",7" the longest value that fits the 300-byte buffer
const std::string kTooLong(300, 'T');   // no room for the terminator: the list ends there

// name                     values                                    stored       items                      codes   selected
const LanguageCase kLanguageCases[] = {
    { "GapInTheMiddleIsSkipped", { "English,9", "", "German,7" }, "2,German,7", { "English", "German" }, { 9, 7 }, 1 },
    { "EngineOrderDespiteSortStyle", { "Zulu,31", "Afrikaans,4" }, "1,Zulu,31", { "Zulu", "Afrikaans" }, { 31, 4 }, 0 },
    { "NoComma", { "English" }, "1,English,0", { "English" }, { 0 }, 0 },
    { "NoCode", { "English," }, "1,English,0", { "English" }, { 0 }, 0 },
    { "CodeNotANumber", { "English,abc" }, "1,English,0", { "English" }, { 0 }, 0 },
    { "CodeWithBlanksAndTail", { "English,  9x" }, "1,English,9", { "English" }, { 9 }, 0 },
    { "CodeTooLarge", { "English,99999999999" }, "1,English,0", { "English" }, { 0 }, 0 },
    { "OnlyCommasAddsNothing", { ",,,", "German,7" }, "1,German,7", { "German" }, { 7 }, 0 },
    { "LeadingAndRepeatedCommas", { ",,English,,9,extra" }, "1,English,9", { "English" }, { 9 }, 0 },
    { "LongestValueThatFits", { kLongName + ",7" }, "1,x,7", { kLongName }, { 7 }, 0 },
    { "TooLongEndsTheList", { "English,9", kTooLong, "German,7" }, "1,English,9", { "English" }, { 9 }, 0 },
    { "NotAStringEndsTheList", { "English,9", "(dword)", "German,7" }, "1,English,9", { "English" }, { 9 }, 0 },
    { "MissingNumberEndsTheList", { "English,9", "(none)", "German,7" }, "1,English,9", { "English" }, { 9 }, 0 },
    { "NoLanguageKey", {}, "1,English,9", {}, {}, -1 },
    { "NumberBeyondTheList", { "English,9", "German,7" }, "3,French,12", { "English", "German" }, { 9, 7 }, -1 },
    { "NumberZero", { "English,9" }, "0,English,9", { "English" }, { 9 }, -1 },
};

TEST_P(LanguageList, ListsWhatTheValuesName)
{
    const LanguageCase& c = GetParam();
    for (size_t i = 0; i < c.values.size(); ++i) {
        const std::string name = std::to_string(i + 1);
        if (c.values[i] == "(none)") continue;
        if (c.values[i] == "(dword)") engine.Scratch().SetDWord("DUDERIZ11 1\\Language", name.c_str(), 5);
        else engine.Scratch().SetString("DUDERIZ11 1\\Language", name.c_str(), c.values[i]);
    }
    settings.SetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, c.stored);
    ASSERT_TRUE(Initialise());
    std::vector<std::string> items;
    std::vector<long> codes;
    int selected = -2;
    Open([&](ConfigDialog& d) {
        items = d.Items(IDC_LANGUAGE);
        codes = d.ItemData(IDC_LANGUAGE);
        selected = d.Selection(IDC_LANGUAGE);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(c.items, items);
    EXPECT_EQ(c.codes, codes);
    EXPECT_EQ(c.selected, selected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageList, testing::ValuesIn(kLanguageCases),
                         [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

// A language name as long as the list's 300-byte values allow: OK stores it so that the next
// start loads the same number and code, however many digits they have.
struct LongLanguageCase
{
    const char* name;
    std::vector<std::string> values;
    int chosen;  // list position
    long code;
};

void PrintTo(const LongLanguageCase& c, std::ostream* os) { *os << c.name; }

class LongLanguage : public DialogTest, public testing::WithParamInterface<LongLanguageCase> {};

std::vector<std::string> NineShortLanguagesAnd(const std::string& tenth)
{
    std::vector<std::string> values;
    for (int i = 1; i <= 9; ++i) values.push_back("L" + std::to_string(i) + "," + std::to_string(i));
    values.push_back(tenth);
    return values;
}

// name                    values ("1", "2", ...)                                        chosen  code
const LongLanguageCase kLongLanguageCases[] = {
    { "LongestNameFirst", { std::string(297, 'x') + ",5" }, 0, 5 },
    { "LongestNameWithTheLargestCodeTenth", NineShortLanguagesAnd(std::string(288, 'y') + ",2147483647"), 9, 2147483647 },
    { "NameThatJustFits", { "English,9", std::string(255, 'z') + ",7" }, 1, 7 },
};

TEST_P(LongLanguage, ChosenInTheDialogComesBackAtTheNextStart)
{
    const LongLanguageCase& c = GetParam();
    StoreLanguages(c.values);
    ASSERT_TRUE(Initialise());
    const std::string listed = c.values[static_cast<size_t>(c.chosen)].substr(0, c.values[static_cast<size_t>(c.chosen)].rfind(','));
    Open([&](ConfigDialog& d) {
        d.Choose(IDC_LANGUAGE, c.chosen);
        d.Press(IDOK);
    });
    std::string stored;
    ASSERT_TRUE(settings.GetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, stored));
    EXPECT_LE(stored.size(), 259u) << "string values are read into 260-byte buffers";
    const std::string number = std::to_string(c.chosen + 1);
    EXPECT_EQ(number + ",", stored.substr(0, number.size() + 1));
    EXPECT_EQ("," + std::to_string(c.code), stored.substr(stored.rfind(',')));

    // The next start: a load of what OK stored.
    ASSERT_TRUE(Initialise());
    Members m = Memory();
    EXPECT_EQ(number, m["m_nLanguageNo"]);
    EXPECT_EQ(std::to_string(c.code), m["theApp.m_nLanguage"]);
    // The name goes back as stored; the list still shows the engine's name.
    EXPECT_EQ(stored.substr(number.size() + 1, stored.rfind(',') - number.size() - 1), m["m_strLanguage"]);
    EXPECT_EQ(0u, listed.find(m["m_strLanguage"]));
    int selected = -2;
    std::string shown;
    Open([&](ConfigDialog& d) {
        selected = d.Selection(IDC_LANGUAGE);
        shown = d.Text(IDC_LANGUAGE);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(c.chosen, selected);
    EXPECT_EQ(listed, shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongLanguage, testing::ValuesIn(kLongLanguageCases),
                         [](const testing::TestParamInfo<LongLanguageCase>& info) { return info.param.name; });

// ---- OK, Cancel, Enter, Escape and a second opening

TEST_F(ConfigDialogTest, EnterWorksAsOk)
{
    ASSERT_TRUE(Initialise());
    bool closed = false;
    Open([&](ConfigDialog& d) {
        d.Type(IDC_PAGES, "8");
        d.Key(IDC_PAGES, VK_RETURN);
        closed = d.WaitClosed();
    });
    EXPECT_TRUE(closed);
    DWORD pages = 0;
    EXPECT_TRUE(settings.GetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, pages));
    EXPECT_EQ(8u, pages);
}

TEST_F(ConfigDialogTest, EscapeWorksAsCancel)
{
    ASSERT_TRUE(Initialise());
    const std::string stored = StoredValues(settings);
    const Members memory = Memory();
    bool closed = false;
    Open([&](ConfigDialog& d) {
        d.Type(IDC_PAGES, "8");
        d.Click(IDC_FILE_EVERY);
        d.Key(IDC_PAGES, VK_ESCAPE);
        closed = d.WaitClosed();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(stored, StoredValues(settings));
    EXPECT_EQ(memory, Memory());
}

TEST_F(ConfigDialogTest, CancelAfterChangesLeavesRegistryAndMemoryAsTheyWere)
{
    std::string programs = dir.MakeDir("Programs");
    std::string own = Program(programs, "Own.exe");
    std::string associated = Program(programs, "PdfReader.exe");
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[0].name, own);
    settings.SetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, "1,English,3");
    settings.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 1);
    StoreLanguages({ "English,3", "German,7" });
    classes.Associate(".pdf", "\"" + associated + "\" \"%1\"");
    pdfa.Name(pdfaLibraryFile);
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    ASSERT_TRUE(Initialise());
    const std::string stored = StoredValues(settings);
    const Members memory = Memory();

    View first, changed, second;
    Open([&](ConfigDialog& d) {
        first = Look(d);
        d.Choose(IDC_FORMAT, 1);
        d.Click(IDC_PDFA);
        d.Press(IDC_ASSOCIATION);
        d.Browse("Chosen.exe");
        d.Choose(IDC_LANGUAGE, 1);
        d.Click(IDC_FILE_EVERY);
        d.Type(IDC_PAGES, "3");
        changed = Look(d);
        d.Press(IDCANCEL);
    });
    EXPECT_NE(first, changed);
    EXPECT_EQ(stored, StoredValues(settings));
    EXPECT_EQ(memory, Memory());

    Open([&](ConfigDialog& d) {
        second = Look(d);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(first, second) << "the next opening shows the stored state again";

    CStringArray images, outputs;
    images.Add(dir.File("page.png").c_str());
    outputs.Add(dir.File("scan.").c_str());
    EXPECT_EQ(1, plugin->Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs));
    std::vector<AdaptorCall> calls = adaptor.Calls("multi");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(3, calls[0].Number("language"));
    EXPECT_EQ(Utf8FromAnsi(dir.File("scan.txt")), calls[0].Get("output"));
}

TEST_F(ConfigDialogTest, SecondOpeningShowsWhatOkStored)
{
    std::string programs = dir.MakeDir("Programs");
    std::string pdfProgram = Program(programs, "Pdf.exe");
    settings.SetString(kPrivateKeyName, settings_schema::kProgram[1].name, pdfProgram);
    settings.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, 3);
    ASSERT_TRUE(Initialise());
    View first, edited, second;
    Open([&](ConfigDialog& d) {
        first = Look(d);
        d.Choose(IDC_FORMAT, 1);
        d.Click(IDC_FILE_EVERY);
        d.Type(IDC_PAGES, "6");
        edited = Look(d);
        d.Press(IDOK);
    });
    Open([&](ConfigDialog& d) {
        second = Look(d);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ("3", first.pages);
    EXPECT_EQ(edited, second);
    EXPECT_EQ("Export to: " + pdfProgram + "\n", Summary());
}

// ---- an index outside the per-format lists

TEST_F(ConfigDialogTest, WithoutInitialiseTheFrameworkReportsTheBadIndexAndTheDialogStaysUsable)
{
    LoadPlugin();
    ASSERT_TRUE(plugin->Loaded());
    MessageBoxWatcher boxes("DUDERIZ_SettingsProbe");
    bool openAfterOk = false;
    Open([&](ConfigDialog& d) {
        d.Press(IDOK);
        PollUntil([&] { return boxes.Seen().size() >= 2; });
        openAfterOk = d.IsOpen();
        d.Press(IDCANCEL);
    });
    std::vector<SeenBox> seen = boxes.Stop();
    ASSERT_EQ(2u, seen.size()) << "one from opening, one from OK";
    for (const SeenBox& box : seen) EXPECT_EQ(kInvalidArgument, box.text);
    EXPECT_TRUE(openAfterOk);
    EXPECT_FALSE(settings.Exists(kPrivateKeyName)) << "nothing is saved";
}

} // namespace
