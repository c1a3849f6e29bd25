// The PC character set (code page 437) and its mapping to Unicode.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Appends the UTF-8 bytes of one Unicode code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// Unicode code point of a CP437 byte (0x00-0x1F as the PC's glyphs, 0x7F as ⌂).
char32_t Cp437ToUnicode(unsigned char ch);
// UTF-8 text of CP437 bytes.
std::string Cp437ToUtf8(std::string_view cp437);
// CP437 bytes of UTF-8 text; characters without a CP437 glyph become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace common
