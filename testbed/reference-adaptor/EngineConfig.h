// The reference engine's configuration file, "ReferenceEngine.conf" beside QUEN_OCR32_DLL.dll:
// UTF-8 lines "key = value"; '#' starts a comment line.
//
//   recogniser = ocr-bridge              the recogniser: relative to the engine folder, or an
//                                        absolute Linux path
//   default-language = eng               Tesseract language list for codes the table lacks
//   language 1 = English, eng            engine language code (1 to 7, what the plug-in can
//                                        pass) = name shown to users, languages
//   page-segmentation = 3                Tesseract page segmentation mode (default 3, automatic)
//   layout = best                        best: each page read in page-segmentation's mode and,
//                                        where that leaves doubt (blocks side by side, a narrow
//                                        page, low confidence), also in mode 4 or 6, the more
//                                        confident reading kept (default); auto: page-
//                                        segmentation's mode alone (Tesseract alone); columns:
//                                        mode 4 alone; lines: mode 6 alone (both whatever
//                                        page-segmentation says). DUDERIZ_ENGINE_LAYOUT in the
//                                        environment overrides it for one scan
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
#include "Arguments.h"
#include <map>
#include <string>
#include <vector>

namespace reference_engine {

const char kConfigFileName[] = "ReferenceEngine.conf";
// Beside the configuration: each failed document's reason, for support staff.
const char kLogFileName[] = "ReferenceEngine.log";
// The engine language codes the plug-in passes; it passes 0 for any other, meaning the default.
const int kFirstLanguageCode = 1;
const int kLastLanguageCode = 7;
// The environment variable that overrides the layout key for one scan (scripts/scan.sh --layout).
const char kLayoutVariable[] = "DUDERIZ_ENGINE_LAYOUT";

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
    ocr_bridge::Layout layout = ocr_bridge::Layout::Best;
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

// A document's layout: the override's when one is given (the environment variable's value,
// empty for none), else the key's; false with a reason for an override that names no layout.
bool LayoutFor(const EngineConfig& config, const std::string& override, ocr_bridge::Layout& layout,
               std::string& error);

// The recogniser's arguments for a document's layout: "--psm N --layout NAME".
std::vector<std::string> LayoutArguments(const EngineConfig& config, ocr_bridge::Layout layout);

// Parses the file's text; false with a reason naming the line.
bool ParseEngineConfig(const std::string& text, EngineConfig& config, std::string& error);

} // namespace reference_engine
