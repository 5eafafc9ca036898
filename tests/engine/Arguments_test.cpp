// The recogniser's command line.
#include "Arguments.h"
#include <gtest/gtest.h>

using namespace ocr_bridge;

TEST(OcrBridgeArguments, TakesOptionsThenLanguageFormatOutputAndImages)
{
    Arguments a;
    std::string error;
    ASSERT_TRUE(ParseArguments({ "--jobs", "3", "--deadline", "90", "--deadline-per-page", "20", "--psm", "4", "--tessdata", "/td", "deu+eng",
                                 "xlsx", "/out/scan.xls", "/in/p1.png", "/in/p2.png" },
                               a, error))
        << error;
    EXPECT_EQ(Arguments::Mode::Recognise, a.mode);
    EXPECT_EQ(3u, a.jobs);
    EXPECT_EQ(90u, a.deadlineSeconds);
    EXPECT_EQ(20u, a.deadlinePerPage);
    EXPECT_EQ(4, a.pageSegmentation);
    EXPECT_EQ("/td", a.tessdata);
    EXPECT_EQ("deu+eng", a.language);
    EXPECT_EQ(OutputFormat::Workbook, a.format);
    EXPECT_EQ("/out/scan.xls", a.output);
    EXPECT_EQ((std::vector<std::string>{ "/in/p1.png", "/in/p2.png" }), a.images);
}

TEST(OcrBridgeArguments, ImagesAfterTheDoubleDashMayLookLikeOptions)
{
    Arguments a;
    std::string error;
    ASSERT_TRUE(ParseArguments({ "--", "eng", "text", "out.txt", "--jobs", "-p.png" }, a, error)) << error;
    EXPECT_EQ(0u, a.jobs);
    EXPECT_EQ((std::vector<std::string>{ "--jobs", "-p.png" }), a.images);
}

TEST(OcrBridgeArguments, RefusesWhatItCannotRun)
{
    // arguments                                                        what the reason mentions
    const struct { std::vector<std::string> args; const char* reason; } cases[] = {
        { {}, "at least one IMAGE" },
        { { "eng", "text", "out.txt" }, "at least one IMAGE" },
        { { "eng", "doc", "out.doc", "p.png" }, "unknown format doc" },
        { { "../../etc/x", "text", "out.txt", "p.png" }, "not a language list" },
        { { "deu+", "text", "out.txt", "p.png" }, "not a language list" },
        { { "+eng", "text", "out.txt", "p.png" }, "not a language list" },
        { { "deu++eng", "text", "out.txt", "p.png" }, "not a language list" },
        { { "eng", "text", "", "p.png" }, "empty output path" },
        { { "eng", "text", "out.txt", "" }, "empty image path" },
        { { "--jobs", "-1", "eng", "text", "o", "p" }, "--jobs" },
        { { "--jobs", "99999999999", "eng", "text", "o", "p" }, "--jobs" },
        { { "--psm", "0", "eng", "text", "o", "p" }, "--psm" },
        { { "--psm", "2", "eng", "text", "o", "p" }, "--psm" },
        { { "--psm", "14", "eng", "text", "o", "p" }, "--psm" },
        { { "--deadline", "1.5", "eng", "text", "o", "p" }, "--deadline" },
        { { "--deadline-per-page", "86401", "eng", "text", "o", "p" }, "--deadline-per-page" },
        { { "--colour", "red", "eng", "text", "o", "p" }, "unknown option --colour" },
        { { "--layout", "Best", "eng", "text", "o", "p" }, "--layout takes best, auto, columns or lines" },
        { { "--layout", "4", "eng", "text", "o", "p" }, "--layout takes" },
        { { "--layout", "", "eng", "text", "o", "p" }, "--layout takes" },
        { { "eng", "text", "o", "p", "--layout" }, "" }, // an image named --layout: accepted
        { { "eng", "text", "o", "p", "--jobs" }, "" }, // an image named --jobs: accepted
        { { "--check" }, "--check needs a value" },
        { { "--check", "eng", "extra" }, "no further arguments" },
        { { "--check", "e/ng" }, "not a language list" },
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& s : c.args) joined += "[" + s + "]";
        SCOPED_TRACE(joined);
        Arguments a;
        std::string error;
        bool ok = ParseArguments(c.args, a, error);
        if (*c.reason == '\0') {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        }
    }
}

TEST(OcrBridgeArguments, TheLayoutAndTheModeItReadsAPageInFirst)
{
    // arguments before the positional ones       layout            first mode
    const struct { std::vector<std::string> options; Layout layout; int first; } cases[] = {
        { {}, Layout::Auto, 3 },
        { { "--layout", "auto" }, Layout::Auto, 3 },
        { { "--layout", "best" }, Layout::Best, 3 },
        { { "--layout", "columns" }, Layout::Columns, 4 },
        { { "--layout", "lines" }, Layout::Lines, 6 },
        // page-segmentation is the first reading's mode for auto and best; columns and lines win
        { { "--psm", "11", "--layout", "auto" }, Layout::Auto, 11 },
        { { "--layout", "best", "--psm", "1" }, Layout::Best, 1 },
        { { "--psm", "11", "--layout", "columns" }, Layout::Columns, 4 },
        { { "--layout", "lines", "--psm", "4" }, Layout::Lines, 6 },
        // the last one given counts, as for every other option
        { { "--layout", "lines", "--layout", "best" }, Layout::Best, 3 },
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& s : c.options) joined += "[" + s + "]";
        SCOPED_TRACE(joined);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), { "eng", "text", "o", "p" });
        Arguments a;
        std::string error;
        ASSERT_TRUE(ParseArguments(args, a, error)) << error;
        EXPECT_EQ(c.layout, a.layout);
        EXPECT_EQ(c.first, FirstPageSegmentation(a.layout, a.pageSegmentation));
        Layout back;
        ASSERT_TRUE(ParseLayout(LayoutName(a.layout), back));
        EXPECT_EQ(a.layout, back);
    }
}

TEST(OcrBridgeArguments, CheckAndVersionModes)
{
    Arguments a;
    std::string error;
    ASSERT_TRUE(ParseArguments({ "--check", "chi_sim+eng", "--tessdata", "/td" }, a, error)) << error;
    EXPECT_EQ(Arguments::Mode::Check, a.mode);
    EXPECT_EQ("chi_sim+eng", a.language);
    EXPECT_EQ("/td", a.tessdata);
    Arguments v;
    ASSERT_TRUE(ParseArguments({ "--version" }, v, error)) << error;
    EXPECT_EQ(Arguments::Mode::Version, v.mode);
}

TEST(OcrBridgeArguments, LanguageListNames)
{
    EXPECT_EQ((std::vector<std::string>{ "deu", "eng" }), LanguageNames("deu+eng"));
    EXPECT_EQ((std::vector<std::string>{ "chi_sim" }), LanguageNames("chi_sim"));
}
