// The reference engine's side of a test: a host folder with the reference adaptor beside
// Pagenta.exe, an engine folder with the reference engine library and a configuration file of the
// test's choosing, scratch engine and settings keys, the rendered test pages, and the Linux
// readers that read results back.
#pragma once
#include "AdaptorResults.h"
#include "TestSupport.h"
#include "WineBridge.h"
#include <string>
#include <vector>

namespace reference_tests {

// build/native's recogniser and the read-back tool, as Linux paths.
const char kOcrBridge[] = DUDERIZ_OCR_BRIDGE;
const char kReadBack[] = DUDERIZ_READ_BACK;
const char kPdfAMarkers[] = DUDERIZ_PDFA_MARKERS;
// A stranger that races for the warm recogniser's port (run as another user).
const char kRacerScript[] = DUDERIZ_RACER;

// bin\testpages\<name>.png and the UTF-8 text it shows.
std::string PageImage(const std::string& name);
std::string PageText(const std::string& name);

// The words of UTF-8 text: runs of letters and digits (any non-ASCII byte counts as a letter).
std::vector<std::string> Words(const std::string& utf8);
// The words of expected that actual lacks, in order.
std::vector<std::string> MissingWords(const std::string& expected, const std::string& actual);

// A configuration file's text: the recogniser, the default language, further lines.
std::string EngineConfigText(const std::string& recogniser, const std::string& defaultLanguage,
                             const std::string& more = "");

// ANSI text of this process's code page as UTF-16.
std::wstring Wide(const std::string& ansi);

// The files of a folder whose names start with a dot: the recogniser's temporary files.
std::vector<std::string> HiddenFiles(const std::string& folder);

// A name of the folder in this process's ANSI code page that holds non-ASCII letters; empty when
// the code page has none of them.
std::string NonAsciiFolderName();

// One run of Pagenta.exe.
struct HostRun
{
    testing_support::ProcessResult process;
    std::vector<std::string> boxes; // texts of the "Error" boxes of this run's process
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        return testing_support::OutputLines(process.output, prefix);
    }
};

class ReferenceEngineTest : public testing::Test
{
protected:
    ReferenceEngineTest();

    // Writes the engine folder's ReferenceEngine.conf.
    void WriteConfig(const std::string& text) const;
    // "Private" values: format index (0 text, 1 PDF, 2 RTF, 3 Excel), pages per document (0: all),
    // engine language code.
    void StoreSettings(int format, int pagesPerDoc, int languageCode) const;
    // Pagenta ocr IMAGES --out BASE...; outputs are bases (the plug-in adds the extension).
    HostRun Scan(const std::vector<std::string>& images, const std::vector<std::string>& outputs) const;
    // Pagenta init, with the Error boxes of its process.
    HostRun Init() const;
    // A result read back by tools/read-back.py (KIND pdf, rtf, xlsx or cells), as UTF-8.
    std::string ReadBack(const std::string& kind, const std::string& file) const;
    // A Linux command line's standard output ("{}" in it stands for file's Linux path).
    std::string LinuxOutput(const std::string& command, const std::string& file) const;
    // The engine folder's ReferenceEngine.log; empty when there is none.
    std::string EngineLog() const;
    // The Linux path of a Windows path of this test.
    std::string Unix(const std::string& path) const;

    testing_support::ScratchDir dir;
    testing_support::ScratchKey engineRoot{ "engines" };
    testing_support::ScratchKey pluginKey{ "plugin" };
    testing_support::HostFolder host;
    std::string engineFolder;
    reference_engine::WineBridge wine;
};

} // namespace reference_tests
