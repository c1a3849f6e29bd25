#include "kenwood/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kenwood/print.h"

namespace kenwood {
namespace {

TEST(VfoFrequency, BothVfosAndTheirRejections) {
  EXPECT_EQ((VfoFrequency{Vfo::kA, 14195000}.Encode()), "FA00014195000;");
  EXPECT_EQ((VfoFrequency{Vfo::kB, 7050000}.Encode()), "FB00007050000;");
  EXPECT_EQ(VfoFrequency::Parse("FB00021000010;"), (VfoFrequency{Vfo::kB, 21000010}));
  EXPECT_EQ((VfoFrequency{Vfo::kA, 7050000}.Encode('f')), "fA00007050000;") << "the first letter as given";
  for (const char* bad : {"FA0001419500;", "FA000141950000;", "FC00014195000;", "fa00014195000;", "FA0001419x000;",
                          "FA 0014195000;", "FA00014195000:", "IF00014195000;", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(VfoFrequency::Parse(bad));
  }
}

TEST(MemoryMessages, ChannelNumbersOfBothSets) {
  // TS-440S: bank 0, channels 00-99, and a transmit half; TS-940S: bank, "0", channel.
  EXPECT_EQ((MemoryRead{MemoryHalf::kReceive, {0, 5}}.Encode()), "MR0005;");
  EXPECT_EQ((MemoryRead{MemoryHalf::kTransmit, {0, 95}}.Encode()), "MR1095;");
  EXPECT_EQ((MemoryRead{MemoryHalf::kReceive, {1, 9}}.Encode()), "MR0109;");
  EXPECT_EQ((MemorySelect{{0, 7}}.Encode()), "MC007;");
  EXPECT_EQ((MemorySelect{{2, 3}}.Encode()), "MC203;");
  EXPECT_EQ(MemoryRead::Parse("MR1095;"), (MemoryRead{MemoryHalf::kTransmit, {0, 95}}));
  EXPECT_EQ(MemorySelect::Parse("MC409;"), (MemorySelect{{4, 9}}));
  for (const char* bad : {"MR2005;", "MR005;", "MR00055;", "MR0x05;", "mr0005;", "MR0005:", "MC07;", "MC0007;", "MCa07;"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(MemoryRead::Parse(bad));
    EXPECT_FALSE(MemorySelect::Parse(bad));
  }
}

TEST(MemoryRecord, AnswerAndWriteShareOneLayout) {
  const MemoryRecord ts440{.half = MemoryHalf::kTransmit, .channel = {0, 95}, .hz = 14225000, .mode = Mode::kUsb};
  const MemoryRecord ts940{.channel = {3, 6}, .hz = 7050000, .mode = Mode::kCw};
  EXPECT_EQ(ts440.Encode(), "MR109500014225000200000;");
  EXPECT_EQ(ts940.Encode(), "MR030600007050000300000;");
  EXPECT_EQ(ts940.Encode("MW"), "MW030600007050000300000;");
  EXPECT_EQ(ts440.Encode("Mw"), "Mw109500014225000200000;");
  EXPECT_EQ(MemoryRecord{}.Encode("mw"), "mw000000000000000000000;");
  EXPECT_EQ(MemoryRecord::Parse("MR109500014225000200000;"), ts440);
  EXPECT_EQ(MemoryRecord::Parse("MW030600007050000300000;", "MW"), ts940);
  EXPECT_FALSE(MemoryRecord::Parse("MW030600007050000300000;"));        // not an answer
  EXPECT_FALSE(MemoryRecord::Parse("MR030600007050000300000;", "MW"));  // not a write
  EXPECT_FALSE(MemoryRecord::Parse("mw030600007050000300000;", "MW"));  // letters as given
  EXPECT_EQ(MemoryRecord::Parse("mw030600007050000300000;", "mw"), ts940);
}

TEST(MemoryRecord, ReservedCharactersAreKeptAndFieldsChecked) {
  const std::string odd = "MR005000007050000312 45;";
  auto r = MemoryRecord::Parse(odd);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Encode(), odd);
  r->hz = 21300000;
  EXPECT_EQ(r->Encode("MW"), "MW005000021300000312 45;");
  const std::string good = "MR005000007050000300000;";
  for (auto [pos, c] : std::vector<std::pair<int, char>>{
           {3, '2'}, {4, 'x'}, {6, ' '}, {7, '-'}, {17, 'O'}, {18, '7'}, {18, 'A'}, {24, ' '}}) {
    std::string bad = good;
    bad[static_cast<std::size_t>(pos - 1)] = c;
    SCOPED_TRACE(bad);
    EXPECT_FALSE(MemoryRecord::Parse(bad));
  }
  EXPECT_FALSE(MemoryRecord::Parse(good.substr(0, 23)));
  EXPECT_FALSE(MemoryRecord::Parse(good + ";"));
  EXPECT_FALSE(MemoryRecord::Parse(good, "M"));
}

TEST(MemoryRecord, RecordsRoundTrip) {
  for (MemoryHalf half : {MemoryHalf::kReceive, MemoryHalf::kTransmit})
    for (MemoryChannel ch : {MemoryChannel{0, 0}, MemoryChannel{0, 99}, MemoryChannel{4, 9}, MemoryChannel{9, 0}})
      for (std::int64_t hz : {0LL, 150000LL, 29999990LL, 99999999999LL})
        for (Mode mode : {Mode::kNone, Mode::kAm, Mode::kFsk}) {
          const MemoryRecord r{.half = half, .channel = ch, .hz = hz, .mode = mode};
          const std::string text = r.Encode("MW");
          SCOPED_TRACE(text);
          ASSERT_EQ(text.size(), MemoryRecord::kLength);
          EXPECT_EQ(MemoryRecord::Parse(text, "MW"), r);
        }
}

TEST(MemoryRecord, Ts940ReadingTakesFrequencyAndMode) {
  const std::string good = "MR0109" "00014000000" "2" "00000;";
  EXPECT_EQ(MemoryRecord::ReadTs940(good), (MemoryRecord{.channel = {}, .hz = 14000000, .mode = Mode::kUsb}));
  const struct {
    int pos;
    char c;
    std::optional<MemoryRecord> read;
  } cases[] = {
      {18, 'X', MemoryRecord{.channel = {}, .hz = 14000000}},       // a mode that does not read is none
      {18, '9', MemoryRecord{.channel = {}, .hz = 14000000}},
      {7, '&', MemoryRecord{.channel = {}, .hz = 14000000, .mode = Mode::kUsb}},   // digits it does not look at
      {17, '&', MemoryRecord{.channel = {}, .hz = 14000000, .mode = Mode::kUsb}},
      {24, '&', MemoryRecord{.channel = {}, .hz = 14000000, .mode = Mode::kUsb}},
      {4, '&', MemoryRecord{.channel = {}, .hz = 14000000, .mode = Mode::kUsb}},
      {10, 'A', std::nullopt},                        // the frequency must read
      {16, '?', std::nullopt},
      {1, 'X', std::nullopt},
  };
  for (const auto& c : cases) {
    std::string text = good;
    text[static_cast<std::size_t>(c.pos - 1)] = c.c;
    SCOPED_TRACE(text);
    EXPECT_EQ(MemoryRecord::ReadTs940(text), c.read);
  }
  EXPECT_FALSE(MemoryRecord::ReadTs940(good.substr(0, 23)));
  EXPECT_FALSE(MemoryRecord::ReadTs940(good + ";"));
}

TEST(Commands, ModeAndFunction) {
  const std::pair<Mode, const char*> modes[] = {{Mode::kLsb, "MD1;"}, {Mode::kAm, "MD5;"}, {Mode::kFsk, "MD6;"},
                                                {Mode::kNone, "MD0;"}};
  for (auto [mode, text] : modes) EXPECT_EQ(ModeCommand(mode), text);
  EXPECT_EQ(FunctionCommand(Function::kVfoA), "FN0;");
  EXPECT_EQ(FunctionCommand(Function::kVfoB), "FN1;");
  EXPECT_EQ(FunctionCommand(Function::kMemory), "FN2;");
}

TEST(Commands, SwitchesAndLetterCase) {
  EXPECT_EQ(SwitchText("SP", true), "SP1;");
  EXPECT_EQ(SwitchText("LK", false), "LK0;");
  EXPECT_EQ(ParseSwitchArgument("1"), true);
  EXPECT_EQ(ParseSwitchArgument("0"), false);
  for (const char* bad : {"", "2", "01", " ", "1;"}) EXPECT_FALSE(ParseSwitchArgument(bad)) << bad;
  EXPECT_EQ(UpperCase("mr0005;\r"), "MR0005;\r");
  EXPECT_EQ(LowerCase("MR0005;"), "mr0005;");
  EXPECT_EQ(UpperCase(std::string("\xe9z", 2)), std::string("\xe9Z", 2));  // ASCII letters only
}

}  // namespace
}  // namespace kenwood
