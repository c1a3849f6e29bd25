// Frequency, mode and number conversions.
#include <gtest/gtest.h>

#include <string>

#include "vantrel/core/program.h"

namespace vantrel {
namespace {

TEST(Conversions, FormatFrequencyFromEachSource) {
  EXPECT_EQ(FormatFrequency("FA00014195000;", 6), "14.195.00");
  EXPECT_EQ(FormatFrequency("FB00007050000;", 6), " 7.050.00");
  EXPECT_EQ(FormatFrequency("MR000500001830000300000;", 10), " 1.830.00");
  EXPECT_EQ(FormatFrequency("00029999990", 4), "29.999.99");
  EXPECT_EQ(FormatFrequency("1419500", 1), "14.195.00");
  EXPECT_EQ(FormatFrequency("FA0", 6), "  .   .  ") << "a short text does not read past its end";
}

TEST(Conversions, FrequencyDigitsIsTheInverse) {
  EXPECT_EQ(FrequencyDigits("14.195.00"), "00014195000");
  EXPECT_EQ(FrequencyDigits(" 7.050.00"), "00007050000");
  EXPECT_EQ(FrequencyDigits(" 0.000.00"), "00000000000");
  for (const char* d : {"14.195.00", " 7.050.01", "29.999.99"}) EXPECT_EQ(FormatFrequency(FrequencyDigits(d), 4), d);
}

TEST(Conversions, ModeNamesAndDigits) {
  const char* names[] = {"   ", "LSB", "USB", "CW ", "FM ", "AM ", "FSK"};
  for (int d = 0; d <= 6; ++d) {
    const std::string digit(1, static_cast<char>('0' + d));
    EXPECT_EQ(ModeName(digit), names[d]);
    EXPECT_EQ(ModeDigitFromName(names[d]), digit);
  }
  EXPECT_EQ(ModeName("7"), "   ");
  EXPECT_EQ(ModeName("x"), "   ");
  EXPECT_EQ(ModeDigitFromName("SBU"), "0") << "only whole names count";
  EXPECT_EQ(ModeDigitFromName("XYZ"), "0");
}

TEST(Conversions, ApplyOffsetAddsTheSignedHertz) {
  auto record = [](const std::string& offset) { return std::string(18, ' ') + offset + "10" + std::string(13, ' '); };
  EXPECT_EQ(ApplyOffset("14.195.00", record("+0120")), "14.195.12");
  EXPECT_EQ(ApplyOffset("14.195.00", record("-1270")), "14.193.73");
  EXPECT_EQ(ApplyOffset(" 9.999.95", record("+0050")), "10.000.00");
  EXPECT_EQ(ApplyOffset(" 0.000.00", record("-0100")), " 0.000.00") << "never below zero";
  EXPECT_EQ(ApplyOffset("1e.999.99", record("+0120")), " 0.000.12") << "digits only, no exponent";
}

TEST(Conversions, TextToNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"14.250.00", 14.25}, {"  -1.27", -1.27}, {"+0120", 120}, {"", 0}, {"abc", 0},
               {".5", 0.5},          {"-", 0},           {" 7x", 7},      {"95", 95}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
}

TEST(Conversions, NumberToText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, " 0"}, {5, " 5"}, {-1, "-1"}, {0.5, " .5"}, {-0.05, "-.05"}, {1.27, " 1.27"},
               {100, " 100"}, {14.25, " 14.25"}, {510, " 510"}};
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace vantrel
