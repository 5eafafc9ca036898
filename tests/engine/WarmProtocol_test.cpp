// The warm recogniser's messages, as both sides read them.
#include "WarmProtocol.h"
#include <gtest/gtest.h>

using namespace ocr_bridge;

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

} // namespace

TEST(WarmProtocol, ARequestReadsBackWhateverItsArgumentsHold)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        { "--check", "eng" },
        { "--psm", "4", "--", "deu+eng", "pdf", "/out/a b.pdf", "/in/line\nbreak.png", "" },
        { std::string(kMaxWarmArgumentBytes, 'x') },
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        const std::string whole = WarmRequest(args) + "run 0\n";
        // Every cut short of the whole message asks for more.
        for (size_t cut = 0; cut < std::min<size_t>(whole.size() - 6, 200); ++cut) {
            std::string part = whole.substr(0, cut);
            std::vector<std::string> got = { "sentinel" };
            ASSERT_EQ(WarmParse::Partial, TakeWarmRequest(part, got)) << cut;
            EXPECT_EQ(std::vector<std::string>{ "sentinel" }, got);
        }
        std::string buffer = whole;
        std::vector<std::string> got;
        ASSERT_EQ(WarmParse::Complete, TakeWarmRequest(buffer, got));
        EXPECT_EQ(args, got);
        EXPECT_EQ("run 0\n", buffer) << "the next message stays";
    }
}

TEST(WarmProtocol, BytesThatAreNoMessageEndTheConnection)
{
    // bytes                                           
    const char* requests[] = {
        "go 1\n", "run x\n", "run -1\n", "run 100001\n", "run 1\n65537\n", "run 1\n3\nabcd", "run 1\n-3\nabc\n",
        "run 1\n3x\nabc\n",
    };
    for (const char* r : requests) {
        SCOPED_TRACE(r);
        std::string buffer = r;
        std::vector<std::string> args;
        EXPECT_EQ(WarmParse::Bad, TakeWarmRequest(buffer, args));
    }
    std::string endless(200, 'r');
    std::vector<std::string> args;
    EXPECT_EQ(WarmParse::Bad, TakeWarmRequest(endless, args)) << "a line without its end";
}

TEST(WarmProtocol, HelloAndReply)
{
    std::string buffer = WarmHello(kToken, 4242) + WarmReply(0) + WarmReply(7) + WarmReply(255);
    std::string token;
    unsigned long pid = 0;
    ASSERT_EQ(WarmParse::Complete, TakeWarmHello(buffer, token, pid));
    EXPECT_EQ(kToken, token);
    EXPECT_EQ(4242u, pid);
    for (int want : { 0, 7, 255 }) {
        int status = -1;
        ASSERT_EQ(WarmParse::Complete, TakeWarmReply(buffer, status));
        EXPECT_EQ(want, status);
    }
    EXPECT_EQ("", buffer);

    // hello line                                                        parse
    const struct { std::string line; WarmParse parse; } hellos[] = {
        { "ocr-bridge warm 1 " + kToken + " 1\n", WarmParse::Complete },
        { "ocr-bridge warm 1 " + kToken + " 1", WarmParse::Partial },
        { "ocr-bridge warm 2 " + kToken + " 1\n", WarmParse::Bad },
        { "ocr-bridge warm 1 " + kToken.substr(1) + " 1\n", WarmParse::Bad },
        { "ocr-bridge warm 1 " + kToken + "0 1\n", WarmParse::Bad },
        { "ocr-bridge warm 1 0123456789ABCDEF0123456789ABCDEF 1\n", WarmParse::Bad },
        { "ocr-bridge warm 1 " + kToken + " \n", WarmParse::Bad },
        { "ocr-bridge warm 1 " + kToken + " 12x\n", WarmParse::Bad },
    };
    for (const auto& h : hellos) {
        SCOPED_TRACE(h.line);
        std::string b = h.line;
        EXPECT_EQ(h.parse, TakeWarmHello(b, token, pid));
    }
    for (const char* bad : { "done\n", "done 256\n", "done -1\n", "ok 0\n" }) {
        std::string b = bad;
        int status = 0;
        EXPECT_EQ(WarmParse::Bad, TakeWarmReply(b, status)) << bad;
    }
}
