// The stored settings: every value below the plug-in key's "Private" subkey, its name, type and the
// default taken when it is missing or unusable, in the order the settings are saved.
#pragma once

const char kPrivateKeyName[] = "Private";

enum class SettingType
{
    DWord,
    String,
};

struct SettingValue
{
    const char* name;
    SettingType type;
    unsigned long defaultNumber; // DWord values
    const char* defaultText;     // String values
};

// "Primary Language" holds "number,name,code"; its default parts.
const int kDefaultLanguageNo = 1;
const char kDefaultLanguageName[] = "Simplified Chinese";
const int kDefaultLanguageCode = 0;
// "Page Single File": one file for all pages, or one file every "PagesToFile" pages.
const int kPageModeOneFile = 0;
const int kPageModeEveryN = 1;
// The dialog saves page counts from 1 to 99 only.
const int kMinPagesToFile = 1;
const int kMaxPagesToFile = 99;

namespace settings_schema {

const SettingValue kFormat = { "Format", SettingType::DWord, 0, nullptr };
const SettingValue kSendTo = { "Send to", SettingType::String, 0, "" };
const SettingValue kPrimaryLanguage = { "Primary Language", SettingType::String, 0, "1,Simplified Chinese,0" };
// The program chosen for format i is stored under the name "i".
const SettingValue kProgram[] = {
    { "0", SettingType::String, 0, "" },
    { "1", SettingType::String, 0, "" },
    { "2", SettingType::String, 0, "" },
    { "3", SettingType::String, 0, "" },
};
const SettingValue kPageSingleFile = { "Page Single File", SettingType::DWord, 0, nullptr };
const SettingValue kPagesToFile = { "PagesToFile", SettingType::DWord, 1, nullptr };
const SettingValue kPdfA = { "PDFA", SettingType::DWord, 1, nullptr };

// Save order.
const SettingValue* const kAll[] = {
    &kFormat, &kSendTo, &kPrimaryLanguage, &kProgram[0], &kProgram[1], &kProgram[2], &kProgram[3],
    &kPageSingleFile, &kPagesToFile, &kPdfA,
};

} // namespace settings_schema
