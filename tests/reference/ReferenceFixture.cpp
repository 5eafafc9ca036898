/*
 * Prepares and runs the host program with the plug-in and reads back what it left behind. The
 * constructor lays out the host and engine folders and registers the engine; a test then writes
 * the configuration and settings before calling Scan or Init, since each starts a new process that
 * finds them through the two scratch keys on its command line. ReadBack and LinuxOutput run Linux
 * tools through Wine, which leave their results in a file of the scratch folder. Words and
 * MissingWords compare recognised text by its words, regardless of layout.
 */
#include "ReferenceFixture.h"
#include "EngineConfig.h"
#include "Guard.h"
#include "SettingsSchema.h"
#include <algorithm>
#include <set>

using namespace testing_support;

namespace reference_tests {

namespace {

// Takes an unsigned char because plain char may be signed: a UTF-8 byte such as 0xC3 would then be
// negative and fail the first comparison.
bool IsWordByte(unsigned char c)
{
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string PageImage(const std::string& name) { return BinDir() + "\\testpages\\" + name + ".png"; }

std::string PageText(const std::string& name) { return ReadTextFile(BinDir() + "\\testpages\\" + name + ".txt"); }

// Case is kept and punctuation separates, so "41.5" gives "41" and "5".
std::vector<std::string> Words(const std::string& utf8)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : utf8) {
        if (IsWordByte(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // Text that ends in a word has no separator after it to store that word in the loop.
    if (!word.empty()) words.push_back(word);
    return words;
}

// Order and number of occurrences in actual do not count: one occurrence satisfies every repeat in
// expected. A missing word is listed as often as expected has it, so "a b a" against "b" gives "a"
// twice.
std::vector<std::string> MissingWords(const std::string& expected, const std::string& actual)
{
    std::vector<std::string> found = Words(actual);
    std::set<std::string> have(found.begin(), found.end());
    std::vector<std::string> missing;
    for (const std::string& w : Words(expected))
        if (!have.count(w)) missing.push_back(w);
    return missing;
}

std::wstring Wide(const std::string& ansi)
{
    // With a length of -1 the count includes the terminator: "ab" gives 3, and the resize below
    // cuts the string back to 2. A failed conversion gives 0; the string then starts with one
    // character and ends up empty.
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}

// Directories whose names start with a dot are listed too. A folder that cannot be searched gives
// an empty list, the same as one without such names.
std::vector<std::string> HiddenFiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    FindHandleGuard find(FindFirstFileA((folder + "\\.*").c_str(), &fd));
    if (!find) return names;
    do {
        std::string n = fd.cFileName;
        if (n != "." && n != "..") names.push_back(n);
    } while (FindNextFileA(find.Get(), &fd));
    return names;
}

std::string EngineConfigText(const std::string& recogniser, const std::string& defaultLanguage, const std::string& more)
{
    // Everything else as the engine's defaults have it.
    return "recogniser = " + recogniser + "\ndefault-language = " + defaultLanguage + "\n" + more;
}

std::string NonAsciiFolderName()
{
    const wchar_t wide[] = L"Ergebnisse \u00e4\u00f6\u00fc";
    char ansi[64] = "";
    BOOL lossy = FALSE;
    // WC_NO_BEST_FIT_CHARS stops a code page without umlauts from quietly turning them into plain
    // letters; the substitution sets lossy instead. A failed conversion returns 0, and both cases
    // give the empty name.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, ansi, sizeof ansi, nullptr, &lossy);
    return n > 0 && !lossy ? std::string(ansi) : std::string();
}

ReferenceEngineTest::ReferenceEngineTest() : host(dir, "host", false), engineFolder(dir.MakeDir("engine"))
{
    CopyFromBin("reference\\ZELOCR.dll", host.Path(), "ZELOCR.dll");
    CopyFromBin("reference\\QUEN_OCR32_DLL.dll", engineFolder, "QUEN_OCR32_DLL.dll");
    // This value leads the plug-in to the engine folder; the host is handed the scratch key with
    // --engine-root.
    engineRoot.SetString("DUDERIZ11 1", "Exe RegPath", engineFolder);
}

void ReferenceEngineTest::WriteConfig(const std::string& text) const
{
    WriteTextFile(engineFolder + "\\" + reference_engine::kConfigFileName, text);
}

// For pagesPerDoc 2 the switch is 1 and the count 2; for 0 the switch is 0 and the count is stored
// as 1.
void ReferenceEngineTest::StoreSettings(int format, int pagesPerDoc, int languageCode) const
{
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, static_cast<DWORD>(format));
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, pagesPerDoc ? 1 : 0);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name,
                       static_cast<DWORD>(pagesPerDoc ? pagesPerDoc : 1));
    // The language code is the third field of the text, as in "1,Test language,6".
    pluginKey.SetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name,
                        "1,Test language," + std::to_string(languageCode));
    // Its default is 1: without a value the host would act on a PDF/A library that the prefix has.
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, 0);
}

