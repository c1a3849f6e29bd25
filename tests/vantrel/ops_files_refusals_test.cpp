// Memory files vantrel cannot use: links, a FIFO, a directory, an empty file,
// a full disk. Each is a message in the operation's box (or, for a missing
// or empty file, the two beeps of the FILES menu); the current file, the list
// and every file stay as they were, and the program goes on.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/vantrel/ops_scenario.h"

namespace vantrel::testing {
namespace {

class FileRefusals : public OpsScenario {
 protected:
  // DEFAULT.MRY with entry 03 at 7.050 CW; target.MRY, outside the
  // program's directory, with entry 05 at 21.300 FM.
  void SetUp() override {
    table = ClearedMemoryTable();
    SetEntry(table, 3, " 7.050.00 CW ");
    WriteFile("DEFAULT.MRY", MemoryFileBytes(table));
    auto other = ClearedMemoryTable();
    SetEntry(other, 5, "21.300.00 FM ");
    targetBytes = MemoryFileBytes(other);
    target = elsewhere.File("target.MRY");
    std::ofstream(target, std::ios::binary) << targetBytes;
  }
  void Link(const std::string& to, const std::string& name) {
    std::filesystem::remove(name);
    ASSERT_EQ(::symlink(to.c_str(), name.c_str()), 0);
  }
  std::string TargetNow() const {
    std::ifstream in(target, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The two rows of a file message below the field at `fieldRow`.
  void ExpectMessage(int fieldRow, std::string what, std::string why) {
    what.resize(23, ' ');
    why += ": Press a Key";
    why.resize(23, ' ');
    EXPECT_EQ(Text(fieldRow + 1, 2, 23), what);
    EXPECT_EQ(Text(fieldRow + 2, 2, 23), why);
  }
  std::array<std::string, 110> table;
  common::testing::TempDir elsewhere;
  std::string target;
  std::string targetBytes;
};

TEST_F(FileRefusals, OpenOfAFileThatCannotBeUsedChangesNothing) {
  Link(target, "LINK.MRY");
  Link(elsewhere.File("created.MRY"), "DANGLE.MRY");
  ASSERT_EQ(::mkfifo("FIFO.MRY", 0666), 0);
  ASSERT_EQ(::mkdir("DIRX.MRY", 0777), 0);
  WriteFile("EMPTY.MRY", "");
  struct Case {
    std::string typed, what, why;
  };
  std::vector<Case> cases = {
      {"link", "LINK.MRY not opened", "Is a link"},
      {"dangle", "DANGLE.MRY not opened", "Is a link"},
      {"fifo", "FIFO.MRY not opened", "Not a file"},
      {"dirx", "DIRX.MRY not opened", "Not a file"},
      {"empty", "EMPTY.MRY is empty:", "Press a Key"},
  };
  // Root reads a mode-000 file; the kernel refuses the others.
  if (::geteuid() != 0) {
    WriteFile("ROX.MRY", targetBytes);
    ::chmod("ROX.MRY", 0);
    cases.push_back({"rox", "ROX.MRY not opened", "No access"});
  }
  StartToMainScreen();
  Open(6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const int beeps = vp.screen.BeepCount();
    Keys("o" + c.typed + "\r");
    if (c.why == "Press a Key") {
      EXPECT_EQ(Text(21, 2, 23), Padded(c.what, 23));
      EXPECT_EQ(Text(22, 2, 23), Padded(c.why, 23));
    } else {
      ExpectMessage(20, c.what, c.why);
    }
    Keys(" ");
    EXPECT_EQ(Text(21, 2, 23) + Text(22, 2, 23), std::string(46, ' '));
    EXPECT_EQ(vp.screen.BeepCount() - beeps, 2);
    EXPECT_EQ(Text(13, 7, 12), "Memory Files") << "the menu again";
    EXPECT_EQ(memory().fileName, "DEFAULT.MRY");
  }
  Keys("q");
  EXPECT_EQ(OperationWire(), "ai0;ai1;") << "nothing loaded into the transceiver";
  EXPECT_EQ(memory().table[3], "03f  7.050.00 CW ");
  EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY 1");
  EXPECT_EQ(TargetNow(), targetBytes);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("created.MRY")));
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.MRY"));
  EXPECT_TRUE(std::filesystem::is_symlink("DANGLE.MRY"));
  EXPECT_TRUE(std::filesystem::is_fifo("FIFO.MRY"));
  EXPECT_TRUE(std::filesystem::is_directory("DIRX.MRY"));
  EXPECT_TRUE(Exists("EMPTY.MRY")) << "an empty file that Open did not create stays";
}

TEST_F(FileRefusals, ALinkedMemoryFileIsNeverWrittenThroughNorReplaced) {
  Link(target, "DEFAULT.MRY");
  WriteConfig("DEFAULT.MRY", '1');
  Start();
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_TRUE(ScreenHas("DEFAULT.MRY: is a symbolic link, which is not followed"));
  ContinueToMainScreen();
  EXPECT_EQ(memory().table[5], "05f  0.000.00    ") << "the target is not read";

  // An entry update (in place) ...
  Open(2);
  Keys("05");
  Keys("14.1\r");
  ExpectMessage(20, "DEFAULT.MRY not saved", "Is a link");
  Keys(" ");
  EXPECT_EQ(radio().state().channels[5].rxFreq, 14100000) << "the transceiver is still set";
  EXPECT_EQ(memory().table[5].substr(0, 13), "05f 14.100.00") << "and the list";
  // ... and a whole-file save (a rename over the name).
  Open(6);
  Keys("ndefault\r");
  ExpectMessage(20, "DEFAULT.MRY not saved", "Is a link");
  Keys(" q");
  EXPECT_EQ(TargetNow(), targetBytes);
  EXPECT_TRUE(std::filesystem::is_symlink("DEFAULT.MRY"));
}

// A full disk for root and any other user alike: RLIMIT_FSIZE lets no file
// grow beyond 13 bytes (writes fail with EFBIG, SIGXFSZ ignored), while the
// 13 bytes of "vantrel.def" can still be rewritten in place.
class FullDisk {
 public:
  FullDisk() {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit full = old_;
    full.rlim_cur = 13;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(FileRefusals, OnAFullDiskListWorksAndSavesFailWithEveryFileAsItWas) {
  StartToMainScreen();
  const std::string config = ReadFile("vantrel.def");
  const std::string memoryFile = ReadFile("DEFAULT.MRY");
  FullDisk full;

  Open(6);
  Keys("l");
  EXPECT_EQ(Text(14, 10, 8), "DEFAULT ");
  Keys(" ");
  EXPECT_EQ(OperationWire(), "ai0;ai1;");

  for (const std::string keys : {"nnewone\r", "cnewone\ry"}) {  // New, Clear XCVR
    SCOPED_TRACE(keys);
    Open(6);
    Keys(keys);
    ExpectMessage(20, "NEWONE.MRY not saved", "Too large");
    Keys(" q");
    EXPECT_EQ(OperationWire(), "ai0;ai1;") << "no channel cleared";
    EXPECT_EQ(memory().fileName, "DEFAULT.MRY");
    EXPECT_EQ(memory().table[3], "03f  7.050.00 CW ");
    EXPECT_EQ(Text(16, 27, 17), "03f  7.050.00 CW ");
  }
  EXPECT_EQ(ReadFile("vantrel.def"), config);
  EXPECT_EQ(ReadFile("DEFAULT.MRY"), memoryFile);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DEFAULT.MRY", "vantrel.def"}));
}

TEST_F(FileRefusals, AFirstUseOnAFullDiskGoesOnWithoutStoringAName) {
  std::filesystem::remove("DEFAULT.MRY");
  WriteConfig("", '1');
  FullDisk full;
  Start();
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_TRUE(ScreenHas("DEFAULT.MRY: File too large; the list is not saved."));
  ContinueToMainScreen();
  EXPECT_EQ(memory().table[0], "00f  1.830.00 CW ") << "the transceiver's list is shown";
  EXPECT_EQ(ReadFile("vantrel.def"), std::string(12, ' ') + "1") << "no name without its file";
  EXPECT_FALSE(Exists("DEFAULT.MRY"));
}

}  // namespace
}  // namespace vantrel::testing
