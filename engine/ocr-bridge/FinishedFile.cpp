/*
 * Reads a written PDF or workbook back and decides from its internal structure whether it is
 * whole. Both kinds of check start at the end of the file, where the format keeps a pointer to its
 * table of contents, then follow that table back to each object or member it lists. An offset or
 * length taken from the file is compared with the file's bounds before it is used, so damaged
 * numbers lead to a refusal and not to a read outside the data. A check stops at the first
 * mismatch, puts the reason in why and returns false; on success why is left as it was.
 */
#include "FinishedFile.h"
#include <zlib.h>
#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>
#include <unistd.h>

namespace ocr_bridge {

namespace {

// Tesseract's documents hold few objects per page; far larger tables are not ours.
const size_t kMaxPdfObjects = 10000000;
// A workbook of recognised text stays far below this; reading it whole is then cheap.
const off_t kMaxWorkbookBytes = 1024L * 1024 * 1024;

// Loops because pread may deliver fewer bytes than asked. At end of file or on an error, out keeps
// just the bytes that arrived and the result is false. The descriptor's own file position does not
// move.
bool ReadAt(int fd, off_t offset, size_t length, std::string& out)
{
    out.assign(length, '\0');
    size_t done = 0;
    while (done < length) {
        ssize_t n = pread(fd, &out[done], length - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return done == length;
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at pos (at most 18), skipping leading space; false when there are none.
bool Number(const std::string& s, size_t& pos, unsigned long long& value)
{
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    size_t start = pos;
    value = 0;
    while (pos < s.size() && IsDigit(s[pos]) && pos - start < 18) value = value * 10 + static_cast<unsigned>(s[pos++] - '0');
    // A number longer than 18 digits is refused, not cut: the loop stops with a digit still ahead.
    // The limit also keeps value from overflowing 64 bits. pos may have moved even when the result
    // is false.
    return pos > start && (pos >= s.size() || !IsDigit(s[pos]));
}

// Leading space is consumed even when the word does not match, but the word itself only on a
// match, so a caller can test for one word and then parse something else from the same pos.
bool Word(const std::string& s, size_t& pos, const char* word)
{
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    size_t n = std::strlen(word);
    if (s.compare(pos, n, word) != 0) return false;
    pos += n;
    return true;
}

// Reads a little-endian number of up to four bytes, highest byte first: 50 4B 05 06 gives
// 0x06054b50. There is no bounds check here, so the caller must know that pos + bytes lies within
// s.
uint32_t Le(const std::string& s, size_t pos, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[pos + static_cast<size_t>(i)]);
    return v;
}

bool Inflate(const std::string& in, size_t expected, std::string& out)
{
    out.assign(expected, '\0');
    z_stream z = {};
    // Negative window bits select raw deflate data, since ZIP members carry no zlib header or
    // checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    // zlib refuses a null output pointer, so a member of expected size 0 gets a real address with
    // no room behind it.
    unsigned char spare;
    z.next_out = expected ? reinterpret_cast<Bytef*>(&out[0]) : &spare;
    z.avail_out = expected ? static_cast<uInt>(expected) : 0;
    int r = inflate(&z, Z_FINISH);
    // All three must hold: the stream reached its own end, gave exactly the expected size, and
    // left no packed bytes over.
    bool ok = r == Z_STREAM_END && z.total_out == expected && z.avail_in == 0;
    inflateEnd(&z);
    return ok;
}

} // namespace

bool PdfComplete(int fd, off_t size, std::string& why)
{
    std::string head, tail;
    if (!ReadAt(fd, 0, 5, head) || head != "%PDF-") {
        why = "the PDF has no header";
        return false;
    }
    // The end marker and startxref are looked for in the last 1024 bytes; a file of 5000 bytes is
    // read from 3976.
    const off_t tailStart = size > 1024 ? size - 1024 : 0;
    if (!ReadAt(fd, tailStart, static_cast<size_t>(size - tailStart), tail)) {
        why = "cannot read the PDF back";
        return false;
    }
    // Tesseract's renderer ends the file with this line; a lost last byte shows too.
    const std::string kEnd = "%%EOF\n";
    if (tail.size() < kEnd.size() || tail.compare(tail.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
        why = "the PDF does not end with %%EOF";
        return false;
    }
    // The search runs backwards because the last startxref is the one in force.
    size_t at = tail.rfind("startxref");
    unsigned long long xref = 0;
    size_t pos = at == std::string::npos ? 0 : at + 9;
    // Requiring xref to be below size keeps the subtraction for the table's length from wrapping
    // and leaves at least one byte to read.
    if (at == std::string::npos || !Number(tail, pos, xref) || !Word(tail, pos, "%%EOF") ||
        xref >= static_cast<unsigned long long>(size)) {
        why = "the PDF has no valid startxref";
        return false;
    }
    std::string table;
    if (!ReadAt(fd, static_cast<off_t>(xref), static_cast<size_t>(static_cast<unsigned long long>(size) - xref), table)) {
        why = "cannot read the PDF's cross-reference table";
        return false;
    }
    pos = 0;
    if (!Word(table, pos, "xref")) {
        why = "startxref does not point at the cross-reference table";
        return false;
    }
    size_t objects = 0;
    unsigned long long size_entries = 0;
    // Each pass reads one subsection: a first object number, a count, then that many entries. If
    // the data ends before "trailer", the number parse below fails, so the loop cannot run on.
    while (!Word(table, pos, "trailer")) {
        unsigned long long first = 0, count = 0;
        if (!Number(table, pos, first) || !Number(table, pos, count) || count > kMaxPdfObjects) {
            why = "the PDF's cross-reference table is cut short";
            return false;
        }
        while (pos < table.size() && (table[pos] == ' ' || table[pos] == '\r' || table[pos] == '\n')) ++pos;
        // Keeps the highest object number plus one, which /Size must equal: a single subsection "0
        // 6" gives 6.
        size_entries = std::max(size_entries, first + count);
        for (unsigned long long i = 0; i < count; ++i) {
            // Every entry is 20 bytes: "oooooooooo ggggg n" and a two-byte line end.
            const size_t entry = pos;
            unsigned long long offset = 0, generation = 0;
            bool fixed = entry + 20 <= table.size() && table[entry + 10] == ' ' && table[entry + 16] == ' ' &&
                         (table.compare(entry + 18, 2, " \n") == 0 || table.compare(entry + 18, 2, " \r") == 0 ||
                          table.compare(entry + 18, 2, "\r\n") == 0);
            // Checks the ten offset digits and five generation digits, skipping the space at index
            // 10. With these fixed, the two Number calls below stay within this entry.
            for (size_t d = 0; fixed && d < 16; ++d)
                if (d != 10 && !IsDigit(table[entry + d])) fixed = false;
            if (!fixed || !Number(table, pos, offset) || !Number(table, pos, generation)) {
                why = "the PDF's cross-reference table is cut short";
                return false;
            }
            const char kind = table[entry + 17];
            pos = entry + 20;
            if (kind == 'f') continue;
            std::string object;
            // The bytes at the offset must open that very object, such as "12 0 obj" for object
            // 12, generation 0. Free entries were skipped above, as they point at no object.
            const std::string expected = std::to_string(first + i) + " " + std::to_string(generation) + " obj";
            if (kind != 'n' || offset >= xref || !ReadAt(fd, static_cast<off_t>(offset), expected.size(), object) ||
                object != expected) {
                why = "object " + std::to_string(first + i) + " is not where the PDF's table says";
                return false;
            }
            if (++objects > kMaxPdfObjects) {
                why = "the PDF's cross-reference table is too long";
                return false;
            }
        }
    }
    if (objects == 0) {
        why = "the PDF has no objects";
        return false;
    }
    // The trailer's object count is the table's.
    size_t sizeKey = table.find("/Size", pos);
    size_t value = sizeKey == std::string::npos ? 0 : sizeKey + 5;
    unsigned long long declared = 0;
    if (sizeKey == std::string::npos || !Number(table, value, declared) || declared != size_entries ||
        table.find("/Root", pos) == std::string::npos) {
        why = "the PDF's trailer is damaged";
        return false;
    }
    return true;
}

bool XmlWellNested(const std::string& xml)
{
    // Names of the elements still open, innermost last. rootSeen turns true when the outermost one
    // closes, so for "<a><b/></a>" it is set at "</a>".
    std::vector<std::string> open;
    bool rootSeen = false;
    size_t pos = 0;
    while (pos < xml.size()) {
        size_t lt = xml.find('<', pos);
        size_t textEnd = lt == std::string::npos ? xml.size() : lt;
        if (open.empty())
            for (size_t i = pos; i < textEnd; ++i)
                if (!IsSpace(xml[i])) return false;
        if (lt == std::string::npos) break;
        // The tag's end: the first '>' outside a quoted attribute value.
        size_t gt = lt + 1;
        char quote = 0;
        for (; gt < xml.size(); ++gt) {
            char c = xml[gt];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                // A '<' inside a tag means the earlier tag lost its end.
                return false;
            }
        }
        if (gt >= xml.size()) return false;
        const std::string tag = xml.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        if (tag.empty()) return false;
        if (tag[0] == '?') {
            // Processing instructions, the XML declaration among them, are accepted only before
            // the root element opens.
            if (tag.size() < 2 || tag.back() != '?' || rootSeen || !open.empty()) return false;
            continue;
        }
        if (tag[0] == '!') continue;
        const bool closing = tag[0] == '/';
        const bool empty = !closing && tag.back() == '/';
        size_t nameStart = closing ? 1 : 0;
        size_t nameEnd = nameStart;
        while (nameEnd < tag.size() && !IsSpace(tag[nameEnd]) && tag[nameEnd] != '/') ++nameEnd;
        const std::string name = tag.substr(nameStart, nameEnd - nameStart);
        if (name.empty()) return false;
        if (closing) {
            if (open.empty() || open.back() != name) return false;
            for (size_t i = nameEnd; i < tag.size(); ++i)
                if (!IsSpace(tag[i])) return false;
            open.pop_back();
            if (open.empty()) rootSeen = true;
        } else {
            // A second root element is refused.
            if (open.empty() && rootSeen) return false;
            if (empty) {
                if (open.empty()) rootSeen = true;
            } else {
                open.push_back(name);
            }
        }
    }
    // Empty input fails here too, since no root was seen.
    return rootSeen && open.empty();
}

bool WorkbookComplete(const std::string& zip, size_t sheets, std::string& why)
{
    // The end of central directory record: 22 bytes and a comment of at most 65535.
    const size_t kEnd = 22;
    size_t end = std::string::npos;
    if (zip.size() >= kEnd) {
        size_t lowest = zip.size() > kEnd + 65535 ? zip.size() - kEnd - 65535 : 0;
        // Starts one past the last possible position because p is lowered before the body runs;
        // this way p can reach 0 without wrapping. For 100 bytes the body sees 78 down to 0.
        for (size_t p = zip.size() - kEnd + 1; p-- > lowest;) {
            // The comment length must reach exactly to the end of the file, which rules out a
            // signature that merely occurs inside other data.
            if (Le(zip, p, 4) == 0x06054b50 && p + kEnd + Le(zip, p + 20, 2) == zip.size()) {
                end = p;
                break;
            }
        }
    }
    if (end == std::string::npos) {
        why = "the workbook has no ZIP directory at its end";
        return false;
    }
    const size_t entries = Le(zip, end + 10, 2);
    const size_t directorySize = Le(zip, end + 12, 4), directory = Le(zip, end + 16, 4);
    // The directory must end exactly where the end record begins, so bytes lost or added before it
    // show up as a shifted position.
    if (directory > end || end - directory != directorySize || entries == 0) {
        why = "the workbook's ZIP directory is not where its end says";
        return false;
    }
    std::map<std::string, bool> found;
    size_t pos = directory;
    for (size_t e = 0; e < entries; ++e) {
        if (pos + 46 > end || Le(zip, pos, 4) != 0x02014b50) {
            why = "the workbook's ZIP directory is cut short";
            return false;
        }
        // Sizes and CRC come from the directory because a local header may leave them zero when
        // they follow the data.
        const unsigned method = Le(zip, pos + 10, 2);
        const uint32_t crc = Le(zip, pos + 16, 4);
        const size_t packed = Le(zip, pos + 20, 4), unpacked = Le(zip, pos + 24, 4);
        const size_t nameLength = Le(zip, pos + 28, 2), extra = Le(zip, pos + 30, 2), comment = Le(zip, pos + 32, 2);
        const size_t local = Le(zip, pos + 42, 4);
        if (pos + 46 + nameLength + extra + comment > end) {
            why = "the workbook's ZIP directory is cut short";
            return false;
        }
        const std::string name = zip.substr(pos + 46, nameLength);
        pos += 46 + nameLength + extra + comment;
        if (local + 30 > directory || Le(zip, local, 4) != 0x04034b50 || Le(zip, local + 26, 2) != nameLength ||
            zip.compare(local + 30, nameLength, name) != 0) {
            why = "the workbook's member " + name + " is not where its directory says";
            return false;
        }
        // The extra field's length is read from the local header, as it may differ from the
        // directory's.
        const size_t data = local + 30 + nameLength + Le(zip, local + 28, 2);
        // The first test must come before the subtraction, which would wrap otherwise. The limit
        // on unpacked bounds what Inflate allocates.
        if (data > directory || directory - data < packed || unpacked > static_cast<size_t>(kMaxWorkbookBytes)) {
            why = "the workbook's member " + name + " is cut short";
            return false;
        }
        std::string content;
        const std::string stored = zip.substr(data, packed);
        if (method == 0) content = stored;
        // Method 0 is stored and 8 is deflate; any other is refused. Inflate fills content before
        // its size and CRC are compared, so the order of these conditions matters.
        if ((method != 0 && (method != 8 || !Inflate(stored, unpacked, content))) || content.size() != unpacked ||
            crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())) != crc) {
            why = "the workbook's member " + name + " does not read back";
            return false;
        }
        const bool xml = name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                              name.compare(name.size() - 5, 5, ".rels") == 0);
        if (xml && !XmlWellNested(content)) {
            why = "the workbook's part " + name + " is cut short";
            return false;
        }
        found[name] = true;
    }
    std::vector<std::string> needed = { "[Content_Types].xml", "xl/workbook.xml" };
    // With two sheets, sheet1.xml and sheet2.xml must both be present; further members do no harm.
    for (size_t s = 1; s <= sheets; ++s) needed.push_back("xl/worksheets/sheet" + std::to_string(s) + ".xml");
    for (const std::string& n : needed) {
        if (!found.count(n)) {
            why = "the workbook lacks " + n;
            return false;
        }
    }
    return true;
}

bool WorkbookComplete(int fd, off_t size, size_t sheets, std::string& why)
{
    std::string bytes;
    // The size is tested first, so an oversized file is refused before memory is taken for it.
    if (size > kMaxWorkbookBytes || !ReadAt(fd, 0, static_cast<size_t>(size), bytes)) {
        why = "cannot read the workbook back";
        return false;
    }
    return WorkbookComplete(bytes, sheets, why);
}

} // namespace ocr_bridge
