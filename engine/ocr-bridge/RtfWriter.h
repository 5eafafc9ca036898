// Recognised pages as an RTF document: one paragraph per text line, a page break between pages.
#pragma once
#include <string>
#include <vector>

namespace ocr_bridge {

// The cp1252 byte for a code point, or 0 when the code page has none (or it is a control code).
unsigned char Cp1252Byte(unsigned codePoint);

// UTF-8 text as RTF text: ASCII as it is (with \, { and } escaped, TAB as \tab), every other
// character as \uN followed by its cp1252 byte as \'hh, or \'3f ('?') when cp1252 lacks it. The
// fallback is written as a hex escape: a literal '?' after \uN makes some readers drop the rest of
// the word. Invalid UTF-8 becomes U+FFFD; line breaks and other control codes are dropped.
std::string RtfText(const std::string& utf8);

// The whole document; each page's text is UTF-8 with '\n' line ends.
std::string RtfDocument(const std::vector<std::string>& pages);

} // namespace ocr_bridge
