// The Tesseract engines of the recogniser: starting one for a language list, the ones the warm
// recogniser keeps between documents, and what an engine read of a page.
#pragma once
#include "PageResult.h"
#include "RecognitionJob.h"
#include <memory>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace ocr_bridge {

// Tesseract's own messages would reach the adaptor's console; the exit status says what failed.
void Quiet(tesseract::TessBaseAPI& api);

// Starts api for the job's language list and data folder; false when a language's data is missing.
bool StartEngine(tesseract::TessBaseAPI& api, const RecognitionJob& job);

// An engine kept from an earlier document for the job's language list, set up for the job; null
// when none is kept.
std::unique_ptr<tesseract::TessBaseAPI> KeptEngine(const RecognitionJob& job);

// Keeps a document's engines for the next document of its language list, when the recogniser
// keeps engines at all; engines of another list go.
void KeepEngines(const RecognitionJob& job, std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines);

// What the kept engines hold (their language data and working state), which a new document gets
// back whether it reuses them or another language list frees them.
unsigned long long KeptEngineBytes();

// Frees the kept engines that the next document cannot use: all of them for another language list
// or data folder, else those beyond the number it may run (its workers and spare engines).
void ReleaseKeptEngines(const RecognitionJob& job, size_t engines);

// The page's text and its lines with word boxes, as the engine read it.
PageResult Extract(tesseract::TessBaseAPI& api);

// From now on the engines of a document stay, with their language data loaded, for the next
// document of the same language list (the warm recogniser); by default they end with the document.
void KeepEnginesBetweenDocuments();

// Whether Tesseract can start with the language list (its data files are installed).
bool LanguageAvailable(const std::string& language, const std::string& tessdata, std::string& error);

} // namespace ocr_bridge
