// Any text as the reference engine's configuration file: what the parser accepts has every value in
// range and a language table the adaptor can pass on (names without commas, language lists that
// name no path), and it reads the same when written out again.
#include "EngineConfig.h"
#include "Arguments.h"
#include "FuzzInput.h"

using namespace reference_engine;

namespace {

// Milliseconds as the file writes seconds, to three decimals.
std::string Seconds(unsigned ms)
{
    std::string fraction = std::to_string(ms % 1000);
    return std::to_string(ms / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

std::string Written(const EngineConfig& c)
{
    std::string text = "recogniser = " + c.recogniser + "\ndefault-language = " + c.defaultLanguage + "\n";
    for (const auto& l : c.languages)
        text += "language " + std::to_string(l.first) + " = " + l.second.name + ", " + l.second.languages + "\n";
    text += "page-segmentation = " + std::to_string(c.pageSegmentation) + "\n";
    text += std::string("layout = ") + ocr_bridge::LayoutName(c.layout) + "\n";
    text += "table-page-segmentation = " + std::to_string(c.tablePageSegmentation) + "\n";
    text += std::string("orientation = ") + (c.orientation ? "on" : "off") + "\n";
    text += std::string("deskew = ") + (c.deskew ? "on" : "off") + "\n";
    text += "deadline-per-megapixel = " + Seconds(c.deadlinePerMegapixelMs) + "\n";
    text += "deadline-minimum = " + Seconds(c.deadlineMinimumMs) + "\n";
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
    FUZZ_CHECK(c.tablePageSegmentation == 0 || (c.tablePageSegmentation >= 4 && c.tablePageSegmentation <= 6));
    FUZZ_CHECK(c.deadlinePerPage <= 24 * 3600 && c.jobs <= 1024);
    FUZZ_CHECK(c.deadlinePerMegapixelMs <= 24 * 3600 * 1000u && c.deadlineMinimumMs <= 24 * 3600 * 1000u);
    for (const auto& l : c.languages) {
        FUZZ_CHECK(l.first >= kFirstLanguageCode && l.first <= kLastLanguageCode);
        FUZZ_CHECK(!l.second.name.empty() && l.second.name.find(',') == std::string::npos);
        FUZZ_CHECK(ocr_bridge::IsLanguageList(l.second.languages));
        std::string languages;
        FUZZ_CHECK(c.LanguagesFor(l.first, languages) && languages == l.second.languages);
    }

    EngineConfig again;
    FUZZ_CHECK(ParseEngineConfig(Written(c), again, error));
    FUZZ_CHECK(again.recogniser == c.recogniser && again.defaultLanguage == c.defaultLanguage);
    FUZZ_CHECK(again.pageSegmentation == c.pageSegmentation && again.deadlinePerPage == c.deadlinePerPage);
    FUZZ_CHECK(again.layout == c.layout);
    // The layout's arguments are ones the recogniser takes; an override is a layout or refused.
    const std::vector<std::string> layoutArgs = LayoutArguments(c, c.layout);
    ocr_bridge::Layout layout;
    FUZZ_CHECK(layoutArgs.size() == 4 && ocr_bridge::ParseLayout(layoutArgs[3], layout) && layout == c.layout);
    const std::string override = text.substr(0, 16);
    if (LayoutFor(c, override, layout, error)) {
        ocr_bridge::Layout named;
        FUZZ_CHECK(override.empty() ? layout == c.layout : ocr_bridge::ParseLayout(override, named) && named == layout);
    } else {
        FUZZ_CHECK(!override.empty() && error.find(kLayoutVariable) == 0);
    }
    FUZZ_CHECK(again.tablePageSegmentation == c.tablePageSegmentation && again.orientation == c.orientation &&
               again.deskew == c.deskew && again.deadlinePerMegapixelMs == c.deadlinePerMegapixelMs &&
               again.deadlineMinimumMs == c.deadlineMinimumMs);
    FUZZ_CHECK(again.jobs == c.jobs && again.tessdata == c.tessdata && again.languages.size() == c.languages.size());
    for (const auto& l : c.languages) {
        auto found = again.languages.find(l.first);
        FUZZ_CHECK(found != again.languages.end());
        FUZZ_CHECK(found->second.name == l.second.name && found->second.languages == l.second.languages);
    }
    return 0;
}
