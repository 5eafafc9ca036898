// The reference engine's configuration file as the adaptor reads it.
#include "EngineConfig.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace reference_engine;

TEST(ReferenceEngineConfig, ReadsEveryKey)
{
    EngineConfig c;
    std::string error;
    ASSERT_TRUE(ParseEngineConfig("\xEF\xBB\xBF# the reference engine\r\n"
                                  "recogniser = bin/ocr-bridge\r\n"
                                  "default-language = eng\r\n"
                                  "  language 1 = English, eng  \r\n"
                                  "language 4 = German and English,deu+eng\r\n"
                                  "language 7 = Simplified Chinese, chi_sim\r\n"
                                  "\r\n"
                                  "page-segmentation = 4\r\n"
                                  "layout = lines\r\n"
                                  "table-page-segmentation = 5\r\n"
                                  "orientation = off\r\n"
                                  "deskew = off\r\n"
                                  "deadline-per-megapixel = 2.5\r\n"
                                  "deadline-minimum = 0.004\r\n"
                                  "deadline-per-page = 30\r\n"
                                  "jobs = 2\r\n"
                                  "tessdata = /opt/tess data\r\n",
                                  c, error))
        << error;
    EXPECT_EQ("bin/ocr-bridge", c.recogniser);
    EXPECT_EQ("eng", c.defaultLanguage);
    ASSERT_EQ(3u, c.languages.size());
    EXPECT_EQ("English", c.languages.at(1).name);
    EXPECT_EQ("German and English", c.languages.at(4).name);
    EXPECT_EQ("deu+eng", c.languages.at(4).languages);
    EXPECT_EQ("chi_sim", c.languages.at(7).languages);
    EXPECT_EQ(4, c.pageSegmentation);
    EXPECT_EQ(ocr_bridge::Layout::Lines, c.layout);
    EXPECT_EQ(5, c.tablePageSegmentation);
    EXPECT_FALSE(c.orientation);
    EXPECT_FALSE(c.deskew);
    EXPECT_EQ(2500u, c.deadlinePerMegapixelMs);
    EXPECT_EQ(4u, c.deadlineMinimumMs);
    EXPECT_EQ(30u, c.deadlinePerPage);
    EXPECT_EQ(2u, c.jobs);
    EXPECT_EQ("/opt/tess data", c.tessdata);
}