// Does not judge the exit code, because some tests expect a failing run. It leaves boxes empty;
// Init is the one that fills them.
HostRun ReferenceEngineTest::Scan(const std::vector<std::string>& images, const std::vector<std::string>& outputs) const
{
    std::string args;
    for (const std::string& i : images) args += " " + Quote(i);
    for (const std::string& o : outputs) args += " --out " + Quote(o);
    HostRun run;
    run.process = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") + " ocr" + args +
                                 " --engine-root " + engineRoot.HostArgument() + " --plugin-key " +
                                 pluginKey.HostArgument(),
                             120000);
    EXPECT_FALSE(run.process.timedOut) << run.process.output;
    return run;
}

HostRun ReferenceEngineTest::Init() const
{
    HostRun run;
    run.process = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") +
                                 " init --engine-root " + engineRoot.HostArgument() + " --plugin-key " +
                                 pluginKey.HostArgument(),
                             60000);
    EXPECT_FALSE(run.process.timedOut) << run.process.output;
    // Boxes of every caption must be without an owner, but just those titled "Error" are kept for
    // the test.
    for (const ReportedBox& b : ReportedBoxes(run.process.output)) {
        EXPECT_FALSE(b.owned) << "box \"" << b.text << "\" has an owner";
        if (b.caption == "Error") run.boxes.push_back(b.text);
    }
    return run;
}

std::string ReferenceEngineTest::Unix(const std::string& path) const
{
    std::string u;
    EXPECT_TRUE(wine.ToUnix(Wide(path), u)) << "Wine cannot map " << path;
    return u;
}

std::string ReferenceEngineTest::LinuxOutput(const std::string& command, const std::string& file) const
{
    const std::string outFile = dir.File("linux-output.txt");
    // Otherwise a command that failed could hand back the output of the previous one.
    DeleteFileA(outFile.c_str());
    std::string line = command;
    // Single quotes around the path; a quote inside it closes, escapes and reopens them.
    std::string quoted = "'";
    for (char c : Unix(file)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    // The search goes on behind the inserted path, so a "{}" within the path itself is not
    // replaced again.
    for (size_t at = line.find("{}"); at != std::string::npos; at = line.find("{}", at + quoted.size()))
        line.replace(at, 2, quoted);
    // The braces group the command, so the redirection takes the output of all its parts and not
    // just the last. Error output stays out of the file unless the command redirects it.
    line = "{ " + line + "; } > '" + Unix(outFile) + "'";
    DWORD status = wine.Run({ "/bin/sh", "-c", line });
    EXPECT_EQ(0u, status) << line;
    return ReadTextFile(outFile);
}

std::string ReferenceEngineTest::EngineLog() const
{
    const std::string log = engineFolder + "\\" + reference_engine::kLogFileName;
    return FileExists(log) ? ReadTextFile(log) : std::string();
}

std::string ReferenceEngineTest::ReadBack(const std::string& kind, const std::string& file) const
{
    std::string in, out;
    const std::string textFile = dir.File("read-back-" + kind + ".txt");
    DeleteFileA(textFile.c_str());
    auto wide = [](const std::string& ansi) {
        int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
        std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
        MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &w[0], n);
        w.resize(w.size() - 1);
        return w;
    };
    // Both paths must map before Python starts; otherwise the failure is recorded and the caller
    // gets empty text.
    if (!wine.ToUnix(wide(file), in) || !wine.ToUnix(wide(textFile), out)) {
        ADD_FAILURE() << "Wine cannot map " << file << " or " << textFile;
        return std::string();
    }
    // The arguments go to Python without a shell, so these paths need no quoting, unlike in
    // LinuxOutput.
    DWORD status = wine.Run({ "/usr/bin/python3", kReadBack, kind, in, out });
    EXPECT_EQ(0u, status) << kReadBack << " " << kind << " " << in;
    return ReadTextFile(textFile);
}

} // namespace reference_tests
