// Any text as the reference engine's configuration file: what the parser accepts has every value in
// range and a language table the adaptor can pass on (names without commas, language lists that
// name no path), and it reads the same when written out again.
#include "EngineConfig.h"
#include "Arguments.h"
#include "FuzzInput.h"

using namespace reference_engine;

namespace {

std::string Written(const EngineConfig& c)
{
    std::string text = "recogniser = " + c.recogniser + "\ndefault-language = " + c.defaultLanguage + "\n";
    for (const auto& l : c.languages)
        text += "language " + std::to_string(l.first) + " = " + l.second.name + ", " + l.second.languages + "\n";
    text += "page-segmentation = " + std::to_string(c.pageSegmentation) + "\n";
    text += "deadline-per-page = " + std::to_string(c.deadlinePerPage) + "\n";
    text += "jobs = " + std::to_string(c.jobs) + "\n";
    if (!c.tessdata.empty()) text += "tessdata = " + c.tessdata + "\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string text = in.Rest();
    EngineConfig c;
    std::string error;
    if (!ParseEngineConfig(text, c, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(!c.recogniser.empty() && ocr_bridge::IsLanguageList(c.defaultLanguage));
    FUZZ_CHECK(c.pageSegmentation == 1 || (c.pageSegmentation >= 3 && c.pageSegmentation <= 13));
    FUZZ_CHECK(c.deadlinePerPage > 0 && c.deadlinePerPage <= 24 * 3600 && c.jobs <= 1024);
    for (const auto& l : c.languages) {
        FUZZ_CHECK(l.first >= 0 && l.first <= 9999);
        FUZZ_CHECK(!l.second.name.empty() && l.second.name.find(',') == std::string::npos);
        FUZZ_CHECK(ocr_bridge::IsLanguageList(l.second.languages));
        FUZZ_CHECK(&c.LanguagesFor(l.first) == &l.second.languages);
    }

    EngineConfig again;
    FUZZ_CHECK(ParseEngineConfig(Written(c), again, error));
    FUZZ_CHECK(again.recogniser == c.recogniser && again.defaultLanguage == c.defaultLanguage);
    FUZZ_CHECK(again.pageSegmentation == c.pageSegmentation && again.deadlinePerPage == c.deadlinePerPage);
    FUZZ_CHECK(again.jobs == c.jobs && again.tessdata == c.tessdata && again.languages.size() == c.languages.size());
    for (const auto& l : c.languages) {
        auto found = again.languages.find(l.first);
        FUZZ_CHECK(found != again.languages.end());
        FUZZ_CHECK(found->second.name == l.second.name && found->second.languages == l.second.languages);
    }
    return 0;
}
