// The pure helpers of the key operations: typed frequencies, the wire field,
// numeric text and the passband values.
#include <gtest/gtest.h>

#include "ts940ctl/core/program.h"
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {
namespace {

struct FrequencyCase {
  const char* typed;
  FrequencyCheck result;
  const char* text;  // cut text when accepted
  const char* wire;  // FrequencyToWire of it
};

TEST(OpsFrequencyText, CheckCutAndWireForm) {
  const FrequencyCase cases[] = {
      {"14.2", FrequencyCheck::kAccepted, "14.2", "00014200000"},
      {"7", FrequencyCheck::kAccepted, "7", "00007000000"},
      {".15", FrequencyCheck::kAccepted, "0.15", "00000150000"},
      {"0.15", FrequencyCheck::kAccepted, "0.15", "00000150000"},
      {"29.99999", FrequencyCheck::kAccepted, "29.99999", "00029999990"},
      {"14.123456", FrequencyCheck::kAccepted, "14.12345", "00014123450"},
      {"14.123459999", FrequencyCheck::kAccepted, "14.12345", "00014123450"},
      {"14.000", FrequencyCheck::kAccepted, "14", "00014000000"},
      {"014.20", FrequencyCheck::kAccepted, "14.2", "00014200000"},
      {"3.5", FrequencyCheck::kAccepted, "3.5", "00003500000"},
      {"29.", FrequencyCheck::kAccepted, "29", "00029000000"},
      {"1.1", FrequencyCheck::kAccepted, "1.1", "00001100000"},
      {"0.1", FrequencyCheck::kOutOfRange, "", ""},
      {"0.149999", FrequencyCheck::kOutOfRange, "", ""},
      {"30", FrequencyCheck::kOutOfRange, "", ""},
      {"29.999991", FrequencyCheck::kOutOfRange, "", ""},
      {"100", FrequencyCheck::kOutOfRange, "", ""},
      {".", FrequencyCheck::kOutOfRange, "", ""},
      {"0", FrequencyCheck::kOutOfRange, "", ""},
      {"1.2.3", FrequencyCheck::kBadCharacter, "", ""},
      {"-5", FrequencyCheck::kBadCharacter, "", ""},
      {"14/2", FrequencyCheck::kBadCharacter, "", ""},
      {"14,2", FrequencyCheck::kBadCharacter, "", ""},
      {" 14", FrequencyCheck::kBadCharacter, "", ""},
      {"14e1", FrequencyCheck::kBadCharacter, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CheckedFrequency got = CheckFrequencyText(c.typed);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.text, c.text);
    if (c.result == FrequencyCheck::kAccepted) {
      EXPECT_EQ(FrequencyToWire(got.text), c.wire);
    }
  }
}

TEST(OpsFrequencyText, WireFormOfTextsWithoutLeadingZero) {
  EXPECT_EQ(FrequencyToWire(".15"), "00000150000");
  EXPECT_EQ(FrequencyToWire("21"), "00021000000");
  EXPECT_EQ(FrequencyToWire("7.05"), "00007050000");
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

TEST(OpsText, StatusFieldToWireAndKeyEcho) {
  EXPECT_EQ(ops::FieldToWire("1425000"), "00014250000");
  EXPECT_EQ(ops::FieldToWire("0705000"), "00007050000");
  EXPECT_EQ(ops::FieldToWire(""), "00000000000");
  EXPECT_EQ(ops::EchoText("a"), "a");
  EXPECT_EQ(ops::EchoText(common::FunctionKey(1)), " ");
  EXPECT_EQ(ops::EchoText("\x1b"), " ");
  EXPECT_EQ(ops::EchoText(""), " ");
}

}  // namespace
}  // namespace ts940ctl
