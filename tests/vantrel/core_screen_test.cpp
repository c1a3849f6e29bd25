// Title screen, main screen frame, clock row, label line, pull-downs and
// the box primitives.
#include <optional>
#include <string>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

using ScreenTest = VantrelScenario;

unsigned char Ch(const common::Screen& s, int row, int col) { return s.At(row, col).ch; }

TEST_F(ScreenTest, TitleScreenLayout) {
  WriteConfig("DEFAULT.MRY", '1');
  WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
  Start();
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  const auto& s = vp.screen;
  EXPECT_EQ(Text(1), std::string(8, '\xDC') + std::string(16, ' ') + "\xDC\xDC" + std::string(54, ' '));
  EXPECT_EQ(Text(10, 1, 32), std::string(11, '\xDB') + "       4  4  0       ");
  EXPECT_EQ(Text(20, 1, 32), std::string(8, '\xDB') + "   V  a  n  t  r  e  l  ");
  EXPECT_EQ(Text(2, 33), "\xD5" + std::string(46, '\xCD') + "\xB8");
  EXPECT_EQ(Text(21, 33), "\xD4" + std::string(46, '\xCD') + "\xBE");
  for (int row = 3; row <= 20; ++row) {
    EXPECT_EQ(Ch(s, row, 33), 0xB3) << row;
    EXPECT_EQ(Ch(s, row, 80), 0xB3) << row;
  }
  EXPECT_EQ(Text(3, 34, 46), std::string(16, ' ') + "THE 440 VANTREL" + std::string(15, ' '));
  EXPECT_EQ(Text(4, 34, 46), std::string(17, ' ') + "Version 1.01" + std::string(17, ' '));
  for (int row : {5, 10, 19}) EXPECT_EQ(Text(row, 34, 46), std::string(46, ' ')) << row;
  for (int row = 6; row <= 9; ++row) {
    EXPECT_EQ(Text(row, 34, 1), " ") << row;
    EXPECT_NE(Text(row, 35, 1), " ") << "description starts at column 35, row " << row;
  }
  EXPECT_NE(Text(6, 35, 45).find("TS-440S"), std::string::npos);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(Text(22, 1, 31), "Press any key to continue . . .");
}

TEST_F(ScreenTest, MainScreenFrame) {
  StartToMainScreen();
  const auto& s = vp.screen;
  struct Spot {
    int row, col;
    unsigned char ch;
  } spots[] = {
      {1, 1, 0xC9},   {1, 22, 0xCB},  {1, 42, 0xBB},  {1, 43, ' '},   {1, 44, 0xC9},  {1, 45, 0xCD},
      {1, 80, 0xBB},  {3, 22, 0xBA},  {5, 1, 0xCC},   {5, 2, 0xCD},   {5, 22, 0xB9},  {9, 1, 0xCC},
      {9, 15, 0xCB},  {9, 22, 0xCA},  {9, 28, 0xCB},  {9, 42, 0xB9},  {10, 1, 0xBA},  {10, 15, 0xBA},
      {10, 28, 0xBA}, {10, 42, 0xBA}, {11, 1, 0xC8},  {11, 15, 0xCA}, {11, 28, 0xCA}, {11, 42, 0xBC},
      {2, 44, 0xBA},  {11, 44, 0xBA}, {12, 44, 0xBC}, {12, 26, 0xC9}, {12, 43, 0xCD}, {13, 26, 0xBA},
      {13, 44, 0xB3}, {2, 62, 0xB3},  {23, 62, 0xB3}, {2, 80, 0xBA},  {23, 80, 0xBA}, {24, 26, 0xC8},
      {24, 79, 0xCD}, {24, 80, 0xBC}, {12, 1, 0xC9},  {12, 25, 0xBB}, {24, 1, 0xC8},  {24, 25, 0xBC},
  };
  for (const auto& spot : spots) {
    EXPECT_EQ(Ch(s, spot.row, spot.col), spot.ch) << "(" << spot.row << ", " << spot.col << ")";
  }
  EXPECT_EQ(Text(2, 8, 7), "RECEIVE");
  EXPECT_EQ(Text(6, 8, 8), "TRANSMIT");
  EXPECT_EQ(Text(10, 2, 5), "Time:");
  EXPECT_EQ(Text(10, 29, 5), "Date:");
  EXPECT_EQ(Text(13, 7, 12), "\xDC\xDC\xDC\xDC       \xDC");
  EXPECT_EQ(Text(22, 7, 13), "\xDB\xDB\xDB\xDB  Vantrel");
  EXPECT_EQ(Text(25), "1SELECT 2FREQ   3MODE   4INCR   5COPY   6FILES  7LOG    8CNTL   9M TOG  10QUIT  ");
}

