/*
 * Splits comma-separated settings text into fields and joins such fields again. Both split
 * functions work on their own copy, because NextField writes NULs over commas and moves the
 * caller's position on, so fields must be taken in order. A missing field leaves its default in
 * the result.
 */
#include "SettingsText.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ParseDecimal(const char* text, int& value)
{
    while (*text == ' ') ++text;
    const char* digits = text + (*text == '-' || *text == '+');
    if (*digits < '0' || *digits > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    long long n = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

char* NextField(char*& pos)
{
    while (*pos == ',') ++pos;
    if (!*pos) return nullptr;
    char* field = pos;
    while (*pos && *pos != ',') ++pos;
    // Without a comma pos stays on the final NUL, so the next call returns null instead of reading
    // past the text.
    if (*pos) *pos++ = '\0';
    return field;
}

LanguageFields SplitLanguageSetting(const char* text)
{
    LanguageFields f;
    Text buffer(text ? text : "");
    char* pos = buffer.data();
    if (!pos) return f;
    char* number = NextField(pos);
    char* name = NextField(pos);
    char* code = NextField(pos);
    f.hasNumber = number && ParseDecimal(number, f.number);
    if (!f.hasNumber) f.number = 0;
    f.hasName = name != nullptr;
    if (name) f.name = name;
    f.hasCode = code && ParseDecimal(code, f.code);
    if (!f.hasCode) f.code = 0;
    return f;
}

Text FormatLanguageSetting(int number, const char* name, int code, size_t maxLength)
{
    Text head = DecimalText(number);
    head += ',';
    Text tail;
    tail += ',';
    tail += DecimalText(code);
    const size_t fixed = head.size() + tail.size();
    // With maxLength 10, number 12 and code 7, "12," and ",7" take 5 characters, which leaves 5
    // for the name.
    const size_t room = maxLength > fixed ? maxLength - fixed : 0;
    Text text = head;
    if (name) text.Append(name, std::strlen(name) < room ? std::strlen(name) : room);
    text += tail;
    return text;
}

namespace {

// Digits only: a sign is some other character, so it ends the number before it starts.
int LeadingDigits(const char* text)
{
    while (*text == ' ') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Testing after each digit stops a long run of digits before value can overflow long long.
        if (value > INT_MAX) return 0;
    }
    return static_cast<int>(value);
}

} // namespace

LanguageListEntry SplitLanguageListValue(const char* text)
{
    LanguageListEntry entry;
    Text buffer(text ? text : "");
    char* pos = buffer.data();
    if (!pos) return entry;
    const char* name = NextField(pos);
    const char* code = name ? NextField(pos) : nullptr;
    if (name) entry.name = name;
    if (code) entry.code = LeadingDigits(code);
    return entry;
}
