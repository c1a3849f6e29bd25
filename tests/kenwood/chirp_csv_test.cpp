// CHIRP's generic CSV: the table reader's forms and limits, the round trips
// of both transceivers' channels, and the refusals with their messages.
#include "kenwood/chirp_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kenwood {
namespace {

TEST(CsvTableTest, ReadsWhatSpreadsheetsWrite) {
  CsvError error;
  const auto rows = ParseCsv("\xEF\xBB\xBF" "a,b,c\r\n\r\n\"x, y\",\"say \"\"hi\"\"\",\"two\nlines\"\n,,\n1,,3", error);
  ASSERT_TRUE(rows) << error.reason;
  ASSERT_EQ(rows->size(), 3u);  // the blank line and the row of empty fields are left out
  EXPECT_EQ((*rows)[0].fields, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ((*rows)[1].fields, (std::vector<std::string>{"x, y", "say \"hi\"", "two\nlines"}));
  EXPECT_EQ((*rows)[1].line, 3);
  EXPECT_EQ((*rows)[2].fields, (std::vector<std::string>{"1", "", "3"}));
  EXPECT_EQ((*rows)[2].line, 6);
  // Lines ended by CR alone, as older Macintosh spreadsheets save them: each
  // is a row of its own, not one header that swallows the channels.
  const auto mac = ParseCsv("Location,Mode,Comment\r0,USB,\"a\rb\"\r\r1,LSB,", error);
  ASSERT_TRUE(mac) << error.reason;
  ASSERT_EQ(mac->size(), 3u);
  EXPECT_EQ((*mac)[1].fields, (std::vector<std::string>{"0", "USB", "a\rb"}));
  EXPECT_EQ((*mac)[2].fields, (std::vector<std::string>{"1", "LSB", ""}));
  EXPECT_EQ((*mac)[2].line, 5);
  // What CsvLine writes reads back the same.
  const std::vector<std::string> fields = {"plain", "a,b", "q\"q", " padded ", ""};
  const auto back = ParseCsv(CsvLine(fields), error);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at(0).fields, fields);
}

TEST(CsvTableTest, RefusesLargeLongAndBinaryTextAtOnce) {
  struct Case {
    std::string text;
    int line;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {std::string(kMaxCsvBytes + 1, 'a'), 0, "the file is larger than 1 MiB"},
      {"a,b\n" + std::string(kMaxCsvLineBytes + 1, 'x') + "\n", 2, "the line is longer than 4 KiB"},
      {"a,b\n1,2\n\x7F" "ELF\x02\x01", 3, "binary content (byte 127)"},
      {std::string("a,b\n1,\0\n", 8), 2, "binary content (byte 0)"},
      {"a,b\n\"open,2\n", 2, "a quoted field is not closed"},
  };
  for (const Case& c : cases) {
    CsvError error;
    EXPECT_FALSE(ParseCsv(c.text, error));
    EXPECT_EQ(error.line, c.line) << c.reason;
    EXPECT_EQ(error.reason, c.reason);
  }
  // A line of exactly 4 KiB is taken, ended by LF or by CR LF.
  CsvError error;
  EXPECT_TRUE(ParseCsv("a\n" + std::string(kMaxCsvLineBytes, 'x') + "\n", error)) << error.reason;
  EXPECT_TRUE(ParseCsv("a\r\n" + std::string(kMaxCsvLineBytes, 'x') + "\r\n", error)) << error.reason;
}

TEST(ChirpCsvTest, Ts940ChannelsRoundTrip) {
  // Every mode, the range edges, the first and last location; an empty
  // channel has no row.
  const std::vector<MemoryRecord> records = {
      {.channel = {1, 0}, .hz = 150'000, .mode = Mode::kLsb},
      {.channel = {1, 1}, .hz = 14'195'010, .mode = Mode::kUsb},
      {.channel = {2, 3}, .hz = 7'050'000, .mode = Mode::kCw},
      {.channel = {2, 9}, .hz = 29'600'000, .mode = Mode::kFm},
      {.channel = {3, 5}, .hz = 1'000'000, .mode = Mode::kAm},
      {.channel = {4, 8}, .hz = 14'085'000, .mode = Mode::kFsk},
      {.channel = {4, 9}, .hz = 30'000'000, .mode = Mode::kUsb},
  };
  std::vector<ChirpChannel> rows;
  for (const auto& r : records) rows.push_back(*Ts940Row(r));
  EXPECT_FALSE(Ts940Row(MemoryRecord{.channel = {3, 0}}));
  const std::string text = ChirpCsvText(rows);
  EXPECT_TRUE(text.starts_with(std::string(kChirpHeader) + "\n"));
  EXPECT_NE(text.find("\n38,,14.085000,,0.000000,,88.5,88.5,023,NN,RTTY,5.00,,bank 4 channel 8,,,\n"),
            std::string::npos)
      << text;
  CsvError error;
  const auto back = ReadChirpCsv(text, Ts940ChirpLimits(), error);
  ASSERT_TRUE(back) << error.line << ": " << error.reason;
  ASSERT_EQ(back->size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ChirpChannel& c = (*back)[i];
    EXPECT_EQ(Ts940ChannelAt(c.location), records[i].channel);
    EXPECT_EQ(c.hz, records[i].hz);
    EXPECT_EQ(c.mode, records[i].mode);
    EXPECT_FALSE(c.split);
    EXPECT_EQ(c.line, static_cast<int>(i) + 2);
  }
  EXPECT_EQ(Ts940Location({4, 9}), 39);
}

TEST(ChirpCsvTest, Ts440ChannelsRoundTripWithTheirTransmitHalves) {
  const std::vector<Ts440Channel> channels = {
      {0, 30'000, Mode::kLsb, 0, Mode::kNone},
      {89, 30'000'000, Mode::kFsk, 0, Mode::kNone},
      {90, 14'195'000, Mode::kUsb, 14'225'000, Mode::kUsb},  // split, one mode
      {95, 21'080'000, Mode::kFsk, 21'080'000, Mode::kCw},   // split, its own transmit mode
      {98, 3'700'000, Mode::kLsb, 0, Mode::kNone},           // no transmit half
      {99, 28'500'000, Mode::kAm, 29'600'000, Mode::kFm},
  };
  std::vector<ChirpChannel> rows;
  for (const auto& c : channels) rows.push_back(*Ts440Row(c));
  EXPECT_FALSE(Ts440Row(Ts440Channel{.number = 7}));
  const std::string text = ChirpCsvText(rows);
  EXPECT_NE(text.find("\n95,,21.080000,split,21.080000,,88.5,88.5,023,NN,RTTY,5.00,,TX mode CW,,,\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n98,,3.700000,,0.000000,"), std::string::npos) << text;
  CsvError error;
  const auto back = ReadChirpCsv(text, Ts440ChirpLimits(), error);
  ASSERT_TRUE(back) << error.line << ": " << error.reason;
  ASSERT_EQ(back->size(), channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) EXPECT_EQ(Ts440ChannelOf((*back)[i]), channels[i]);
}

TEST(ChirpCsvTest, ReadsColumnsInAnyOrderAndOtherRadiosForms) {
  // Columns in another order, unknown ones, lower-case modes, a repeater
  // shift and a comment naming the transmit mode in another letter case.
  const std::string text =
      "Mode,Power,Location,Comment,Frequency,Duplex,Offset\r\n"
      "usb,5W,3,home,14.2,,\r\n"
      "\r\n"
      "fsk,,91,\"tx MODE am, rest\",7.04,-,0.01\r\n"
      "Cw,,92,,10.1,+,0.000500\r\n";
  CsvError error;
  const auto rows = ReadChirpCsv(text, Ts440ChirpLimits(), error);
  ASSERT_TRUE(rows) << error.line << ": " << error.reason;
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ(Ts440ChannelOf((*rows)[0]), (Ts440Channel{3, 14'200'000, Mode::kUsb, 0, Mode::kNone}));
  EXPECT_EQ(Ts440ChannelOf((*rows)[1]), (Ts440Channel{91, 7'040'000, Mode::kFsk, 7'030'000, Mode::kAm}));
  EXPECT_EQ(Ts440ChannelOf((*rows)[2]), (Ts440Channel{92, 10'100'000, Mode::kCw, 10'100'500, Mode::kCw}));
  EXPECT_EQ((*rows)[1].line, 4);
}

TEST(ChirpCsvTest, RefusesWhatTheSetCannotHoldWithItsLine) {
  const std::string header = "Location,Frequency,Mode,Duplex,Offset,Comment\n";
  struct Case {
    const char* name;
    bool ts440;
    std::string rows;  // after the header and one good row (line 2)
    int line;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"location high", false, "40,14.2,USB,,,\n", 3, "location 40 is outside 0-39"},
      {"location high 440", true, "100,14.2,USB,,,\n", 3, "location 100 is outside 0-99"},
      {"location text", false, "-1,14.2,USB,,,\n", 3, "location \"-1\" is not a number"},
      {"duplicate", false, "\n1,7.0,CW,,,\n", 4, "location 1 is given again (first on line 2)"},
      {"below range", false, "2,0.149990,USB,,,\n", 3,
       "frequency 0.149990 MHz is outside 0.150000-30.000000 MHz"},
      {"above range 440", true, "2,30.00001,USB,,,\n", 3,
       "frequency 30.00001 MHz is outside 0.030000-30.000000 MHz"},
      {"finer than 10 Hz", false, "2,14.195005,USB,,,\n", 3, "frequency 14.195005 MHz is finer than 10 Hz"},
      {"finer, more decimals", false, "2,14.1950001,USB,,,\n", 3, "frequency 14.1950001 MHz is finer than 10 Hz"},
      {"not a number", false, "2,14,195,USB,,,\n", 3, "mode \"195\" is not one of LSB, USB, CW, FM, AM, RTTY, FSK"},
      {"empty frequency", false, "2,,USB,,,\n", 3, "frequency \"\" is not a frequency in MHz"},
      {"unknown mode", false, "2,14.2,NFM,,,\n", 3, "mode \"NFM\" is not one of LSB, USB, CW, FM, AM, RTTY, FSK"},
      {"split on the TS-940S", false, "2,14.2,USB,split,14.3,\n", 3, "location 2 cannot hold a split"},
      {"split below 90", true, "89,14.2,USB,split,14.3,\n", 3, "location 89 cannot hold a split"},
      {"shift below 90", true, "89,14.2,USB,+,0.1,\n", 3, "location 89 cannot hold a split"},
      {"split out of range", true, "90,14.2,USB,split,31,\n", 3,
       "transmit frequency (Offset) 31 MHz is outside 0.030000-30.000000 MHz"},
      {"split without offset", true, "90,14.2,USB,split,,\n", 3,
       "transmit frequency (Offset) \"\" is not a frequency in MHz"},
      {"other duplex", true, "90,14.2,USB,off,,\n", 3, "duplex \"OFF\" is not one of \"\", \"split\", \"+\", \"-\""},
      {"transmit mode", true, "90,14.2,USB,split,14.3,TX mode DV\n", 3,
       "transmit mode \"DV\" in the comment is not one of LSB, USB, CW, FM, AM, RTTY, FSK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CsvError error;
    EXPECT_FALSE(ReadChirpCsv(header + "1,7.05,CW,,,\n" + c.rows, c.ts440 ? Ts440ChirpLimits() : Ts940ChirpLimits(),
                              error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.reason, c.reason);
  }
  CsvError error;
  EXPECT_FALSE(ReadChirpCsv("Location,Name,Frequency\n1,a,14.2\n", Ts940ChirpLimits(), error));
  EXPECT_EQ(error.line, 1);
  EXPECT_EQ(error.reason, "the header has no Mode column");
  EXPECT_FALSE(ReadChirpCsv("\n\n", Ts940ChirpLimits(), error));
  EXPECT_EQ(error.reason, "no header line");
  // A header alone is a valid file of no channels.
  EXPECT_TRUE(ReadChirpCsv(std::string(kChirpHeader) + "\n", Ts940ChirpLimits(), error)->empty());
}

}  // namespace
}  // namespace kenwood