TEST_F(ScreenTest, MemoryFileNameIsCentred) {
  StartToMainScreen();
  struct Case {
    const char* name;
    int column;
  } cases[] = {{"ABCDEFG.MRY", 16}, {"A.MRY", 19}, {"ABCDEFGH.MRY", 16}, {"AB.MRY", 19}};
  for (const auto& c : cases) {
    memory().fileName = c.name;
    RunFor(1100);
    const std::string name = c.name;
    EXPECT_EQ(Text(10, c.column, static_cast<int>(name.size())), name);
    EXPECT_EQ(Text(10, 16, 12).find_first_not_of(' '), static_cast<std::size_t>(c.column - 16)) << name;
  }
}

// The routines that only draw, called directly.
class DrawingTest : public VantrelScenario {
 protected:
  Vantrel program{vp.platform, Options{}};
};

TEST_F(DrawingTest, PullDownTitleItemsAndKeys) {
  EXPECT_EQ(program.DrawPullDown(kMenuSelect), 6);
  EXPECT_EQ(Text(13, 5, 16), "Source Selection");
  EXPECT_EQ(Text(14, 3, 21), "VFO A" + std::string(15, '.') + "A");
  EXPECT_EQ(Text(18, 3, 21), "Memory Number" + std::string(6, '.') + "##");
  EXPECT_EQ(Text(19, 3, 21), "Quit" + std::string(16, '.') + "Q");
  EXPECT_EQ(program.DrawPullDown(kMenuCopy), 3);
  EXPECT_EQ(Text(13, 2, 23), "      Source Copy      ");
  EXPECT_EQ(Text(18, 2, 23), std::string(23, ' ')) << "the earlier items are gone";
  program.DrawPullDown(kMenuIncr);
  EXPECT_EQ(Text(17, 3, 21), "Frequency" + std::string(7, '.') + "\xF1N.NN");
}

TEST_F(DrawingTest, ValidKeysPutTheQuitLetterOnF10) {
  program.ShowValidKeys("ABMSQ");
  EXPECT_EQ(Text(25), "1 A     2 B     3 M     4 S     5       6       7       8       9       10 Q    ");
  program.ShowMenuKeys();
  EXPECT_EQ(vp.screen.KeyLabel(9), "M TOG");
}

TEST(Menus, ChoiceIndexAcceptsBothCases) {
  struct Case {
    std::optional<char> letter;
    int index;
  } cases[] = {{'L', 1}, {'o', 2}, {'Q', 5}, {'q', 5}, {'x', 0}, {std::nullopt, 0}, {'1', 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChoiceIndex("LONCQ", c.letter), c.index) << c.letter.value_or('-');
  }
}

TEST_F(DrawingTest, BoxAndClearBoxKeepToTheRectangle) {
  for (int row = 1; row <= 24; ++row) vp.screen.PrintAt(row, 1, std::string(80, 'x'));
  const Box box{.top = 3, .left = 10, .bottom = 6, .right = 14};
  ClearBox(vp.screen, box);
  DrawBox(vp.screen, box);
  EXPECT_EQ(Text(2, 9, 7), "xxxxxxx");
  EXPECT_EQ(Text(3, 9, 7), "x\xC9\xCD\xCD\xCD\xBBx");
  EXPECT_EQ(Text(4, 9, 7), "x\xBA   \xBAx");
  EXPECT_EQ(Text(5, 9, 7), "x\xBA   \xBAx");
  EXPECT_EQ(Text(6, 9, 7), "x\xC8\xCD\xCD\xCD\xBCx");
  EXPECT_EQ(Text(7, 9, 7), "xxxxxxx");
  program.RestorePanel();
  EXPECT_EQ(Text(16, 7, 13), "\xDB\xDB\xDB\xDB \xDC\xDF \xDC\xDC\xDC\xDC\xDC");
  EXPECT_EQ(Text(13, 2, 5), "     ");
  EXPECT_EQ(Text(12, 1, 1), "x") << "the frame is not drawn by RestorePanel";
}

}  // namespace
}  // namespace vantrel::testing
