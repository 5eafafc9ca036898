// The engines and pages of one document, shared by its workers. A recognised page needs its engine
// until the page has gone into the PDF, in page order; a worker whose page must wait for an
// earlier one leaves the engine with the page and goes on with another engine, so no worker waits
// for a slow page.
#pragma once
#include "RecognitionJob.h"
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
class TessResultRenderer;
}

namespace ocr_bridge {

class Pool
{
public:
    Pool(const RecognitionJob& job, size_t workers, std::unique_ptr<tesseract::TessBaseAPI> first);
    ~Pool();

    const RecognitionJob& Job() const { return m_job; }
    bool Aborted() const { return m_aborted.load(); }

    // The first failure decides the outcome; every worker stops at its next check.
    void Fail(ExitStatus status, const std::string& message);

    // A failure that leaves the engines' state unknown (an exception in a worker): none is kept.
    void FailWithEngines(ExitStatus status, const std::string& message);

    // The next page to recognise with an engine for it: the worker's own when it still has it, an
    // idle one, or a new one while there are fewer than the limit. False when no page is left.
    bool TakePage(size_t& page, tesseract::TessBaseAPI*& api);

    // Gives back an engine the worker does not keep.
    void Release(tesseract::TessBaseAPI* api);

    // Leaves the recognised page with its engine for the PDF. The one worker that finds the next
    // page in order adds it and every page waiting behind it, and the engines become idle.
    void Park(size_t page, tesseract::TessBaseAPI* api);

    void Store(size_t page, PageResult result) { m_results[page] = std::move(result); }

    // The engines, each cleared, once every worker has ended.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> TakeEngines();

    RecognitionOutcome Outcome();

    tesseract::TessResultRenderer* renderer = nullptr;

private:
    const RecognitionJob& m_job;
    std::vector<PageResult> m_results;
    const size_t m_engineLimit;  // bounds the memory that pages waiting for their turn hold
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_engines;
    std::vector<tesseract::TessBaseAPI*> m_idle;
    std::map<size_t, tesseract::TessBaseAPI*> m_parked;
    size_t m_starting = 0;
    size_t m_next = 0;
    size_t m_added = 0;
    bool m_adding = false;
    std::atomic<bool> m_aborted{ false };
    std::atomic<bool> m_discard{ false };
    std::mutex m_mutex;
    std::condition_variable m_engineBack;
    ExitStatus m_status = kExitOk;
    std::string m_message;
};

} // namespace ocr_bridge
