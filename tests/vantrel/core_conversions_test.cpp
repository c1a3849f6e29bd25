// The conversions vantrel keeps of its own: the offset on a display
// frequency, memory entry texts, and numbers as the field input reads them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vantrel/core/program.h"
#include "vantrel/ops/memory_list.h"
#include "vantrel/ui/status_display.h"

namespace vantrel {
namespace {

TEST(Conversions, WithOffsetAddsTheSignedHertz) {
  EXPECT_EQ(WithOffset("14.195.00", 120), "14.195.12");
  EXPECT_EQ(WithOffset("14.195.00", -1270), "14.193.73");
  EXPECT_EQ(WithOffset(" 9.999.95", 50), "10.000.00");
  EXPECT_EQ(WithOffset(" 0.000.00", -100), " 0.000.00") << "never below zero";
  EXPECT_EQ(WithOffset("         ", 120), " 0.000.12") << "a blank line counts as 0 Hz";
  EXPECT_EQ(WithOffset("1e.999.99", 120), " 0.000.12") << "so does one that does not read";
}

TEST(Conversions, MemoryEntryTexts) {
  EXPECT_EQ(EntryText(7050000, kenwood::Mode::kCw), " 7.050.00 CW ");
  EXPECT_EQ(EntryText(14195010, kenwood::Mode::kUsb), "14.195.01 USB");
  EXPECT_EQ(EntryText(0, kenwood::Mode::kNone), " 0.000.00    ");
  struct Case {
    const char* text;
    std::optional<std::int64_t> hz;
    std::optional<kenwood::Mode> mode;
  } cases[] = {
      {" 7.050.00 CW ", 7050000, kenwood::Mode::kCw},
      {"07.050.00 FSK", 7050000, kenwood::Mode::kFsk},
      {"14x195y00 USB", 14195000, kenwood::Mode::kUsb},  // the points are not looked at
      {" 0.000.00    ", 0, kenwood::Mode::kNone},
      {"0;.xt1.;x USB", std::nullopt, kenwood::Mode::kUsb},
      {" 7.050.00 XYZ", 7050000, std::nullopt},
      {" 7.0x0.00 CW ", std::nullopt, kenwood::Mode::kCw},
      {"         SBU", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EntryFrequency(c.text), c.hz);
    EXPECT_EQ(EntryMode(c.text), c.mode);
  }
}

TEST(Conversions, TextToNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"14.250.00", 14.25}, {"  -1.27", -1.27}, {"+0120", 120}, {"", 0}, {"abc", 0},
               {".5", 0.5},          {"-", 0},           {" 7x", 7},      {"95", 95}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace vantrel
