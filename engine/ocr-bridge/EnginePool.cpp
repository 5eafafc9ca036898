#include "EnginePool.h"
#include "Engines.h"
#include "PageImage.h"
#include "WorkerCount.h"
#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>
#include <new>
#include <stdexcept>

namespace ocr_bridge {

Pool::Pool(const RecognitionJob& job, size_t workers, std::unique_ptr<tesseract::TessBaseAPI> first)
    : m_job(job), m_results(job.images.size()),
      m_engineLimit(workers + SpareEnginesFor(workers, !job.pdfBase.empty()))
{
    m_idle.push_back(first.get());
    m_engines.push_back(std::move(first));
}

Pool::~Pool() = default;

void Pool::Fail(ExitStatus status, const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_status == kExitOk) {
            m_status = status;
            m_message = message;
        }
        m_aborted = true;
    }
    m_engineBack.notify_all();
}

bool Pool::TakePage(size_t& page, tesseract::TessBaseAPI*& api)
{
    bool make = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_engineBack.wait(lock, [&] {
            return api || !m_idle.empty() || m_engines.size() + m_starting < m_engineLimit || m_aborted.load() ||
                   m_next == m_job.images.size();
        });
        if (m_aborted.load() || m_next == m_job.images.size()) return false;
        page = m_next++;
        if (!api && !m_idle.empty()) {
            api = m_idle.back();
            m_idle.pop_back();
        } else if (!api) {
            ++m_starting;
            make = true;
        }
    }
    if (!make) return true;
    std::unique_ptr<tesseract::TessBaseAPI> engine = KeptEngine(m_job);
    bool started = engine != nullptr;
    if (!started) {
        engine.reset(new tesseract::TessBaseAPI);
        started = StartEngine(*engine, m_job);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_starting;
    if (started) {
        api = engine.get();
        m_engines.push_back(std::move(engine));
        return true;
    }
    // An engine that did not start is never kept, whatever failure decides the document: the next
    // document would take it for a started one.
    m_engineBack.notify_all();
    if (m_status == kExitOk) {
        m_status = kExitLanguageMissing;
        m_message = "no language data for " + m_job.language;
    }
    m_aborted = true;
    m_engineBack.notify_all();
    return false;
}

void Pool::Release(tesseract::TessBaseAPI* api)
{
    api->Clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.push_back(api);
    }
    m_engineBack.notify_one();
}

void Pool::Park(size_t page, tesseract::TessBaseAPI* api)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_parked[page] = api;
    if (m_adding) return;
    m_adding = true;
    while (!m_aborted.load()) {
        auto next = m_parked.find(m_added);
        if (next == m_parked.end()) break;
        tesseract::TessBaseAPI* engine = next->second;
        m_parked.erase(next);
        lock.unlock();
        bool added = renderer->AddImage(engine);
        const std::string why = added ? std::string() : PdfPageFailure(m_job, m_added, engine->GetInputImage(), renderer->happy());
        engine->Clear();
        lock.lock();
        m_idle.push_back(engine);
        m_engineBack.notify_one();
        if (!added) {
            if (m_status == kExitOk) {
                m_status = kExitWriteFailed;
                m_message = why;
            }
            m_aborted = true;
            m_engineBack.notify_all();
        }
        ++m_added;
    }
    m_adding = false;
}

std::vector<std::unique_ptr<tesseract::TessBaseAPI>> Pool::TakeEngines()
{
    // After an exception in a worker no engine's state is known: none is kept.
    if (m_discard.load()) return {};
    for (auto& e : m_engines) e->Clear();
    return std::move(m_engines);
}

void Pool::FailWithEngines(ExitStatus status, const std::string& message)
{
    m_discard = true;
    Fail(status, message);
}

RecognitionOutcome Pool::Outcome()
{
    RecognitionOutcome o;
    o.status = m_status;
    o.message = m_message;
    if (m_status == kExitOk) o.pages = std::move(m_results);
    return o;
}

} // namespace ocr_bridge
