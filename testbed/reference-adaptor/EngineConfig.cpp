#include "EngineConfig.h"
#include "Arguments.h"
#include <set>

namespace reference_engine {

namespace {

const unsigned long kMaxDeadlinePerPage = 24 * 3600;
const unsigned long kMaxDeadlineMs = 24ul * 3600 * 1000;
const unsigned long kMaxJobs = 1024;

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool IsPageSegmentation(unsigned long mode) { return mode == 1 || (mode >= 3 && mode <= 13); }

// Seconds with up to three decimals ("10", "0.5", "0.001") as milliseconds, at most max.
bool ParseMilliseconds(const std::string& text, unsigned long max, unsigned& ms)
{
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot), fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (dot != std::string::npos && (fraction.empty() || fraction.size() > 3)) return false;
    unsigned long seconds = 0, part = 0;
    if (!ocr_bridge::ParseUnsigned(whole, max / 1000, seconds)) return false;
    if (!fraction.empty()) {
        if (!ocr_bridge::ParseUnsigned(fraction, 999, part)) return false;
        for (size_t i = fraction.size(); i < 3; ++i) part *= 10;
    }
    unsigned long total = seconds * 1000 + part;
    if (total > max) return false;
    ms = static_cast<unsigned>(total);
    return true;
}

bool ParseSwitch(const std::string& text, bool& on)
{
    if (text == "on") on = true;
    else if (text == "off") on = false;
    else return false;
    return true;
}

} // namespace

bool EngineConfig::LanguagesFor(int code, std::string& list) const
{
    if (code < kFirstLanguageCode || code > kLastLanguageCode) {
        list = defaultLanguage;
        return true;
    }
    auto it = languages.find(code);
    if (it == languages.end()) return false;
    list = it->second.languages;
    return true;
}

bool LayoutFor(const EngineConfig& config, const std::string& override, ocr_bridge::Layout& layout,
               std::string& error)
{
    if (override.empty()) {
        layout = config.layout;
        return true;
    }
    if (ocr_bridge::ParseLayout(override, layout)) return true;
    // The value is the user's: only a short, printable one goes into the log line.
    std::string shown;
    for (char ch : override.substr(0, 40)) shown += ch >= ' ' && ch < 127 ? ch : '?';
    error = std::string(kLayoutVariable) + " is best, auto, columns or lines, not \"" + shown + "\"";
    return false;
}

std::vector<std::string> LayoutArguments(const EngineConfig& config, ocr_bridge::Layout layout)
{
    return { "--psm", std::to_string(config.pageSegmentation), "--layout", ocr_bridge::LayoutName(layout) };
}

bool ParseEngineConfig(const std::string& input, EngineConfig& config, std::string& error)
{
    EngineConfig c;
    std::set<std::string> seen;
    std::string text = input.compare(0, 3, "\xEF\xBB\xBF") == 0 ? input.substr(3) : input;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (line.find('\0') != std::string::npos) {
            error = where + "holds a NUL";
            return false;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = where + "no '='";
            return false;
        }
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        const bool languageKey = key.compare(0, 9, "language ") == 0;
        if (!languageKey && !seen.insert(key).second) {
            error = where + key + " given twice";
            return false;
        }
        unsigned long n = 0;
        if (key == "recogniser") {
            if (value.empty()) {
                error = where + "empty recogniser";
                return false;
            }
            c.recogniser = value;
        } else if (key == "default-language") {
            if (!ocr_bridge::IsLanguageList(value)) {
                error = where + "not a Tesseract language list: " + value;
                return false;
            }
            c.defaultLanguage = value;
        } else if (languageKey) {
            std::string code = Trim(key.substr(9));
            size_t comma = value.rfind(',');
            std::string name = comma == std::string::npos ? std::string() : Trim(value.substr(0, comma));
            std::string languages = comma == std::string::npos ? std::string() : Trim(value.substr(comma + 1));
            if (!ocr_bridge::ParseUnsigned(code, kLastLanguageCode, n) || n < kFirstLanguageCode) {
                error = where + "not a language code from 1 to 7 (the codes the plug-in passes): " + code;
                return false;
            }
            if (name.empty() || name.find(',') != std::string::npos || !ocr_bridge::IsLanguageList(languages)) {
                error = where + "a language is \"name, languages\" with a name without commas";
                return false;
            }
            if (!c.languages.emplace(static_cast<int>(n), EngineLanguage{ name, languages }).second) {
                error = where + "language " + std::to_string(n) + " given twice";
                return false;
            }
        } else if (key == "page-segmentation") {
            if (!ocr_bridge::ParseUnsigned(value, 13, n) || !IsPageSegmentation(n)) {
                error = where + "page-segmentation is 1 or 3 to 13";
                return false;
            }
            c.pageSegmentation = static_cast<int>(n);
        } else if (key == "layout") {
            if (!ocr_bridge::ParseLayout(value, c.layout)) {
                error = where + "layout is best, auto, columns or lines";
                return false;
            }
        } else if (key == "table-page-segmentation") {
            if (!ocr_bridge::ParseUnsigned(value, 6, n) || (n != 0 && n < 4)) {
                error = where + "table-page-segmentation is 0 or 4 to 6";
                return false;
            }
            c.tablePageSegmentation = static_cast<int>(n);
        } else if (key == "orientation" || key == "deskew") {
            if (!ParseSwitch(value, key == "orientation" ? c.orientation : c.deskew)) {
                error = where + key + " is on or off";
                return false;
            }
        } else if (key == "deadline-per-megapixel" || key == "deadline-minimum") {
            if (!ParseMilliseconds(value, kMaxDeadlineMs,
                                   key == "deadline-minimum" ? c.deadlineMinimumMs : c.deadlinePerMegapixelMs)) {
                error = where + key + " is a number of seconds, to three decimals, up to a day";
                return false;
            }
        } else if (key == "deadline-per-page") {
            if (!ocr_bridge::ParseUnsigned(value, kMaxDeadlinePerPage, n)) {
                error = where + "deadline-per-page is a number of seconds (0: none)";
                return false;
            }
            c.deadlinePerPage = static_cast<unsigned>(n);
        } else if (key == "jobs") {
            if (!ocr_bridge::ParseUnsigned(value, kMaxJobs, n)) {
                error = where + "jobs is a number from 0 to 1024";
                return false;
            }
            c.jobs = static_cast<unsigned>(n);
        } else if (key == "tessdata") {
            c.tessdata = value;
        } else {
            error = where + "unknown key " + key;
            return false;
        }
    }
    if (c.recogniser.empty()) {
        error = "no recogniser";
        return false;
    }
    if (c.defaultLanguage.empty()) {
        error = "no default-language";
        return false;
    }
    config = c;
    return true;
}

} // namespace reference_engine
