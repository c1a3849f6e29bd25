#include "kenwood/frequency_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kenwood/digits.h"
#include "kenwood/mode.h"

namespace kenwood {
namespace {

struct Forms {
  std::int64_t hz;
  const char* wire;
  const char* field;
  const char* display;
  const char* readout;
};

TEST(FrequencyText, EveryFormOfOneFrequency) {
  const std::vector<Forms> table = {
      {14195000, "00014195000", "1419500", "14.195.00", " 14.195.00"},
      {7050000, "00007050000", "0705000", " 7.050.00", "  7.050.00"},
      {7123456, "00007123456", "0712345", " 7.123.45", "  7.123.45"},
      {29999990, "00029999990", "2999999", "29.999.99", " 29.999.99"},
      {1000000, "00001000000", "0100000", " 1.000.00", "  1.000.00"},
      {500000, "00000500000", "0050000", " 0.500.00", "   500.00"},
      {150000, "00000150000", "0015000", " 0.150.00", "   150.00"},
      {0, "00000000000", "0000000", " 0.000.00", "   000. 0"},
      {50, "00000000050", "0000005", " 0.000.05", "   000. 5"},
      {123456789012LL, "99999999999", "9999999", "99.999.99", " 99.999.99"},  // clamped
      {-1, "00000000000", "0000000", " 0.000.00", "   000. 0"},
  };
  for (const Forms& f : table) {
    SCOPED_TRACE(f.hz);
    EXPECT_EQ(WireFrequency(f.hz), f.wire);
    EXPECT_EQ(FrequencyField(f.hz), f.field);
    EXPECT_EQ(DisplayFrequency(f.hz), f.display);
    EXPECT_EQ(ReadoutFrequency(f.hz), f.readout);
    // Each parses back to the frequency as far as the form holds it.
    const std::int64_t wire = *ParseWireFrequency(f.wire);
    EXPECT_EQ(ParseFrequencyField(f.field), wire / 10 % 10000000 * 10);
    EXPECT_EQ(ParseDisplayFrequency(f.display), wire / 10 % 10000000 * 10);
  }
  EXPECT_EQ(FrequencyField(123456789), "2345678");  // from 100 MHz up, digits are cut off
  EXPECT_EQ(ParseDisplayFrequency("07.050.00"), 7050000);
}

TEST(FrequencyText, TextsThatAreNotFrequencies) {
  for (const char* bad : {"", "0001419500", "000141950000", "0001419500x", "-0014195000", " 0014195000", "+0014195000"})
    EXPECT_FALSE(ParseWireFrequency(bad)) << bad;
  for (const char* bad : {"", "141950", "14195000", "14195x0", " 419500"}) EXPECT_FALSE(ParseFrequencyField(bad)) << bad;
  for (const char* bad : {"", "14.195.0", "14,195.00", "14.195,00", "14.195.0 ", "1 .195.00", "14.1 5.00",
                          "xx.xxx.xx", "  .000.00", "14.195.00 "})
    EXPECT_FALSE(ParseDisplayFrequency(bad)) << bad;
}

TEST(FrequencyText, OffsetText) {
  const std::vector<std::pair<int, const char*>> table = {
      {0, "+0000"}, {120, "+0120"}, {-50, "-0050"}, {1270, "+1270"}, {-1270, "-1270"}, {9990, "+9990"},
      {12000, "+9999"}, {-12000, "-9999"}};
  for (auto [hz, text] : table) {
    EXPECT_EQ(OffsetText(hz), text);
    if (hz >= -kMaxOffsetHz && hz <= kMaxOffsetHz) {
      EXPECT_EQ(ParseOffsetText(text), hz);
    }
  }
  EXPECT_EQ(ParseOffsetText("-0000"), 0);
  for (const char* bad : {"", "0120", " 0120", "+012", "+01200", "+01x0", "++120", "0+120"})
    EXPECT_FALSE(ParseOffsetText(bad)) << bad;
}

TEST(Digits, FieldsOfFixedWidth) {
  EXPECT_EQ(FixedDigits(7, 2), "07");
  EXPECT_EQ(FixedDigits(95, 2), "95");
  EXPECT_EQ(FixedDigits(123, 2), "99");
  EXPECT_EQ(FixedDigits(-3, 4), "0000");
  EXPECT_EQ(DigitsValue("000123"), 123);
  EXPECT_EQ(DigitsValue("999999999999999999"), 999999999999999999LL);
  for (const char* bad : {"", "-1", "+1", " 1", "1 ", "1.0", "0x1", "1234567890123456789"})
    EXPECT_FALSE(DigitsValue(bad)) << bad;
  EXPECT_TRUE(AllDigits("0123456789"));
  EXPECT_FALSE(AllDigits(""));
}

TEST(Modes, DigitsAndNames) {
  struct Row {
    Mode mode;
    char digit;
    const char* name;
    const char* padded;
  };
  const std::vector<Row> table = {{Mode::kNone, '0', "", "   "}, {Mode::kLsb, '1', "LSB", "LSB"},
                                  {Mode::kUsb, '2', "USB", "USB"}, {Mode::kCw, '3', "CW", "CW "},
                                  {Mode::kFm, '4', "FM", "FM "},   {Mode::kAm, '5', "AM", "AM "},
                                  {Mode::kFsk, '6', "FSK", "FSK"}};
  for (const Row& r : table) {
    SCOPED_TRACE(r.digit);
    EXPECT_EQ(ModeDigit(r.mode), r.digit);
    EXPECT_EQ(ModeFromDigit(r.digit), r.mode);
    EXPECT_EQ(ModeName(r.mode), r.name);
    EXPECT_EQ(PaddedModeName(r.mode), r.padded);
    EXPECT_EQ(ModeFromPaddedName(r.padded), r.mode);
  }
  for (char c : {'7', '9', ' ', 'U', '\0'}) EXPECT_FALSE(ModeFromDigit(c)) << c;
  // Only whole entries of the table: no part of two names, no other case or width.
  for (const char* bad : {"SBU", "CW", "cw ", " CW", "B  ", "LSBU", "", "SKF"}) EXPECT_FALSE(ModeFromPaddedName(bad)) << bad;
  EXPECT_EQ(ModeDigit(static_cast<Mode>(8)), '0');
}

}  // namespace
}  // namespace kenwood
