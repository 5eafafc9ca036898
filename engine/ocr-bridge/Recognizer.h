// The pages of one document recognised by a pool of workers, each with its own Tesseract
// instance. The results do not depend on the number of workers: every page is recognised from a
// cleared state, and pages reach the PDF renderer and the result list in page order.
#pragma once
#include "ExitStatus.h"
#include "PageResult.h"
#include <chrono>
#include <string>
#include <vector>

namespace tesseract {
class TessResultRenderer;
}

namespace ocr_bridge {

struct RecognitionJob
{
    std::vector<std::string> images;
    std::string language;
    std::string tessdata;          // empty: Tesseract's default
    int pageSegmentation = 3;
    unsigned workers = 1;
    bool hasDeadline = false;
    std::chrono::steady_clock::time_point deadline;
    std::string pdfBase;           // non-empty: also render a PDF to pdfBase + ".pdf"
    std::string pdfTitle;
};

struct RecognitionOutcome
{
    ExitStatus status = kExitOk;
    std::string message;           // why it failed
    std::vector<PageResult> pages; // one per image when it succeeded
};

RecognitionOutcome Recognise(const RecognitionJob& job);

// From now on the engines of a document stay, with their language data loaded, for the next
// document of the same language list (the warm recogniser); by default they end with the document.
void KeepEnginesBetweenDocuments();

// Whether Tesseract can start with the language list (its data files are installed).
bool LanguageAvailable(const std::string& language, const std::string& tessdata, std::string& error);

} // namespace ocr_bridge
