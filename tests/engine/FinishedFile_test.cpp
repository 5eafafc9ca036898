// The read-back of finished files: a whole workbook and PDF pass, each kind of cut or loss fails.
#include "FinishedFile.h"
#include <gtest/gtest.h>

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
