#include "WorkbookWriter.h"
#include "Utf8.h"
#include <xlsxwriter.h>
#include <cstdio>
#include <map>

namespace ocr_bridge {

namespace {

// The format's limits: characters per cell, rows and columns per sheet.
const size_t kMaxCellBytes = 32767;
const lxw_row_t kMaxRows = 1048576;
const lxw_col_t kMaxColumns = 16384;

// Well-formed and at most kMaxCellBytes bytes, cut before a character, never inside one.
std::string CellText(const std::string& cell)
{
    std::string text = XmlSafeUtf8(cell);
    if (text.size() <= kMaxCellBytes) return text;
    size_t cut = kMaxCellBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string Folder(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The number format that shows a number as it was printed: "1.20" stays 1.20, "1,249.90" keeps its
// group separator; a plain integer keeps the sheet's general format.
std::string NumberFormat(const PrintedNumber& number)
{
    if (!number.decimals && !number.grouped) return std::string();
    std::string format = number.grouped ? "#,##0" : "0";
    if (number.decimals) format += "." + std::string(static_cast<size_t>(number.decimals), '0');
    return format;
}

} // namespace

bool WriteWorkbook(const std::string& path, const std::vector<PageResult>& pages, std::string& error)
{
    // The library's scratch files go beside the output, not to a /tmp that may be small.
    std::string scratch = Folder(path);
    lxw_workbook_options options = {};
    options.tmpdir = &scratch[0];
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book) {
        error = "cannot start the workbook";
        return false;
    }
    std::map<std::string, lxw_format*> formats;
    for (size_t p = 0; p < pages.size(); ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "Page %zu", p + 1);
        lxw_worksheet* sheet = workbook_add_worksheet(book, name);
        if (!sheet) {
            workbook_close(book);
            error = "cannot add the sheet for page " + std::to_string(p + 1);
            return false;
        }
        lxw_row_t row = 0;
        for (const TextLine& line : pages[p].lines) {
            if (row >= kMaxRows) break;
            std::vector<std::string> cells = CellsOf(line);
            lxw_col_t column = 0;
            for (const std::string& cell : cells) {
                if (column >= kMaxColumns) break;
                if (cell.empty()) {
                    ++column;
                    continue;
                }
                PrintedNumber number;
                lxw_error e = LXW_NO_ERROR;
                if (ParseNumber(cell, number)) {
                    const std::string name = NumberFormat(number);
                    lxw_format* format = nullptr;
                    if (!name.empty()) {
                        lxw_format*& kept = formats[name];
                        if (!kept) {
                            kept = workbook_add_format(book);
                            if (kept) format_set_num_format(kept, name.c_str());
                        }
                        format = kept;
                    }
                    e = worksheet_write_number(sheet, row, column, number.value, format);
                } else {
                    e = worksheet_write_string(sheet, row, column, CellText(cell).c_str(), nullptr);
                }
                if (e != LXW_NO_ERROR) {
                    workbook_close(book);
                    error = std::string("cannot write a cell: ") + lxw_strerror(e);
                    return false;
                }
                ++column;
            }
            ++row;
        }
    }
    lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR) {
        error = std::string("cannot write the workbook: ") + lxw_strerror(e);
        return false;
    }
    return true;
}

} // namespace ocr_bridge
