// The stored language text "number,name,code": its split and its form.
#pragma once
#include "Buffers.h"

// A decimal number at the start of text (leading blanks skipped, an optional sign, digits up to the
// first other character); false when there are no digits or the number does not fit an int.
bool ParseDecimal(const char* text, int& value);

// The next field of text at pos: runs of commas count as one separator, leading commas are skipped.
// Null when no field is left; the field is NUL-terminated in place.
char* NextField(char*& pos);

struct LanguageFields
{
    bool hasNumber = false; // a first field that is a number
    int number = 0;
    bool hasName = false;   // a second field
    Text name;
    bool hasCode = false;   // a third field that is a number
    int code = 0;
};

// Splits the stored text; a field that is missing or not a number is flagged, never guessed.
LanguageFields SplitLanguageSetting(const char* text);

// The stored form of the three fields, at most maxLength characters: the name is cut as far as
// needed, the number and the code never (they need at most 24 characters with their commas).
Text FormatLanguageSetting(int number, const char* name, int code, size_t maxLength);

// One value of the engine's language list, "name,code", as the configuration dialog lists it.
struct LanguageListEntry
{
    Text name; // empty: the value lists nothing
    int code = 0;
};

// Splits text into fields as SplitLanguageSetting does: the first is the name, the second the
// engine code, read as digits after leading blanks up to the first other character (0 when there
// are none or they do not fit an int). Further fields are ignored; no code field gives code 0.
LanguageListEntry SplitLanguageListValue(const char* text);
