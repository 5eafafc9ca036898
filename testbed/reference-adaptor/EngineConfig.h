// The reference engine's configuration file, "ReferenceEngine.conf" beside QUEN_OCR32_DLL.dll:
// UTF-8 lines "key = value"; '#' starts a comment line.
//
//   recogniser = ocr-bridge              the recogniser: relative to the engine folder, or an
//                                        absolute Linux path
//   default-language = eng               Tesseract language list for codes the table lacks
//   language 1 = English, eng            engine language code = name shown to users, languages
//   page-segmentation = 4                Tesseract page segmentation mode (default 3)
//   deadline-per-page = 120              seconds per page of a document (default 120)
//   jobs = 0                             workers per document, 0: one per processor (default 0)
//   tessdata = /usr/share/...            Tesseract's language data folder (default: its own)
//
// Plain C++: no Win32.
#pragma once
#include <map>
#include <string>

namespace reference_engine {

const char kConfigFileName[] = "ReferenceEngine.conf";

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
    unsigned deadlinePerPage = 120;
    unsigned jobs = 0;
    std::string tessdata;

    // The Tesseract languages for an engine language code; the default for a code the table lacks.
    const std::string& LanguagesFor(int code) const;
};

// Parses the file's text; false with a reason naming the line.
bool ParseEngineConfig(const std::string& text, EngineConfig& config, std::string& error);

} // namespace reference_engine
