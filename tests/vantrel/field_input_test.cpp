// ReadField on its own: keys typed into a field of each kind, the result or
// the invalid-entry path.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/keyboard.h"
#include "common/testing/virtual_platform.h"
#include "kenwood/digits.h"
#include "kenwood/frequency_text.h"
#include "vantrel/core/program.h"

namespace {

using common::testing::ProgramRunner;
using common::testing::VirtualPlatform;

using K = vantrel::FieldKind;

struct FieldCase {
  K kind;
  int width;
  std::string validKeys;
  std::string keys;      // "\r" Enter, "\b" Backspace
  std::string expected;  // the answer when valid
  bool invalid;
};

std::ostream& operator<<(std::ostream& os, const FieldCase& c) {
  std::string shown;
  for (char ch : c.keys) shown += ch == '\r' ? std::string("<CR>") : ch == '\b' ? std::string("<BS>") : std::string(1, ch);
  return os << "kind " << static_cast<int>(c.kind) << " keys \"" << shown << "\"";
}

// An entry as text: a letter, a channel or index (at least two digits),
// the 11 wire digits of a frequency, a signed step, a name.
std::string Shown(const vantrel::FieldEntry& e) {
  if (e.letter) return std::string(1, *e.letter);
  if (e.number) return *e.number < 100 ? kenwood::FixedDigits(*e.number, 2) : std::to_string(*e.number);
  if (e.hz) return kenwood::WireFrequency(*e.hz);
  if (e.kilohertz) {
    char text[16];
    std::snprintf(text, sizeof text, "%+g", *e.kilohertz);
    return text;
  }
  return e.name;
}

// Runs one ReadField at (20, 12) with the keys typed ahead; an invalid entry
// is acknowledged with the key "z".
struct FieldRun {
  VirtualPlatform vp;
  vantrel::Vantrel app{vp.platform, {}};
  std::optional<vantrel::FieldEntry> entry;  // none: refused
  std::string leftOver;  // keys still unread after the field ended

  void Read(const FieldCase& c, std::optional<int> memoryChannel = 95) {
    const vantrel::Field field{.row = 20, .column = 12, .width = c.width, .kind = c.kind,
                               .letters = c.validKeys, .currentChannel = memoryChannel};
    vp.keys.Type(c.keys);
    bool done = false;
    ProgramRunner run(vp, [&] {
      entry = app.ReadField(field);
      done = true;
      for (std::string k = app.keyboard().ReadKey(); !k.empty(); k = app.keyboard().ReadKey()) leftOver += k;
      return 0;
    });
    run.RunFor(10000);
    if (!done) {
      vp.keys.Type("z");
      run.RunFor(10000);
    }
    ASSERT_TRUE(run.Finished()) << "field still waiting";
  }
};

class ReadFieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ReadFieldTable, GivesTheConvertedTextOrRejectsIt) {
  const FieldCase& c = GetParam();
  FieldRun r;
  r.Read(c);
  if (c.invalid) {
    EXPECT_FALSE(r.entry);
    EXPECT_EQ(r.leftOver, "") << "the acknowledging key is taken";
  } else {
    ASSERT_TRUE(r.entry);
    EXPECT_EQ(Shown(*r.entry), c.expected);
  }
}

const std::string kSelect = "ABMSQ";

INSTANTIATE_TEST_SUITE_P(SingleLetter, ReadFieldTable, ::testing::Values(
    FieldCase{K::kLetter, 1, "LONCQ", "o", "O", false},
    FieldCase{K::kLetter, 1, "LONCQ", "x", "", true},
    FieldCase{K::kLetter, 1, "LONCQ", "7", "", true},
    FieldCase{K::kLetter, 1, "LONCQ", "\r", "", false}));

INSTANTIATE_TEST_SUITE_P(TwoDigits, ReadFieldTable, ::testing::Values(
    FieldCase{K::kTwoDigits, 2, "", "7\r", "07", false},
    FieldCase{K::kTwoDigits, 2, "", "42", "42", false},
    FieldCase{K::kTwoDigits, 2, "", "A\r", "", true}));

