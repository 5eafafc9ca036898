#include "Arguments.h"
#include <cerrno>
#include <cstdlib>

namespace ocr_bridge {

const char kUsage[] =
    "usage: ocr-bridge [--jobs N] [--deadline SECONDS] [--deadline-per-page SECONDS] [--psm N]\n"
    "                  [--tessdata DIR] [--table-psm N]\n"
    "                  [--orient] [--deskew] [--page-deadline-per-megapixel MS]\n"
    "                  [--page-deadline-minimum MS] [--layout best|auto|columns|lines]\n"
    "                  [--log FILE] [--]\n"
    "                  LANGUAGE text|pdf|rtf|xlsx OUTPUT IMAGE...\n"
    "       ocr-bridge --check LANGUAGE [--tessdata DIR] [--orient]\n"
    "       ocr-bridge --version\n";

namespace {

const size_t kMaxLanguageList = 255;

} // namespace

bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& value)
{
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return errno == 0 && value <= max;
}

bool ParseFormat(const std::string& name, OutputFormat& format)
{
    if (name == "text") format = OutputFormat::Text;
    else if (name == "pdf") format = OutputFormat::Pdf;
    else if (name == "rtf") format = OutputFormat::Rtf;
    else if (name == "xlsx") format = OutputFormat::Workbook;
    else return false;
    return true;
}

const char* FormatName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Pdf: return "pdf";
    case OutputFormat::Rtf: return "rtf";
    case OutputFormat::Workbook: return "xlsx";
    default: return "text";
    }
}

bool ParseLayout(const std::string& name, Layout& layout)
{
    if (name == "auto") layout = Layout::Auto;
    else if (name == "best") layout = Layout::Best;
    else if (name == "columns") layout = Layout::Columns;
    else if (name == "lines") layout = Layout::Lines;
    else return false;
    return true;
}

const char* LayoutName(Layout layout)
{
    switch (layout) {
    case Layout::Best: return "best";
    case Layout::Columns: return "columns";
    case Layout::Lines: return "lines";
    default: return "auto";
    }
}

int FirstPageSegmentation(Layout layout, int pageSegmentation)
{
    if (layout == Layout::Columns) return 4;
    if (layout == Layout::Lines) return 6;
    return pageSegmentation;
}

bool IsLanguageList(const std::string& languages)
{
    if (languages.empty() || languages.size() > kMaxLanguageList) return false;
    bool nameStarted = false;
    for (char c : languages) {
        bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (nameChar) nameStarted = true;
        else if (c == '+' && nameStarted) nameStarted = false;
        else return false;
    }
    return nameStarted;
}

std::vector<std::string> LanguageNames(const std::string& languages)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= languages.size()) {
        size_t plus = languages.find('+', start);
        if (plus == std::string::npos) plus = languages.size();
        if (plus > start) names.push_back(languages.substr(start, plus - start));
        start = plus + 1;
    }
    return names;
}

bool ParseArguments(const std::vector<std::string>& args, Arguments& a, std::string& error)
{
    std::vector<std::string> positional;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) break;
        if (arg == "--version") {
            a.mode = Arguments::Mode::Version;
            continue;
        }
        if (arg == "--orient" || arg == "--deskew") {
            (arg == "--orient" ? a.orient : a.deskew) = true;
            continue;
        }
        if (i + 1 == args.size()) {
            error = arg + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        unsigned long n = 0;
        if (arg == "--check") {
            a.mode = Arguments::Mode::Check;
            a.language = value;
        } else if (arg == "--jobs") {
            if (!ParseUnsigned(value, 1024, n)) {
                error = "--jobs takes a number from 0 to 1024";
                return false;
            }
            a.jobs = static_cast<unsigned>(n);
        } else if (arg == "--deadline") {
            if (!ParseUnsigned(value, 7 * 24 * 3600, n)) {
                error = "--deadline takes a number of seconds";
                return false;
            }
            a.deadlineSeconds = static_cast<unsigned>(n);
        } else if (arg == "--deadline-per-page") {
            if (!ParseUnsigned(value, 24 * 3600, n)) {
                error = "--deadline-per-page takes a number of seconds";
                return false;
            }
            a.deadlinePerPage = static_cast<unsigned>(n);
        } else if (arg == "--psm") {
            // Modes 0 (orientation only) and 2 (layout only) recognise no text.
            if (!ParseUnsigned(value, 13, n) || n == 0 || n == 2) {
                error = "--psm takes a page segmentation mode that recognises text (1, 3 to 13)";
                return false;
            }
            a.pageSegmentation = static_cast<int>(n);
        } else if (arg == "--tessdata") {
            a.tessdata = value;
        } else if (arg == "--table-psm") {
            // A table is read by rows: single block modes only (4 to 6).
            if (!ParseUnsigned(value, 6, n) || n < 4) {
                error = "--table-psm takes a page segmentation mode from 4 to 6";
                return false;
            }
            a.tablePageSegmentation = static_cast<int>(n);
        } else if (arg == "--page-deadline-per-megapixel" || arg == "--page-deadline-minimum") {
            if (!ParseUnsigned(value, 24ul * 3600 * 1000, n)) {
                error = arg + " takes a number of milliseconds";
                return false;
            }
            (arg == "--page-deadline-minimum" ? a.pageDeadlineMinimum : a.pageDeadlinePerMegapixel) =
                static_cast<unsigned>(n);
        } else if (arg == "--layout") {
            if (!ParseLayout(value, a.layout)) {
                error = "--layout takes best, auto, columns or lines";
                return false;
            }
        } else if (arg == "--log") {
            a.logFile = value;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    positional.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

    if (a.mode == Arguments::Mode::Version) return true;
    if (a.mode == Arguments::Mode::Check) {
        if (!positional.empty()) {
            error = "--check takes no further arguments";
            return false;
        }
    } else {
        if (positional.size() < 4) {
            error = "needs LANGUAGE FORMAT OUTPUT and at least one IMAGE";
            return false;
        }
        a.language = positional[0];
        if (!ParseFormat(positional[1], a.format)) {
            error = "unknown format " + positional[1];
            return false;
        }
        a.output = positional[2];
        a.images.assign(positional.begin() + 3, positional.end());
        if (a.output.empty()) {
            error = "empty output path";
            return false;
        }
        for (const std::string& image : a.images) {
            if (image.empty()) {
                error = "empty image path";
                return false;
            }
        }
    }
    if (!IsLanguageList(a.language)) {
        error = "not a language list: " + a.language;
        return false;
    }
    return true;
}

} // namespace ocr_bridge
