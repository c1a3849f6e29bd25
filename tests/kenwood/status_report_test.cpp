#include "kenwood/status_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kenwood/print.h"

namespace kenwood {
namespace {

// Every field away from its default, so a field read from the wrong place shows.
const IfReport kTs440Report{.frequencyHz = 7123450,
                            .offsetHz = -50,
                            .rit = true,
                            .memoryChannel = 95,
                            .mode = Mode::kCw,
                            .function = Function::kVfoB,
                            .split = true};
const std::string kTs440Text = "IF00007123450     -00501009503101    ;";

const IfReport kTs940Report{.frequencyHz = 21234560,
                            .offsetHz = 1200,
                            .xit = true,
                            .memoryBank = 3,
                            .memoryChannel = 7,
                            .transmitting = true,
                            .mode = Mode::kFsk,
                            .function = Function::kMemory,
                            .scan = true,
                            .split = true,
                            .reserved34 = kTs940Reserved34};
const std::string kTs940Text = "IF00021234560     +120001307162110000;";

TEST(IfReport, LayoutOfBothSets) {
  for (const auto& [report, text] : {std::pair{kTs440Report, kTs440Text}, std::pair{kTs940Report, kTs940Text}}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(text.size(), IfReport::kLength);
    EXPECT_EQ(report.Encode(), text);
    auto parsed = IfReport::Parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, report);
  }
  // The positions one by one, 1-based as the layout gives them.
  auto at = [](const std::string& t, int pos, int len) { return t.substr(pos - 1, len); };
  const std::string& t = kTs940Text;
  EXPECT_EQ(at(t, 3, 11), "00021234560");
  EXPECT_EQ(at(t, 14, 5), "     ");
  EXPECT_EQ(at(t, 19, 5), "+1200");
  EXPECT_EQ(at(t, 24, 2), "01");   // RIT, XIT
  EXPECT_EQ(at(t, 26, 3), "307");  // bank, channel
  EXPECT_EQ(at(t, 29, 5), "16211");  // transmit, mode, function, scan, split
  EXPECT_EQ(at(t, 34, 5), "0000;");
}

TEST(IfReport, TextsRoundTrip) {
  // Reserved positions keep whatever the set sent.
  const std::vector<std::string> texts = {
      kTs440Text,
      kTs940Text,
      "IF00000000000     +00000000000000    ;",
      "IF99999999999     +99991199916211    ;",
      "IF00014195000     +000000000020000000;",
      "IF00003500000abcde-12700009912000\x01;~x;",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    auto r = IfReport::Parse(t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Encode(), t);
  }
}

TEST(IfReport, ReportsRoundTrip) {
  std::vector<IfReport> reports;
  for (std::int64_t hz : {0LL, 30000LL, 14195000LL, 30000000LL, 99999999999LL})
    for (int offset : {-9999, -1270, -10, 0, 10, 9990, 9999}) reports.push_back({.frequencyHz = hz, .offsetHz = offset});
  for (Mode m : {Mode::kNone, Mode::kLsb, Mode::kFsk})
    for (Function f : {Function::kVfoA, Function::kVfoB, Function::kMemory})
      reports.push_back({.mode = m, .function = f, .reserved34 = kTs940Reserved34});
  for (int bank : {0, 1, 4, 9})
    for (int channel : {0, 9, 89, 90, 99}) reports.push_back({.memoryBank = bank, .memoryChannel = channel});
  for (bool IfReport::*on : {&IfReport::rit, &IfReport::xit, &IfReport::transmitting, &IfReport::scan,
                             &IfReport::split}) {
    IfReport r;
    r.*on = true;
    reports.push_back(r);
  }
  for (const IfReport& r : reports) {
    const std::string text = r.Encode();
    SCOPED_TRACE(text);
    ASSERT_EQ(text.size(), IfReport::kLength);
    EXPECT_EQ(IfReport::Parse(text), r);
  }
}

TEST(IfReport, TextsThatDoNotReadAreRejected) {
  auto with = [](int pos, const std::string& chars) {
    std::string t = kTs440Text;
    t.replace(static_cast<std::size_t>(pos - 1), chars.size(), chars);
    return t;
  };
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"empty", ""},
      {"one short", kTs440Text.substr(0, 37)},
      {"one long", kTs440Text + ";"},
      {"lower-case prefix", with(1, "if")},
      {"other prefix", with(1, "FA")},
      {"no closing ;", with(38, " ")},
      {"letter in the frequency", with(9, "x")},
      {"blank in the frequency", with(3, " ")},
      {"offset without sign", with(19, " ")},
      {"offset sign 0", with(19, "0")},
      {"letter in the offset", with(22, "O")},
      {"RIT 2", with(24, "2")},
      {"XIT blank", with(25, " ")},
      {"bank letter", with(26, "A")},
      {"channel letter", with(28, "x")},
      {"transmit 9", with(29, "9")},
      {"mode 7", with(30, "7")},
      {"mode letter", with(30, "U")},
      {"function 3", with(31, "3")},
      {"scan 2", with(32, "2")},
      {"split 2", with(33, "2")},
      {"NUL in a digit field", with(5, std::string(1, '\0'))},
  };
  for (const auto& [name, text] : bad) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IfReport::Parse(text));
  }
}

