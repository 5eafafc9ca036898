#include "Engines.h"
#include "Arguments.h"
#include "WorkerCount.h"
#include <tesseract/baseapi.h>
#include <algorithm>
#include <mutex>

namespace ocr_bridge {

void Quiet(tesseract::TessBaseAPI& api) { api.SetVariable("debug_file", "/dev/null"); }

namespace {

// Tesseract starts without a language of a list whose data is missing and reads in the others:
// the page would come back in another language than the one asked for.
bool AllLanguagesLoaded(tesseract::TessBaseAPI& api, const std::string& languages)
{
    std::vector<std::string> loaded;
    api.GetLoadedLanguagesAsVector(&loaded);
    for (const std::string& name : LanguageNames(languages))
        if (std::find(loaded.begin(), loaded.end(), name) == loaded.end()) return false;
    return true;
}

// What a document sets on an engine with its language data loaded, whether started for it or kept
// from an earlier document.
void PrepareEngine(tesseract::TessBaseAPI& api, const RecognitionJob& job)
{
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.pageSegmentation));
}

// The engines the warm recogniser keeps between documents: those of the last language list and
// data folder, with their language data loaded. Another list frees them.
struct KeptEngines
{
    bool keeping = false;
    std::string key;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines;
    std::mutex mutex;
};
KeptEngines g_kept;

std::string EngineKey(const RecognitionJob& job) { return job.language + '\n' + job.tessdata; }

} // namespace

bool StartEngine(tesseract::TessBaseAPI& api, const RecognitionJob& job)
{
    Quiet(api);
    if (api.Init(job.tessdata.empty() ? nullptr : job.tessdata.c_str(), job.language.c_str()) != 0) return false;
    Quiet(api);
    if (!AllLanguagesLoaded(api, job.language)) return false;
    PrepareEngine(api, job);
    return true;
}

std::unique_ptr<tesseract::TessBaseAPI> KeptEngine(const RecognitionJob& job)
{
    std::unique_ptr<tesseract::TessBaseAPI> engine;
    {
        std::lock_guard<std::mutex> lock(g_kept.mutex);
        if (!g_kept.keeping || g_kept.key != EngineKey(job) || g_kept.engines.empty()) return nullptr;
        engine = std::move(g_kept.engines.back());
        g_kept.engines.pop_back();
    }
    PrepareEngine(*engine, job);
    return engine;
}

void KeepEngines(const RecognitionJob& job, std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines)
{
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> others;
    std::lock_guard<std::mutex> lock(g_kept.mutex);
    if (!g_kept.keeping) return;
    if (g_kept.key != EngineKey(job)) {
        others.swap(g_kept.engines);
        g_kept.key = EngineKey(job);
    }
    for (auto& e : engines) g_kept.engines.push_back(std::move(e));
}

unsigned long long KeptEngineBytes()
{
    std::lock_guard<std::mutex> lock(g_kept.mutex);
    return static_cast<unsigned long long>(g_kept.engines.size()) * kEngineBaseBytes;
}

void ReleaseKeptEngines(const RecognitionJob& job, size_t engines)
{
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> freed;
    std::lock_guard<std::mutex> lock(g_kept.mutex);
    if (g_kept.key != EngineKey(job)) {
        freed.swap(g_kept.engines);
        return;
    }
    while (g_kept.engines.size() > engines) {
        freed.push_back(std::move(g_kept.engines.back()));
        g_kept.engines.pop_back();
    }
}

PageResult Extract(tesseract::TessBaseAPI& api)
{
    PageResult r;
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    if (text) r.text = text.get();
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return r;
    const tesseract::PageIteratorLevel word = tesseract::RIL_WORD;
    do {
        if (it->Empty(word)) continue;
        if (r.lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) r.lines.emplace_back();
        Word w;
        std::unique_ptr<char[]> wordText(it->GetUTF8Text(word));
        if (wordText) w.text = wordText.get();
        it->BoundingBox(word, &w.left, &w.top, &w.right, &w.bottom);
        r.lines.back().words.push_back(std::move(w));
    } while (it->Next(word));
    return r;
}

void KeepEnginesBetweenDocuments()
{
    std::lock_guard<std::mutex> lock(g_kept.mutex);
    g_kept.keeping = true;
}

bool LanguageAvailable(const std::string& language, const std::string& tessdata, std::string& error)
{
    RecognitionJob job;
    job.language = language;
    job.tessdata = tessdata;
    std::unique_ptr<tesseract::TessBaseAPI> api = KeptEngine(job);
    if (!api) {
        api.reset(new tesseract::TessBaseAPI);
        if (!StartEngine(*api, job)) {
            error = "no language data for " + language;
            return false;
        }
    }
    // The warm recogniser's check starts the first engine of the documents to come.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> one;
    one.push_back(std::move(api));
    KeepEngines(job, std::move(one));
    return true;
}

} // namespace ocr_bridge
