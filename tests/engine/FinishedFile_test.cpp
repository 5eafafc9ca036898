// The read-back of finished files: a whole workbook and PDF pass, each kind of cut or loss fails.
#include "FinishedFile.h"
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace ocr_bridge;

TEST(FinishedFileXml, NestingDecides)
{
    // xml                                                         well nested
    const struct { const char* xml; bool nested; } cases[] = {
        { "<?xml version=\"1.0\"?>\n<a><b x=\"1\"/><c>t</c></a>\n", true },
        { "<a x='>'>text</a>", true },
        { "<a/>", true },
        { "<a><b></a></b>", false },
        { "<a><b/>", false },
        { "<a></a><b/>", false },
        { "<a></a>tail", false },
        { "<a><b x=\"1", false },
        { "<?xml version=\"1.0\"?>", false },
        { "", false },
        { "<>", false },
        { "<a></ a>", false },
    };
    for (const auto& c : cases) EXPECT_EQ(c.nested, XmlWellNested(c.xml)) << c.xml;
}

namespace {

// A small PDF laid out as Tesseract's renderer lays out its files, with a correct table.
std::string SmallPdf()
{
    std::string pdf = "%PDF-1.5\n%\xDE\xAD\xBE\xEB\n";
    std::vector<size_t> offsets;
    const char* bodies[] = { "<<\n  /Type /Catalog\n  /Pages 2 0 R\n>>", "<<\n  /Type /Pages\n  /Kids [ ]\n  /Count 0\n>>",
                             "<<\n  /Producer (test)\n>>" };
    for (int i = 0; i < 3; ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
        pdf += entry;
    }
    pdf += "trailer\n<<\n  /Size 4\n  /Root 1 0 R\n  /Info 3 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void PutLe(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A ZIP archive of stored members, as a workbook's container.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string zip, directory;
    for (const auto& m : members) {
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(m.second.data()), static_cast<uInt>(m.second.size()));
        const uint32_t local = static_cast<uint32_t>(zip.size());
        PutLe(zip, 0x04034b50, 4);
        PutLe(zip, 20, 2); PutLe(zip, 0, 2); PutLe(zip, 0, 2); PutLe(zip, 0, 4);
        PutLe(zip, crc, 4); PutLe(zip, static_cast<uint32_t>(m.second.size()), 4); PutLe(zip, static_cast<uint32_t>(m.second.size()), 4);
        PutLe(zip, static_cast<uint32_t>(m.first.size()), 2); PutLe(zip, 0, 2);
        zip += m.first + m.second;
        PutLe(directory, 0x02014b50, 4);
        PutLe(directory, 20, 2); PutLe(directory, 20, 2); PutLe(directory, 0, 2); PutLe(directory, 0, 2); PutLe(directory, 0, 4);
        PutLe(directory, crc, 4); PutLe(directory, static_cast<uint32_t>(m.second.size()), 4);
        PutLe(directory, static_cast<uint32_t>(m.second.size()), 4);
        PutLe(directory, static_cast<uint32_t>(m.first.size()), 2); PutLe(directory, 0, 2); PutLe(directory, 0, 2);
        PutLe(directory, 0, 2); PutLe(directory, 0, 2); PutLe(directory, 0, 4); PutLe(directory, local, 4);
        directory += m.first;
    }
    const uint32_t at = static_cast<uint32_t>(zip.size());
    zip += directory;
    PutLe(zip, 0x06054b50, 4);
    PutLe(zip, 0, 2); PutLe(zip, 0, 2);
    PutLe(zip, static_cast<uint32_t>(members.size()), 2); PutLe(zip, static_cast<uint32_t>(members.size()), 2);
    PutLe(zip, static_cast<uint32_t>(directory.size()), 4); PutLe(zip, at, 4); PutLe(zip, 0, 2);
    return zip;
}

