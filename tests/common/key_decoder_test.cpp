#include "common/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/keyboard.h"

namespace common {
namespace {

std::string F(int n) { return FunctionKey(n); }
std::string X(int code) { return ExtendedKey(code); }

// All keys the decoder yields for `bytes`, given at once and then given one
// byte per Feed, with time enough afterwards for a pending Escape to end.
std::vector<std::string> Decode(const std::string& bytes, bool bytewise) {
  KeyDecoder d;
  std::vector<std::string> keys;
  auto drain = [&](std::int64_t now) {
    for (std::string k = d.Next(now); !k.empty(); k = d.Next(now)) keys.push_back(k);
  };
  if (bytewise) {
    for (char c : bytes) {
      d.Feed(std::string(1, c), 0);
      drain(0);
    }
  } else {
    d.Feed(bytes, 0);
  }
  drain(0);
  drain(KeyDecoder::kEscapeDelayMs);
  EXPECT_EQ(d.Deadline(), kNever);
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

const Case kCases[] = {
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {F(1), F(2), F(3), F(4)}},
    {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {F(5), F(6), F(7), F(8), F(9), F(10)}},
    {"old xterm F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {F(1), F(2), F(3), F(4)}},
    {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {F(1), F(2), F(3), F(4), F(5)}},
    {"modified function keys", "\x1b[1;2P\x1b[15;5~\x1b[21;2~\x1bO2Q", {F(1), F(5), F(10), F(2)}},
    {"cursor keys", "\x1b[A\x1b[D\x1b[C\x1b[B", {X(72), X(75), X(77), X(80)}},
    {"application cursor keys", "\x1bOA\x1bOD\x1bOC\x1bOB", {X(72), X(75), X(77), X(80)}},
    {"Ctrl-Left/Right", "\x1b[1;5D\x1b[1;5C\x1bO5D\x1bO5C\x1bOd\x1bOc",
     {X(115), X(116), X(115), X(116), X(115), X(116)}},
    {"Shift and Alt arrows are arrows", "\x1b[1;2D\x1b[1;3C\x1b[1;5A", {X(75), X(77), X(72)}},
    {"Alt-M", "\x1bm\x1bM", {X(50), X(50)}},
    {"Enter", "\r\n\n\r\r", {"\r", "\r", "\r", "\r"}},
    {"Backspace", "\x7f\x08", {"\b", "\b"}},
    {"Ctrl-C and text", "a\x03Z 9", {"a", "\x03", "Z", " ", "9"}},
    {"unknown sequences are swallowed", "\x1b[99~x\x1b[?1;2cy\x1b[5;3Hz\x1bxw\x1b[200~", {"x", "y", "z", "w"}},
    {"over-long garbage", "\x1b[" + std::string(40, '1') + "~k", {"k"}},
    {"broken-off sequence keeps the control", "\x1b[1\r", {"\r"}},
    {"UTF-8 with a glyph", "\xc3\xa9\xe2\x94\x82\xc2\xb1", {"\x82", "\xb3", "\xf1"}},
    {"UTF-8 without a glyph or broken", "\xe2\x82\xac" "a" "\xff\x80" "b" "\xc3" "c", {"a", "b", "c"}},
    {"NUL is dropped", std::string("\0q", 2), {"q"}},
    {"double Escape", "\x1b\x1b", {"\x1b", "\x1b"}},
    {"Escape then a key later", "\x1b", {"\x1b"}},
    {"unfinished sequence is dropped", "\x1b[1;5", {}},
};

TEST(KeyDecoderTest, SequencesWholeAndSplit) {
  for (const auto& c : kCases) {
    EXPECT_EQ(Decode(c.bytes, false), c.keys) << c.name << " (at once)";
    EXPECT_EQ(Decode(c.bytes, true), c.keys) << c.name << " (byte by byte)";
  }
}

TEST(KeyDecoderTest, LoneEscapeWaitsForTheDelay) {
  KeyDecoder d;
  d.Feed("\x1b", 1000);
  EXPECT_EQ(d.Deadline(), 1000 + KeyDecoder::kEscapeDelayMs);
  EXPECT_EQ(d.Next(1000 + KeyDecoder::kEscapeDelayMs - 1), "");
  EXPECT_EQ(d.Next(1000 + KeyDecoder::kEscapeDelayMs), "\x1b");
  EXPECT_EQ(d.Deadline(), kNever);
}

TEST(KeyDecoderTest, SequenceSplitWithinTheDelayIsOneKey) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("[", 10);
  d.Feed("1;5", 20);  // the delay counts from the ESC
  EXPECT_EQ(d.Next(20), "");
  d.Feed("C", 24);
  EXPECT_EQ(d.Next(24), X(116));
  EXPECT_EQ(d.Deadline(), kNever);
}

TEST(KeyDecoderTest, EscapeThenLetterAfterTheDelayAreTwoKeys) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("m", 30);  // too late for Alt-M: Escape, then "m"
  EXPECT_EQ(d.Next(30), "\x1b");
  EXPECT_EQ(d.Next(30), "m");
}

TEST(KeyDecoderTest, CrAndLfInSeparateReadsAreOneEnter) {
  KeyDecoder d;
  d.Feed("\r", 0);
  d.Feed("\n", 1);
  EXPECT_EQ(d.Next(1), "\r");
  EXPECT_EQ(d.Next(1), "");
}

TEST(KeyDecoderTest, KeysAfterASequenceStartTheirOwnDelay) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("OP\x1b", 20);  // F1 done; the new ESC arrived at 20
  EXPECT_EQ(d.Next(20), F(1));
  EXPECT_EQ(d.Deadline(), 20 + KeyDecoder::kEscapeDelayMs);
  EXPECT_EQ(d.Next(30), "");
  EXPECT_EQ(d.Next(45), "\x1b");
}

}  // namespace
}  // namespace common
