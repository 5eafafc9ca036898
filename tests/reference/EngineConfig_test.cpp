// The reference engine's configuration file as the adaptor reads it.
#include "EngineConfig.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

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
                                  "language 12 = Simplified Chinese, chi_sim\r\n"
                                  "\r\n"
                                  "page-segmentation = 4\r\n"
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
    EXPECT_EQ("chi_sim", c.languages.at(12).languages);
    EXPECT_EQ(4, c.pageSegmentation);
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
    EXPECT_EQ(120u, c.deadlinePerPage);
    EXPECT_EQ(0u, c.jobs);
    EXPECT_EQ("", c.tessdata);
    // code   languages
    const struct { int code; const char* languages; } cases[] = {
        { 2, "eng" }, { 0, "deu" }, { 1, "deu" }, { 7, "deu" }, { -1, "deu" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(k.languages, c.LanguagesFor(k.code));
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
        { base + "language x = English, eng\n", "not a language code: x" },
        { base + "language -1 = English, eng\n", "not a language code" },
        { base + "language 1 = English, eng\nlanguage 1 = Englisch, eng\n", "line 4: language 1 given twice" },
        { base + "page-segmentation = 2\n", "page-segmentation" },
        { base + "page-segmentation = 0\n", "page-segmentation" },
        { base + "page-segmentation = 14\n", "page-segmentation" },
        { base + "deadline-per-page = 0\n", "deadline-per-page" },
        { base + "deadline-per-page = 1e3\n", "deadline-per-page" },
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
    EXPECT_EQ("deu+eng", c.LanguagesFor(4));
}