TEST(IfReport, FrameWhateverTheFieldsHold) {
  EXPECT_TRUE(IfReport::IsFramed(kTs440Text));
  EXPECT_TRUE(IfReport::IsFramed("IF" + std::string(35, 'x') + ";")) << "fields are not looked at";
  for (const std::string& bad : {kTs440Text.substr(0, 37), kTs440Text + ";", "if" + kTs440Text.substr(2),
                                 kTs440Text.substr(0, 37) + ":", std::string()}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IfReport::IsFramed(bad));
  }
}

TEST(IfReport, NoiseBeforeAReportEndsWhereOneCanBegin) {
  const std::string& report = kTs440Text;
  const struct {
    const char* name;
    std::string input;
    std::size_t noise;
  } cases[] = {
      {"empty", "", 0},
      {"a report", report, 0},
      {"noise, then a report", std::string("\0\xFF;x", 4) + report, 4},
      {"only noise", "abc;\x01", 5},
      {"a final I may begin one", "xyzI", 3},
      {"the start of a report", "\x7F" "IF000", 1},
      {"IF with a ; too early", "IF00;" + report, 5},
      {"IF inside a cut report", "IF0001" + report, 6},
      {"38 characters after IF and no ;", "IF" + std::string(36, '0') + "x", 39},
      {"I then I", "IIF00", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NoiseBeforeIfReport(c.input), c.noise) << c.name;
  }
}

TEST(IfReport, NegativeZeroOffsetReadsAsZero) {
  std::string t = kTs440Text;
  t.replace(18, 5, "-0000");
  auto r = IfReport::Parse(t);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->offsetHz, 0);
  EXPECT_EQ(r->Encode().substr(18, 5), "+0000");
}

TEST(IfReport, NumbersOutOfRangeAreClampedIntoTheirFields) {
  const IfReport r{.frequencyHz = -5,
                   .offsetHz = 12345,
                   .memoryBank = 12,
                   .memoryChannel = 100,
                   .mode = static_cast<Mode>(9),
                   .function = static_cast<Function>(-1)};
  EXPECT_EQ(r.Encode(), "IF00000000000     +99990099900000    ;");
  const IfReport beyond{.frequencyHz = 123456789012LL, .offsetHz = -10000};
  EXPECT_EQ(beyond.Encode().substr(2, 21), "99999999999     -9999");
}

TEST(Ts940PollReply, LayoutAndRoundTrip) {
  const Ts940PollReply reply{.lock = true, .memoryScan = true, .status = kTs940Report};
  const std::string text = "LK1;HD0;MS1;" + kTs940Text;
  ASSERT_EQ(text.size(), Ts940PollReply::kLength);
  EXPECT_EQ(reply.Encode(), text);
  EXPECT_EQ(Ts940PollReply::Parse(text), reply);
  EXPECT_EQ(Ts940PollReply{}.Encode(), "LK0;HD0;MS0;IF00000000000     +000000000000000000;");
  for (const std::string& bad : {text.substr(0, 49), text + "x", "LK2;" + text.substr(4), "HD0;LK1;" + text.substr(8),
                                 "LK1;HD0;MS1:" + text.substr(12), text.substr(0, 30) + "7" + text.substr(31)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Ts940PollReply::Parse(bad));
  }
}

TEST(Ts940PollReply, MeaningfulPartIsEnoughAndTheRestIsNotLookedAt) {
  const std::string text = "LK0;HD1;MS0;" + kTs940Text;
  const Ts940PollReply whole = *Ts940PollReply::Parse(text);
  EXPECT_FALSE(Ts940PollReply::ParseMeaningful(text.substr(0, 44)));
  EXPECT_EQ(Ts940PollReply::ParseMeaningful(text.substr(0, 45)), whole);
  EXPECT_EQ(Ts940PollReply::ParseMeaningful(text.substr(0, 45) + "zz"), whole);
  EXPECT_EQ(Ts940PollReply::ParseMeaningful(text + "LK0;"), whole);
  EXPECT_FALSE(Ts940PollReply::ParseMeaningful("MK" + text.substr(2)));
}

