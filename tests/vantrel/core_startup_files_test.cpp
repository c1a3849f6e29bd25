// The memory file at start-up: which stored names are used, that a refused
// name or a first use never costs an existing file, and that the name is
// stored only once its file is saved.
#include <string>
#include <vector>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

class StartupFiles : public VantrelScenario {
 protected:
  // DEFAULT.MRY as the user keeps it: entry 03 at 7.050 CW (the simulated
  // transceiver has other channels).
  StartupFiles() {
    mine = ClearedMemoryTable();
    mine[3] = "03f  7.050.00 CW ";
  }
  bool AtPressAnyKey() const { return ScreenHas("Press any key to continue . . ."); }
  bool ReadTheTransceiver() const { return Written().find("mr0000;") != std::string::npos; }
  std::array<std::string, 110> mine;
};

TEST_F(StartupFiles, AStoredNameOfAnyFileInTheDirectoryIsUsed) {
  auto other = ClearedMemoryTable();
  other[0] = "00f 14.070.00 FSK";
  WriteFile("MY-FILE.MRY", MemoryFileBytes(other));
  WriteFile("DEFAULT.MRY", MemoryFileBytes(mine));
  WriteConfig("MY-FILE.MRY", '1');
  Start();
  ASSERT_TRUE(RunUntil([&] { return AtPressAnyKey(); }));
  EXPECT_FALSE(ReadTheTransceiver());
  EXPECT_EQ(memory().fileName, "MY-FILE.MRY");
  EXPECT_EQ(memory().table[0], "00f 14.070.00 FSK");
  EXPECT_EQ(ReadFile("DEFAULT.MRY"), MemoryFileBytes(mine));
  EXPECT_EQ(ReadFile("vantrel.def"), "MY-FILE.MRY 1");
}

TEST_F(StartupFiles, ARefusedNameFallsBackToDefaultWithoutReplacingIt) {
  for (const std::string name : {"../x.MRY", "a/b.MRY", "..", "AB\x01.MRY", "vantrel.def"}) {
    SCOPED_TRACE(name);
    WriteFile("DEFAULT.MRY", MemoryFileBytes(mine));
    WriteConfig(name, '1');
    OwnProgram own;
    ASSERT_TRUE(own.run.RunUntil([&] { return own.ScreenHas("Press any key to continue . . ."); }, 10000));
    EXPECT_EQ(own.platform.screen.Text(22).substr(0, 45), "The memory file name stored in vantrel.def ca");
    EXPECT_EQ(own.platform.serial.WrittenText().find("mr0000;"), std::string::npos) << "a first use";
    EXPECT_EQ(own.program.memory().table[3], "03f  7.050.00 CW ");
    EXPECT_EQ(ReadFile("DEFAULT.MRY"), MemoryFileBytes(mine));
    EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY 1");
  }
}

TEST_F(StartupFiles, TheNameIsStoredOnlyOnceTheFirstUseHasSavedItsFile) {
  WriteConfig("", '1');
  Start();
  // Half-way through the memory reads a kill would leave this behind.
  ASSERT_TRUE(RunUntil([&] { return Written().find("mr0050;") != std::string::npos; }));
  EXPECT_EQ(ReadFile("vantrel.def"), std::string(12, ' ') + "1");
  EXPECT_FALSE(Exists("DEFAULT.MRY"));
  ASSERT_TRUE(RunUntil([&] { return AtPressAnyKey(); }));
  EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY 1");
  EXPECT_EQ(ReadFile("DEFAULT.MRY").size(), 1870u);
}

TEST_F(StartupFiles, AStoredFileThatIsEmptyOrMissingIsAFirstUse) {
  struct Case {
    const char* name;
    bool empty;  // an empty file, else none at all
  } cases[] = {{"DEFAULT.MRY", true}, {"LOG1.MRY", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(c.name);
    if (c.empty) WriteFile(c.name, "");
    WriteConfig(c.name, '1');
    OwnProgram own;
    ASSERT_TRUE(own.run.RunUntil([&] { return own.ScreenHas("Press any key to continue . . ."); }, 10000));
    EXPECT_NE(own.platform.serial.WrittenText().find("mr1099;"), std::string::npos) << "no first use";
    const std::string file = ReadFile(c.name);
    ASSERT_EQ(file.size(), 1870u);
    EXPECT_EQ(file.substr(0, 17), "00f  1.830.00 CW ");
    EXPECT_EQ(own.program.memory().table[0], "00f  1.830.00 CW ");
    std::string record = c.name;
    record.resize(12, ' ');
    EXPECT_EQ(ReadFile("vantrel.def"), record + "1");
  }
}

}  // namespace
}  // namespace vantrel::testing
