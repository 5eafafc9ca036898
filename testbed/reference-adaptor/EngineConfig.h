// The reference engine's configuration file, "ReferenceEngine.conf" beside QUEN_OCR32_DLL.dll:
// UTF-8 lines "key = value"; '#' starts a comment line.
//
//   recogniser = ocr-bridge              the recogniser: relative to the engine folder, or an
//                                        absolute Linux path
//   default-language = eng               Tesseract language list for codes the table lacks
//   language 1 = English, eng            engine language code (1 to 7, what the plug-in can
//                                        pass) = name shown to users, languages
//   page-segmentation = 3                Tesseract page segmentation mode (default 3, automatic)
//   table-page-segmentation = 6          workbook: a block the layout finds to be a table is read
//                                        again in this mode (4 to 6), by rows; 0: never (default 6)
//   orientation = on                     turn pages upright before recognition (default on)
//   deskew = on                          straighten slightly skewed pages (default on)
//   deadline-per-megapixel = 10          a page's deadline: seconds per million pixels ...
//   deadline-minimum = 60                ... and at least this many seconds (defaults 10 and 60;
//                                        both take decimals, to the millisecond)
//   deadline-per-page = 0                seconds per page for the whole document, 0: none (default)
//   jobs = 0                             workers per document, 0: one per processor (default 0)
//   tessdata = /usr/share/...            Tesseract's language data folder (default: its own)
//
// Plain C++: no Win32.
#pragma once
#include <map>
#include <string>

namespace reference_engine {

const char kConfigFileName[] = "ReferenceEngine.conf";
// Beside the configuration: each failed document's reason, for support staff.
const char kLogFileName[] = "ReferenceEngine.log";
// The engine language codes the plug-in passes; it passes 0 for any other, meaning the default.
const int kFirstLanguageCode = 1;
const int kLastLanguageCode = 7;

struct EngineLanguage
{
    std::string name; // as users see it; no comma (the engine's language key joins name and code with one)
    std::string languages; // Tesseract language list
};

struct EngineConfig
{
    std::string recogniser;
    std::string defaultLanguage;
    std::map<int, EngineLanguage> languages;
    int pageSegmentation = 3;
    int tablePageSegmentation = 6;
    bool orientation = true;
    bool deskew = true;
    unsigned deadlinePerMegapixelMs = 10000;
    unsigned deadlineMinimumMs = 60000;
    unsigned deadlinePerPage = 0;
    unsigned jobs = 0;
    std::string tessdata;

    // The Tesseract languages for an engine language code: the default for a code outside 1 to 7
    // (the plug-in's "no language"); false for a code from 1 to 7 that the table lacks, which must
    // not be read in another language.
    bool LanguagesFor(int code, std::string& languages) const;
};

// Parses the file's text; false with a reason naming the line.
bool ParseEngineConfig(const std::string& text, EngineConfig& config, std::string& error);

} // namespace reference_engine
