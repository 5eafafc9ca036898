// The recogniser's command line:
//   ocr-bridge [--jobs N] [--deadline SECONDS] [--deadline-per-page SECONDS] [--psm N]
//              [--tessdata DIR] [--table-psm N]
//              [--orient] [--deskew] [--page-deadline-per-megapixel MS] [--page-deadline-minimum MS]
//              [--layout best|auto|columns|lines] [--log FILE] [--] LANGUAGE FORMAT OUTPUT IMAGE...
//   ocr-bridge --check LANGUAGE [--tessdata DIR] [--orient]
//   ocr-bridge --version
#pragma once
#include <string>
#include <vector>

namespace ocr_bridge {

enum class OutputFormat { Text, Pdf, Rtf, Workbook };

// "text", "pdf", "rtf", "xlsx"; false for anything else.
bool ParseFormat(const std::string& name, OutputFormat& format);
const char* FormatName(OutputFormat format);

// How a page's layout is read. Auto: in --psm's mode alone (Tesseract's own automatic layout by
// default). Best: in --psm's mode and, where that reading leaves doubt, also in mode 4 or 6,
// keeping the reading with the higher mean word confidence. Columns and Lines: mode 4 (one column
// of text) or 6 (one block of lines) alone, whatever --psm says.
enum class Layout { Auto, Best, Columns, Lines };

// "auto", "best", "columns", "lines"; false for anything else.
bool ParseLayout(const std::string& name, Layout& layout);
const char* LayoutName(Layout layout);
// The mode a layout reads a page in first: columns 4, lines 6, else pageSegmentation.
int FirstPageSegmentation(Layout layout, int pageSegmentation);

// Digits only, at most ten of them, no more than max; false for anything else.
bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& value);

// A Tesseract language list: names of letters, digits and '_' joined by '+' ("deu+eng"). Anything
// else could name a file outside the language data folder.
bool IsLanguageList(const std::string& languages);
// The names of a valid list, in order.
std::vector<std::string> LanguageNames(const std::string& languages);

struct Arguments
{
    enum class Mode { Recognise, Check, Version } mode = Mode::Recognise;
    std::string language;
    OutputFormat format = OutputFormat::Text;
    std::string output;
    std::vector<std::string> images;
    unsigned jobs = 0;            // 0: one worker per processor
    unsigned deadlineSeconds = 0; // 0: none
    unsigned deadlinePerPage = 0; // seconds per page (every TIFF frame is one) added to it; 0: none
    int pageSegmentation = 3;     // Tesseract's own default
    std::string tessdata;         // empty: Tesseract's default
    int tablePageSegmentation = 0;      // non-zero: a table block is read again in this mode
    bool orient = false;                // turn pages upright (orientation detection)
    bool deskew = false;                // straighten slightly skewed pages
    unsigned pageDeadlinePerMegapixel = 0; // milliseconds per million pixels of a page; 0: none
    unsigned pageDeadlineMinimum = 0;      // milliseconds every page gets at least
    Layout layout = Layout::Auto;
    std::string logFile;                // non-empty: a failure's reason is appended to this file
};

// Parses argv[1..]; on failure returns false with a one-line reason.
bool ParseArguments(const std::vector<std::string>& args, Arguments& a, std::string& error);

extern const char kUsage[];

} // namespace ocr_bridge
