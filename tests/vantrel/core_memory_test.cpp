// The memory list and its .MRY file: loading (also short files), saving
// whole files, single-entry updates in place and on the page shown.
#include <filesystem>
#include <string>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

class MemoryListTest : public VantrelScenario {
 protected:
  MemoryListTest() { program.memory().fileName = "TEST.MRY"; }
  Vantrel program{vp.platform, Options{}};
  std::size_t FilesInDirectory() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++n;
    return n;
  }
};

TEST_F(MemoryListTest, EntryLabels) {
  EXPECT_EQ(MemoryEntryLabel(0), "00f");
  EXPECT_EQ(MemoryEntryLabel(89), "89f");
  EXPECT_EQ(MemoryEntryLabel(90), "90r");
  EXPECT_EQ(MemoryEntryLabel(91), "90t");
  EXPECT_EQ(MemoryEntryLabel(100), "95r");
  EXPECT_EQ(MemoryEntryLabel(109), "99t");
  EXPECT_EQ(ClearedMemoryEntry(3), "03f  0.000.00    ");
}

TEST_F(MemoryListTest, LoadIgnoresSeparatorsAndClearsMissingRecords) {
  // Four whole records with odd separator bytes, then a cut fifth one.
  std::string bytes = "00f#14.195.00#USB" "01f| 7.050.00|CW " "02f  3.700.00 LSB" "03f 28.500.00 FM ";
  bytes += "04f 21.2";
  WriteFile("TEST.MRY", bytes);
  program.LoadMemoryFile();
  const auto& t = program.memory().table;
  EXPECT_EQ(t[0], "00f 14.195.00 USB");
  EXPECT_EQ(t[1], "01f  7.050.00 CW ");
  EXPECT_EQ(t[3], "03f 28.500.00 FM ");
  EXPECT_EQ(t[4], "04f  0.000.00    ");
  EXPECT_EQ(t[89], "89f  0.000.00    ");
  EXPECT_EQ(t[90], "90r  0.000.00    ");
  EXPECT_EQ(t[109], "99t  0.000.00    ");
  EXPECT_EQ(ReadFile("TEST.MRY"), bytes) << "loading does not write";
}

TEST_F(MemoryListTest, LoadOfMissingFileGivesClearedList) {
  program.LoadMemoryFile();
  EXPECT_EQ(program.memory().table[42], "42f  0.000.00    ");
  EXPECT_EQ(program.memory().table[101], "95t  0.000.00    ");
}

TEST_F(MemoryListTest, SaveWritesTheWholeFileWithBlankSeparators) {
  program.memory().table = ClearedMemoryTable();
  program.memory().table[90] = "90r 14.195.00 USB";
  program.memory().table[91] = "90t 14.225.00 USB";
  WriteFile("TEST.MRY", std::string(3000, 'x'));
  const std::size_t before = FilesInDirectory();
  program.SaveMemoryFile();
  const std::string file = ReadFile("TEST.MRY");
  EXPECT_EQ(file, MemoryFileBytes(program.memory().table));
  EXPECT_EQ(file.size(), 1870u);
  EXPECT_EQ(file.substr(90 * 17, 3), "90r");
  EXPECT_EQ(file.substr(91 * 17, 3), "90t");
  EXPECT_EQ(FilesInDirectory(), before) << "a temporary file was left behind";
}

TEST_F(MemoryListTest, UpdateRewritesOneRecordAndThePageShown) {
  auto table = ClearedMemoryTable();
  table[7] = "07f#10.120.00#CW ";  // an odd separator: the record is kept otherwise
  WriteFile("TEST.MRY", MemoryFileBytes(table));
  program.LoadMemoryFile();
  program.memory().page = 55;
  program.ShowMemoryPage();  // entries 0-54
  struct Case {
    int index;
    int row, col;  // where the text appears, 0 when not on the page
  } cases[] = {{3, 16, 31}, {20, 11, 49}, {40, 9, 67}, {60, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const std::string before = ReadFile("TEST.MRY");
    const std::string screenBefore = Text(13) + Text(14);
    program.UpdateMemoryEntry(c.index, " 7.050.00 CW ");
    EXPECT_EQ(program.memory().table[static_cast<std::size_t>(c.index)],
              MemoryEntryLabel(c.index) + "  7.050.00 CW ");
    std::string expected = before;
    expected.replace(static_cast<std::size_t>(c.index) * 17 + 4, 13, " 7.050.00 CW ");
    EXPECT_EQ(ReadFile("TEST.MRY"), expected);
    if (c.row != 0) {
      EXPECT_EQ(Text(c.row, c.col, 13), " 7.050.00 CW ");
      EXPECT_EQ(Text(c.row, c.col - 4, 4), MemoryEntryLabel(c.index) + " ");
    } else {
      EXPECT_EQ(Text(13) + Text(14), screenBefore);
    }
  }
  EXPECT_EQ(ReadFile("TEST.MRY").substr(7 * 17, 17), "07f#10.120.00#CW ");
}

TEST_F(MemoryListTest, UpdateOfShortFileWritesItWhole) {
  WriteFile("TEST.MRY", "00f 14.195.00 USB");
  program.LoadMemoryFile();
  program.UpdateMemoryEntry(60, "14.070.00 FSK");
  const std::string file = ReadFile("TEST.MRY");
  ASSERT_EQ(file.size(), 1870u);
  EXPECT_EQ(file.substr(0, 17), "00f 14.195.00 USB");
  EXPECT_EQ(file.substr(59 * 17, 17), "59f  0.000.00    ");
  EXPECT_EQ(file.substr(60 * 17, 17), "60f 14.070.00 FSK");
}

}  // namespace
}  // namespace vantrel::testing