// One character of a text replaced, 1-based as the layout gives positions.
std::string With(std::string text, int pos, char c) {
  text[static_cast<std::size_t>(pos - 1)] = c;
  return text;
}

TEST(IfReport, Ts940ReadingLooksAtItsDigitsOnly) {
  EXPECT_EQ(IfReport::ReadTs940(kTs940Text), kTs940Report);
  EXPECT_EQ(IfReport::ReadTs940(kTs940Text.substr(0, IfReport::kTs940ReadLength)), kTs940Report);
  EXPECT_FALSE(IfReport::ReadTs940(kTs940Text.substr(0, IfReport::kTs940ReadLength - 1)));

  auto read = [](const std::string& text) {
    auto r = IfReport::ReadTs940(text);
    EXPECT_TRUE(r) << text;
    return r.value_or(IfReport{});
  };
  // Positions it does not look at may hold anything.
  for (int pos : {1, 2, 3, 4, 5, 13, 14, 18, 27, 34, 37, 38}) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(read(With(kTs940Text, pos, '&')), kTs940Report);
  }
  // Digits that name nothing read as on, or as no mode.
  EXPECT_TRUE(read(With(kTs940Text, 24, '7')).rit);
  EXPECT_TRUE(read(With(kTs940Text, 29, '2')).transmitting);
  EXPECT_FALSE(read(With(kTs940Text, 33, '0')).split);
  for (char mode : {'0', '7', '9'}) EXPECT_EQ(read(With(kTs940Text, 30, mode)).mode, Mode::kNone) << mode;
  // The offset's sign counts only as "-" or not.
  EXPECT_EQ(read(With(kTs940Text, 19, '-')).offsetHz, -1200);
  EXPECT_EQ(read(With(kTs940Text, 19, ' ')).offsetHz, 1200);
  EXPECT_EQ(read(With(kTs940Text, 19, '9')).offsetHz, 1200);
  EXPECT_EQ(read(With(With(kTs940Text, 19, '-'), 20, '0')).offsetHz, -200);

  // Every position it looks at must hold a digit; a function must name one.
  for (int pos : {6, 9, 12, 20, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33}) {
    for (char c : {'&', ' ', '\x0b'}) {
      SCOPED_TRACE(std::to_string(pos) + " " + c);
      EXPECT_FALSE(IfReport::ReadTs940(With(kTs940Text, pos, c)));
    }
  }
  for (char function : {'3', '9'}) EXPECT_FALSE(IfReport::ReadTs940(With(kTs940Text, 31, function))) << function;
}

TEST(Ts940PollReply, ControllerReadingAndFraming) {
  const std::string text = "LK1;HD0;MS1;" + kTs940Text;
  const Ts940PollReply reply{.lock = true, .memoryScan = true, .status = kTs940Report};
  EXPECT_EQ(Ts940PollReply::Read(text), reply);
  EXPECT_EQ(Ts940PollReply::Read(text.substr(0, Ts940PollReply::kMeaningfulLength)), reply);
  EXPECT_FALSE(Ts940PollReply::Read(text.substr(0, Ts940PollReply::kMeaningfulLength - 1)));
  EXPECT_EQ(Ts940PollReply::Read("xx1:yy0:zz1:" + kTs940Text), reply) << "letters are not looked at";
  EXPECT_EQ(Ts940PollReply::Read(With(text, 7, '5')).value_or(Ts940PollReply{}).hold, true);
  for (int pos : {3, 7, 11, 18, 42, 43, 45}) EXPECT_FALSE(Ts940PollReply::Read(With(text, pos, 'x'))) << pos;

  EXPECT_TRUE(Ts940PollReply::Framed(text));
  EXPECT_TRUE(Ts940PollReply::Framed(With(With(text, 3, 'x'), 20, 'y'))) << "fields are not looked at";
  for (const std::string& bad : {text.substr(1), text + ";", With(text, 1, 'M'), With(text, 14, 'G'),
                                 With(text, 50, ':')}) {
    EXPECT_FALSE(Ts940PollReply::Framed(bad)) << bad;
  }
}

}  // namespace
}  // namespace kenwood