const std::vector<std::pair<std::string, std::string>> kWorkbookParts = {
    { "[Content_Types].xml", "<?xml version=\"1.0\"?>\n<Types><Default Extension=\"xml\"/></Types>" },
    { "xl/workbook.xml", "<?xml version=\"1.0\"?>\n<workbook><sheets><sheet name=\"Page 1\"/></sheets></workbook>" },
    { "xl/worksheets/sheet1.xml", "<?xml version=\"1.0\"?>\n<worksheet><sheetData><row r=\"1\"><c><v>17</v></c></row></sheetData></worksheet>" },
};

class ScratchFile
{
public:
    explicit ScratchFile(const std::string& content)
    {
        char name[] = "/tmp/finished-file-XXXXXX";
        m_fd = mkstemp(name);
        unlink(name);
        EXPECT_EQ(static_cast<ssize_t>(content.size()), write(m_fd, content.data(), content.size()));
        m_size = static_cast<off_t>(content.size());
    }
    ~ScratchFile() { close(m_fd); }
    bool Pdf(std::string& why) const { return PdfComplete(m_fd, m_size, why); }

private:
    int m_fd;
    off_t m_size;
};

} // namespace

TEST(FinishedFilePdf, TheWholeFilePassesAndEveryCutOrLostByteFails)
{
    const std::string pdf = SmallPdf();
    std::string why;
    EXPECT_TRUE(ScratchFile(pdf).Pdf(why)) << why;
    for (size_t cut = 0; cut < pdf.size(); ++cut)
        EXPECT_FALSE(ScratchFile(pdf.substr(0, cut)).Pdf(why)) << "cut to " << cut << " bytes";
    // Before the trailer, every byte that is not a space or line end counts (a lost line end can
    // leave an equal structure); after it, the count of objects and the end line.
    const size_t trailer = pdf.find("trailer");
    for (size_t lost = 0; lost < trailer; ++lost) {
        if (pdf[lost] == ' ' || pdf[lost] == '\n') continue;
        EXPECT_FALSE(ScratchFile(pdf.substr(0, lost) + pdf.substr(lost + 1)).Pdf(why)) << "byte " << lost << " lost";
    }
    // edit of the trailer        what it loses
    const struct { const char* from; const char* to; } edits[] = {
        { "/Size 4", "/Size " }, { "/Size 4", "/Size 3" }, { "/Size 4", "/Sze 4" }, { "/Root 1 0 R", "" },
        { "startxref", "startxre" }, { "%%EOF\n", "%%EO\n" },
    };
    for (const auto& e : edits) {
        std::string edited = pdf;
        edited.replace(edited.rfind(e.from), std::string(e.from).size(), e.to);
        EXPECT_FALSE(ScratchFile(edited).Pdf(why)) << e.from << " as " << e.to;
    }
}

TEST(FinishedFileWorkbook, TheWholeArchivePassesAndEveryCutOrLostByteFails)
{
    const std::string zip = StoredZip(kWorkbookParts);
    std::string why;
    EXPECT_TRUE(WorkbookComplete(zip, 1, why)) << why;
    EXPECT_FALSE(WorkbookComplete(zip, 2, why)) << "a second sheet is missing";
    for (size_t cut = 0; cut < zip.size(); ++cut)
        EXPECT_FALSE(WorkbookComplete(zip.substr(0, cut), 1, why)) << "cut to " << cut << " bytes";
    for (size_t lost = 0; lost < zip.size(); ++lost)
        EXPECT_FALSE(WorkbookComplete(zip.substr(0, lost) + zip.substr(lost + 1), 1, why)) << "byte " << lost << " lost";
}

TEST(FinishedFileWorkbook, APartCutShortBeforeItWasZippedFails)
{
    // What a library's scratch file that lost its last write gives: a member whose CRC matches.
    std::vector<std::pair<std::string, std::string>> parts = kWorkbookParts;
    parts[2].second.resize(parts[2].second.size() - 12);
    std::string why;
    EXPECT_FALSE(WorkbookComplete(StoredZip(parts), 1, why));
    EXPECT_NE(std::string::npos, why.find("sheet1.xml")) << why;
}