INSTANTIATE_TEST_SUITE_P(MenuChoice, ReadFieldTable, ::testing::Values(
    FieldCase{K::kMenuChoice, 2, kSelect, "a", "A", false},
    FieldCase{K::kMenuChoice, 2, kSelect, "7\r", "07", false},
    FieldCase{K::kMenuChoice, 2, kSelect, "73", "73", false},
    FieldCase{K::kMenuChoice, 2, kSelect, "X", "", true},
    FieldCase{K::kMenuChoice, 2, kSelect, "\r", "", false},
    // Blanks, Escape and extended keys do not count; a deleted keystroke does.
    FieldCase{K::kMenuChoice, 2, kSelect, std::string(" \x1b") + common::ExtendedKey(72) + "b", "B", false},
    FieldCase{K::kMenuChoice, 2, kSelect, "1\b23", "02", false}));

INSTANTIATE_TEST_SUITE_P(Frequency, ReadFieldTable, ::testing::Values(
    FieldCase{K::kFrequency, 9, "", "14.200.00", "00014200000", false},
    FieldCase{K::kFrequency, 9, "", "123.4\r", "", true},
    FieldCase{K::kFrequency, 9, "", "7.1234567", "00007123456", false},
    FieldCase{K::kFrequency, 9, "", ".5\r", "00000500000", false},
    FieldCase{K::kFrequency, 9, "", "30\r", "00003000000", false},
    FieldCase{K::kFrequency, 9, "", "14\r", "00001400000", false},
    // One digit first gets its leading "0" like every field: 7 is 0.7 MHz.
    FieldCase{K::kFrequency, 9, "", "7\r", "00000700000", false},
    FieldCase{K::kFrequency, 9, "", "7123\r", "00007123000", false},
    FieldCase{K::kFrequency, 9, "", "7.123.45\r", "00007123450", false},
    FieldCase{K::kFrequency, 9, "", "29.9999\r", "00029999900", false},
    FieldCase{K::kFrequency, 9, "", "0.02\r", "", true},
    FieldCase{K::kFrequency, 9, "", "30.0\r", "", true},
    // Only digits may reach the wire.
    FieldCase{K::kFrequency, 9, "", "3.00000-\r", "", true},
    FieldCase{K::kFrequency, 9, "", "1.42000x\r", "", true},
    // Nine keystrokes end the field, deleted ones included: the 9 stays unread.
    FieldCase{K::kFrequency, 9, "", "14.1950\b\b509", "00014195000", false}));

INSTANTIATE_TEST_SUITE_P(Increment, ReadFieldTable, ::testing::Values(
    FieldCase{K::kIncrement, 5, "RTCQ", "+.5\r", "+0.5", false},
    FieldCase{K::kIncrement, 5, "RTCQ", "0.5\r", "+0.5", false},
    FieldCase{K::kIncrement, 5, "RTCQ", "-1.27", "-1.27", false},
    FieldCase{K::kIncrement, 5, "RTCQ", "-1\r", "-1", false},
    FieldCase{K::kIncrement, 5, "RTCQ", "1.3\r", "", true},
    FieldCase{K::kIncrement, 5, "RTCQ", "-1.28", "", true},
    FieldCase{K::kIncrement, 5, "RTCQ", "r", "R", false},
    FieldCase{K::kIncrement, 5, "RTCQ", "E", "", true},
    FieldCase{K::kIncrement, 5, "RTCQ", "-\r", "", true}));

INSTANTIATE_TEST_SUITE_P(FileName, ReadFieldTable, ::testing::Values(
    FieldCase{K::kFileName, 8, "LONCQ", "log1\r", "LOG1", false},
    FieldCase{K::kFileName, 8, "LONCQ", "AB\r", "", true},
    FieldCase{K::kFileName, 8, "LONCQ", "ab_c\r", "", true},
    FieldCase{K::kFileName, 8, "LONCQ", "../x\r", "", true},
    FieldCase{K::kFileName, 8, "LONCQ", "vantrel99", "VANTREL9", false}));