TEST(ReferenceEngineConfig, DefaultsAndLanguageLookup)
{
    EngineConfig c;
    std::string error;
    ASSERT_TRUE(ParseEngineConfig("recogniser=/usr/bin/ocr-bridge\ndefault-language=deu\nlanguage 2=English,eng", c,
                                  error))
        << error;
    EXPECT_EQ(3, c.pageSegmentation);
    EXPECT_EQ(ocr_bridge::Layout::Best, c.layout);
    EXPECT_EQ(6, c.tablePageSegmentation);
    EXPECT_TRUE(c.orientation);
    EXPECT_TRUE(c.deskew);
    EXPECT_EQ(10000u, c.deadlinePerMegapixelMs);
    EXPECT_EQ(60000u, c.deadlineMinimumMs);
    EXPECT_EQ(0u, c.deadlinePerPage);
    EXPECT_EQ(0u, c.jobs);
    EXPECT_EQ("", c.tessdata);
    // code   found  languages: 0 and codes outside 1 to 7 are the plug-in's "no language", the
    // default; a code from 1 to 7 that the table lacks is no language at all
    const struct { int code; bool found; const char* languages; } cases[] = {
        { 2, true, "eng" }, { 0, true, "deu" }, { -1, true, "deu" }, { 8, true, "deu" },
        { 1, false, "sentinel" }, { 7, false, "sentinel" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        std::string languages = "sentinel";
        EXPECT_EQ(k.found, c.LanguagesFor(k.code, languages));
        EXPECT_EQ(k.languages, languages);
    }
}

TEST(ReferenceEngineConfig, RefusesAndLeavesTheRecordAsItWas)
{
    const std::string base = "recogniser = ocr-bridge\ndefault-language = eng\n";
    // file text                                                 what the reason mentions
    const struct { std::string text; const char* reason; } cases[] = {
        { "", "no recogniser" },
        { "default-language = eng\n", "no recogniser" },
        { "recogniser = ocr-bridge\n", "no default-language" },
        { "recogniser =\ndefault-language = eng\n", "line 1: empty recogniser" },
        { base + "colour = red\n", "line 3: unknown key colour" },
        { base + "jobs\n", "line 3: no '='" },
        { base + "recogniser = other\n", "line 3: recogniser given twice" },
        { "recogniser = a\ndefault-language = ../eng\n", "line 2: not a Tesseract language list" },
        { base + "language 1 = English\n", "name, languages" },
        { base + "language 1 = , eng\n", "name, languages" },
        { base + "language 1 = English, e/ng\n", "name, languages" },
        { base + "language x = English, eng\n", "not a language code from 1 to 7 (the codes the plug-in passes): x" },
        { base + "language -1 = English, eng\n", "not a language code" },
        { base + "language 0 = English, eng\n", "not a language code from 1 to 7" },
        { base + "language 8 = Russian, rus\n", "not a language code from 1 to 7" },
        { base + "language 1 = English, eng\nlanguage 1 = Englisch, eng\n", "line 4: language 1 given twice" },
        { base + "page-segmentation = 2\n", "page-segmentation" },
        { base + "page-segmentation = 0\n", "page-segmentation" },
        { base + "page-segmentation = 14\n", "page-segmentation" },
        { base + "deadline-per-page = -1\n", "deadline-per-page" },
        { base + "deadline-per-page = 1e3\n", "deadline-per-page" },
        { base + "table-page-segmentation = 3\n", "table-page-segmentation" },
        { base + "layout = 4\n", "line 3: layout is best, auto, columns or lines" },
        { base + "layout = Best\n", "layout is best" },
        { base + "layout =\n", "layout is best" },
        { base + "layout = best\nlayout = auto\n", "line 4: layout given twice" },
        { base + "table-page-segmentation = 7\n", "table-page-segmentation" },
        { base + "orientation = yes\n", "orientation is on or off" },
        { base + "deskew = 1\n", "deskew is on or off" },
        { base + "deadline-per-megapixel = 1.2345\n", "deadline-per-megapixel" },
        { base + "deadline-per-megapixel = .5\n", "deadline-per-megapixel" },
        { base + "deadline-per-megapixel = 5.\n", "deadline-per-megapixel" },
        { base + "deadline-minimum = 86400.001\n", "deadline-minimum" },
        { base + "deadline-minimum = -1\n", "deadline-minimum" },
        { base + "jobs = 2000\n", "jobs" },
        { base + std::string("jobs = 1\0\n", 10), "NUL" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        EngineConfig c;
        c.recogniser = "sentinel";
        std::string error;
        EXPECT_FALSE(ParseEngineConfig(k.text, c, error));
        EXPECT_NE(std::string::npos, error.find(k.reason)) << error;
        EXPECT_EQ("sentinel", c.recogniser);
    }
}

TEST(ReferenceEngineConfig, TheInstalledFileIsValidAndMovesWithItsFolder)
{
    // The build copies the file that the installation script installs into bin\reference.
    std::string text = testing_support::ReadTextFile(testing_support::BinDir() + "\\reference\\" + kConfigFileName);
    ASSERT_FALSE(text.empty());
    EngineConfig c;
    std::string error;
    ASSERT_TRUE(ParseEngineConfig(text, c, error)) << error;
    // A path relative to the engine folder: the installation can move as a whole.
    EXPECT_EQ("ocr-bridge", c.recogniser);
    EXPECT_EQ("eng", c.defaultLanguage);
    // The plug-in passes the codes 1 to 7 only.
    for (const auto& l : c.languages) {
        EXPECT_GE(l.first, 1);
        EXPECT_LE(l.first, 7);
    }
    std::string languages;
    EXPECT_TRUE(c.LanguagesFor(4, languages));
    EXPECT_EQ("deu+eng", languages);
    EXPECT_EQ(3, c.pageSegmentation);
    EXPECT_EQ(ocr_bridge::Layout::Best, c.layout);
    EXPECT_TRUE(c.orientation);
}

TEST(ReferenceEngineConfig, TheLayoutKeyAndItsOverrideBecomeTheRecognisersArguments)
{
    // key's text       page-seg.  override (the environment's)  ok     recogniser's arguments, or the reason
    const struct { const char* key; int psm; const char* override; bool ok; std::vector<std::string> args; } cases[] = {
        { nullptr, 3, "", true, { "--psm", "3", "--layout", "best" } },
        { "auto", 3, "", true, { "--psm", "3", "--layout", "auto" } },
        { "columns", 3, "", true, { "--psm", "3", "--layout", "columns" } },
        { "lines", 11, "", true, { "--psm", "11", "--layout", "lines" } },
        { "best", 11, "", true, { "--psm", "11", "--layout", "best" } },
        { "auto", 3, "best", true, { "--psm", "3", "--layout", "best" } },
        { "best", 3, "auto", true, { "--psm", "3", "--layout", "auto" } },
        { "best", 4, "lines", true, { "--psm", "4", "--layout", "lines" } },
        { nullptr, 3, "columns", true, { "--psm", "3", "--layout", "columns" } },
        { "best", 3, "LINES", false, { "DUDERIZ_ENGINE_LAYOUT is best, auto, columns or lines, not \"LINES\"" } },
        { "best", 3, "6", false, { "not \"6\"" } },
        { "best", 3, " best", false, { "not \" best\"" } },
        { "best", 3, "best\x01\xC3\xA9", false, { "not \"best???\"" } },
        { "best", 3, "(too long)", false, { "not \"(too long)\"" } },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.key ? k.key : "(no key)") + " / " + k.override);
        std::string text = "recogniser = ocr-bridge\ndefault-language = eng\npage-segmentation = " + std::to_string(k.psm) + "\n";
        if (k.key) text += std::string("layout = ") + k.key + "\n";
        EngineConfig c;
        std::string error;
        ASSERT_TRUE(ParseEngineConfig(text, c, error)) << error;
        // No refused case has the key columns: the sentinel shows a refusal that wrote the layout.
        ocr_bridge::Layout layout = ocr_bridge::Layout::Columns;
        EXPECT_EQ(k.ok, LayoutFor(c, k.override, layout, error));
        if (!k.ok) {
            EXPECT_NE(std::string::npos, error.find(k.args[0])) << error;
            EXPECT_EQ(ocr_bridge::Layout::Columns, layout);
            continue;
        }
        EXPECT_EQ(k.args, LayoutArguments(c, layout));
        // The recogniser reads its arguments back to the same layout.
        ocr_bridge::Layout back;
        EXPECT_TRUE(ocr_bridge::ParseLayout(k.args[3], back));
        EXPECT_EQ(layout, back);
    }
}
