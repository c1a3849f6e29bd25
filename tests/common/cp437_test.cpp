#include "common/cp437.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(Cp437Test, GlyphsOfEachRange) {
  struct Case {
    unsigned char ch;
    char32_t unicode;
  } cases[] = {
      {'A', U'A'},     {' ', U' '},     {0x00, U' '},     {0x7F, U'\u2302'},
      // box drawing 0xB3-0xDA
      {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'},
      {0xC4, U'\u2500'}, {0xC5, U'\u253C'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
      {0xD9, U'\u2518'}, {0xDA, U'\u250C'},
      // blocks 0xDB-0xDF, shades
      {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDD, U'\u258C'}, {0xDE, U'\u2590'},
      {0xDF, U'\u2580'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'},
      // letters and symbols
      {0x82, U'\u00E9'}, {0xE1, U'\u00DF'}, {0xF1, U'\u00B1'}, {0xF8, U'\u00B0'},
      {0x01, U'\u263A'}, {0x10, U'\u25BA'}, {0x1E, U'\u25B2'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(c.ch)), static_cast<std::uint32_t>(c.unicode))
        << "byte 0x" << std::hex << int(c.ch);
  }
}

TEST(Cp437Test, Utf8BothWays) {
  const std::string cp437 = "\xC9\xCD\xBB \xF1" "5 \xDB\xB1";
  const std::string utf8 = "\u2554\u2550\u2557 \u00B15 \u2588\u2592";
  EXPECT_EQ(Cp437ToUtf8(cp437), utf8);
  EXPECT_EQ(Utf8ToCp437(utf8), cp437);
  // Every high byte survives the round trip.
  std::string high;
  for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(high)), high);
  EXPECT_EQ(Utf8ToCp437("\u20AC x"), "? x");  // no glyph for the euro sign
}

}  // namespace
}  // namespace common
