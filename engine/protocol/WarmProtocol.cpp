#include "WarmProtocol.h"
#include "Arguments.h"

namespace ocr_bridge {

namespace {

const char kHello[] = "ocr-bridge warm 1 ";
const size_t kMaxLine = 128;

// The line at pos without its '\n'; Partial while there is no '\n' within kMaxLine bytes.
WarmParse Line(const std::string& buffer, size_t pos, std::string& line, size_t& next)
{
    size_t end = buffer.find('\n', pos);
    if (end == std::string::npos) return buffer.size() - pos > kMaxLine ? WarmParse::Bad : WarmParse::Partial;
    if (end - pos > kMaxLine) return WarmParse::Bad;
    line = buffer.substr(pos, end - pos);
    next = end + 1;
    return WarmParse::Complete;
}

// "WORD NUMBER" with the number within max.
bool Numbered(const std::string& line, const std::string& word, unsigned long max, unsigned long& n)
{
    return line.compare(0, word.size(), word) == 0 && ParseUnsigned(line.substr(word.size()), max, n);
}

} // namespace

bool IsWarmToken(const std::string& token)
{
    if (token.size() != kWarmTokenDigits) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string WarmHello(const std::string& token, unsigned long pid)
{
    return kHello + token + " " + std::to_string(pid) + "\n";
}

std::string WarmRequest(const std::vector<std::string>& args)
{
    std::string m = "run " + std::to_string(args.size()) + "\n";
    for (const std::string& a : args) m += std::to_string(a.size()) + "\n" + a + "\n";
    return m;
}

std::string WarmReply(int status) { return "done " + std::to_string(status) + "\n"; }

WarmParse TakeWarmHello(std::string& buffer, std::string& token, unsigned long& pid)
{
    std::string line;
    size_t next = 0;
    WarmParse r = Line(buffer, 0, line, next);
    if (r != WarmParse::Complete) return r;
    const size_t prefix = sizeof kHello - 1;
    if (line.compare(0, prefix, kHello) != 0 || line.size() < prefix + kWarmTokenDigits + 2 ||
        line[prefix + kWarmTokenDigits] != ' ')
        return WarmParse::Bad;
    std::string t = line.substr(prefix, kWarmTokenDigits);
    unsigned long p = 0;
    if (!IsWarmToken(t) || !ParseUnsigned(line.substr(prefix + kWarmTokenDigits + 1), 0xFFFFFFFFul, p))
        return WarmParse::Bad;
    token = t;
    pid = p;
    buffer.erase(0, next);
    return WarmParse::Complete;
}

WarmParse TakeWarmRequest(std::string& buffer, std::vector<std::string>& args)
{
    std::string line;
    size_t pos = 0;
    WarmParse r = Line(buffer, pos, line, pos);
    if (r != WarmParse::Complete) return r;
    unsigned long count = 0;
    if (!Numbered(line, "run ", kMaxWarmArguments, count)) return WarmParse::Bad;
    std::vector<std::string> taken;
    for (unsigned long i = 0; i < count; ++i) {
        r = Line(buffer, pos, line, pos);
        if (r != WarmParse::Complete) return r;
        unsigned long length = 0;
        if (!ParseUnsigned(line, kMaxWarmArgumentBytes, length)) return WarmParse::Bad;
        if (buffer.size() - pos < length + 1) return WarmParse::Partial;
        if (buffer[pos + length] != '\n') return WarmParse::Bad;
        taken.push_back(buffer.substr(pos, length));
        pos += length + 1;
    }
    args.swap(taken);
    buffer.erase(0, pos);
    return WarmParse::Complete;
}

WarmParse TakeWarmReply(std::string& buffer, int& status)
{
    std::string line;
    size_t next = 0;
    WarmParse r = Line(buffer, 0, line, next);
    if (r != WarmParse::Complete) return r;
    unsigned long s = 0;
    if (!Numbered(line, "done ", 255, s)) return WarmParse::Bad;
    status = static_cast<int>(s);
    buffer.erase(0, next);
    return WarmParse::Complete;
}

} // namespace ocr_bridge