INSTANTIATE_TEST_SUITE_P(CopySource, ReadFieldTable, ::testing::Values(
    FieldCase{K::kCopySource, 3, "ABM", "89\r", "89", false},
    FieldCase{K::kCopySource, 3, "ABM", "7\r", "07", false},
    FieldCase{K::kCopySource, 3, "ABM", "90\r", "90", false},
    FieldCase{K::kCopySource, 3, "ABM", "95\r", "100", false},
    FieldCase{K::kCopySource, 3, "ABM", "90T", "91", false},
    FieldCase{K::kCopySource, 3, "ABM", "99t", "109", false},
    FieldCase{K::kCopySource, 3, "ABM", "88T", "", true},
    FieldCase{K::kCopySource, 3, "ABM", "9T\r", "", true},
    FieldCase{K::kCopySource, 3, "ABM", "b", "B", false},
    FieldCase{K::kCopySource, 3, "ABM", "m", "100", false},  // current channel 95, receive half
    FieldCase{K::kCopySource, 3, "ABM", "X", "", true}));

TEST(ReadField, LeftOverKeysStayForTheNextRead) {
  FieldRun r;
  r.Read({K::kMenuChoice, 2, kSelect, "1\b23", "02", false});
  EXPECT_EQ(r.leftOver, "3");
}

TEST(ReadField, EchoesUpperCaseAndEndsAtOnceOnAMenuLetter) {
  FieldRun r;
  r.Read({K::kMenuChoice, 2, kSelect, "sQ", "S", false});
  EXPECT_EQ(r.vp.screen.Text(20, 12, 2), "S ");
  EXPECT_EQ(r.leftOver, "Q");
}

TEST(ReadField, FunctionKeyLabelsAreTypedIntoTheField) {
  FieldRun r;
  r.vp.screen.SetKeyLabel(2, " B ");
  r.Read({K::kMenuChoice, 2, kSelect, common::FunctionKey(2), "B", false});
  EXPECT_EQ(Shown(*r.entry), "B");
  EXPECT_EQ(r.leftOver, " ");
}

TEST(ReadField, MemoryLetterWithoutACurrentChannelIsInvalid) {
  FieldRun r;
  r.Read({K::kCopySource, 3, "ABM", "m", "", true}, std::nullopt);
  EXPECT_FALSE(r.entry);
}

TEST(ReadField, InvalidEntryShowsTheMessageThenBlanksTheField) {
  VirtualPlatform vp;
  vantrel::Vantrel app{vp.platform, {}};
  std::optional<vantrel::FieldEntry> entry = vantrel::FieldEntry{};
  vp.keys.Type("123.4\r");
  ProgramRunner run(vp, [&] {
    entry = app.ReadField({.row = 19, .column = 12, .width = 9, .kind = K::kFrequency});
    return 0;
  });
  run.RunFor(5000);
  ASSERT_FALSE(run.Finished());
  EXPECT_EQ(vp.screen.Text(20, 3, 20), "Invalid: Press a Key");
  EXPECT_EQ(vp.screen.Text(19, 12, 5), "123.4");
  EXPECT_EQ(vp.screen.BeepCount(), 2);
  vp.keys.Type("k");
  run.RunFor(1000);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(vp.screen.Text(20, 3, 20), std::string(20, ' '));
  EXPECT_EQ(vp.screen.Text(19, 12, 9), std::string(9, ' '));
  EXPECT_EQ(vp.screen.CursorRow(), 19);
  EXPECT_EQ(vp.screen.CursorCol(), 12);
  EXPECT_FALSE(entry);
  EXPECT_FALSE(app.keyboard().KeyWaiting()) << "the acknowledging key is taken";
}

}  // namespace
