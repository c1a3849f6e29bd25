// The pure helpers of the key operations: typed frequencies, memory channel
// digits, numeric text and the passband values.
#include <gtest/gtest.h>

#include "common/keyboard.h"
#include "kenwood/frequency_text.h"
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {
namespace {

using ops::CheckedFrequency;
using ops::CheckFrequencyText;
using ops::FrequencyCheck;

struct FrequencyCase {
  const char* typed;
  FrequencyCheck result;
  std::int64_t hz;   // the cut value when accepted
  const char* wire;  // its 11 digits on the line
};

TEST(OpsFrequencyText, CheckCutAndWireForm) {
  const FrequencyCase cases[] = {
      {"14.2", FrequencyCheck::kAccepted, 14200000, "00014200000"},
      {"7", FrequencyCheck::kAccepted, 7000000, "00007000000"},
      {".15", FrequencyCheck::kAccepted, 150000, "00000150000"},
      {"0.15", FrequencyCheck::kAccepted, 150000, "00000150000"},
      {"29.99999", FrequencyCheck::kAccepted, 29999990, "00029999990"},
      {"14.123456", FrequencyCheck::kAccepted, 14123450, "00014123450"},
      {"14.123459999", FrequencyCheck::kAccepted, 14123450, "00014123450"},
      {"14.000", FrequencyCheck::kAccepted, 14000000, "00014000000"},
      {"014.20", FrequencyCheck::kAccepted, 14200000, "00014200000"},
      {"3.5", FrequencyCheck::kAccepted, 3500000, "00003500000"},
      {"29.", FrequencyCheck::kAccepted, 29000000, "00029000000"},
      {"1.1", FrequencyCheck::kAccepted, 1100000, "00001100000"},
      {"0.1", FrequencyCheck::kOutOfRange, 0, ""},
      {"0.149999", FrequencyCheck::kOutOfRange, 0, ""},
      {"30", FrequencyCheck::kOutOfRange, 0, ""},
      {"29.999991", FrequencyCheck::kOutOfRange, 0, ""},
      {"100", FrequencyCheck::kOutOfRange, 0, ""},
      {".", FrequencyCheck::kOutOfRange, 0, ""},
      {"0", FrequencyCheck::kOutOfRange, 0, ""},
      {"1.2.3", FrequencyCheck::kBadCharacter, 0, ""},
      {"-5", FrequencyCheck::kBadCharacter, 0, ""},
      {"14/2", FrequencyCheck::kBadCharacter, 0, ""},
      {"14,2", FrequencyCheck::kBadCharacter, 0, ""},
      {" 14", FrequencyCheck::kBadCharacter, 0, ""},
      {"14e1", FrequencyCheck::kBadCharacter, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CheckedFrequency got = CheckFrequencyText(c.typed);
    EXPECT_EQ(got.result, c.result);
    if (c.result == FrequencyCheck::kAccepted) {
      EXPECT_EQ(got.hz, c.hz);
      EXPECT_EQ(kenwood::WireFrequency(got.hz), c.wire);
    }
  }
}

TEST(OpsFrequencyText, WireFormOfTextsWithoutLeadingZero) {
  EXPECT_EQ(kenwood::WireFrequency(CheckFrequencyText(".15").hz), "00000150000");
  EXPECT_EQ(kenwood::WireFrequency(CheckFrequencyText("21").hz), "00021000000");
  EXPECT_EQ(kenwood::WireFrequency(CheckFrequencyText("7.05").hz), "00007050000");
}

TEST(OpsText, NumericValueReadsLikeTheOperatorTexts) {
  const std::pair<const char*, double> cases[] = {
      {" 14.250.00", 14.25}, {"   150.00", 150}, {"+0.000", 0},  {"-0.050", -0.05},
      {" 0.120", 0.12},      {"5%", 5},          {"abc", 0},     {"", 0},
      {"1.5", 1.5},          {"  -", 0},         {"0050", 50},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_DOUBLE_EQ(ops::NumericValue(text), value);
  }
}

TEST(OpsText, PassbandValuesAndBars) {
  const std::tuple<int, const char*, int> cases[] = {
      {1, "30", 0}, {50, "15", 4}, {96, "01", 8}, {97, "00", 8}, {100, "00", 8}, {11, "27", 0}, {12, "27", 1},
  };
  for (const auto& [percentage, value, bar] : cases) {
    SCOPED_TRACE(percentage);
    EXPECT_EQ(ops::PassbandValue(percentage), value);
    EXPECT_EQ(ops::ShadeBar(percentage), std::string(bar, ops::kShade));
  }
}

TEST(OpsText, MemoryChannelDigitsAndKeyEcho) {
  EXPECT_EQ(ops::ChannelDigits(2, 3), "203");
  EXPECT_EQ(ops::ChannelDigits(1, std::nullopt), "10");  // before the first report
  EXPECT_EQ(ops::ChannelDigits(std::nullopt, 9), "09");
  EXPECT_EQ(ops::EchoText("a"), "a");
  EXPECT_EQ(ops::EchoText(common::FunctionKey(1)), " ");
  EXPECT_EQ(ops::EchoText("\x1b"), " ");
  EXPECT_EQ(ops::EchoText(""), " ");
}

}  // namespace
}  // namespace ts940ctl
