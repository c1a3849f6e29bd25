// FILES: List, Open, New and Clear XCVR on real files in a scratch
// directory, with the simulated TS-440S on the link.
#include <gtest/gtest.h>

#include "tests/vantrel/ops_scenario.h"

namespace vantrel::testing {
namespace {

class Files : public OpsScenario {
 protected:
  // DEFAULT.MRY with entry 03 at 7.050 CW.
  void SetUp() override {
    table = ClearedMemoryTable();
    SetEntry(table, 3, " 7.050.00 CW ");
    WriteFile("DEFAULT.MRY", MemoryFileBytes(table));
  }
  std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::array<std::string, 110> table;
};

TEST_F(Files, ClearXcvrStartsAnEmptyFileAndClearsEveryChannel) {
  radio().SetChannel(3, {7050000, 3, 0, 0});
  radio().SetChannel(95, {14000000, 2, 14100000, 2});
  StartToMainScreen();
  Open(6);
  EXPECT_EQ(Text(13, 7, 12), "Memory Files");
  Keys("c");
  EXPECT_EQ(Text(20, 6, 13), "Name:        ");
  Keys("empty\r");
  EXPECT_EQ(Text(21, 2, 23) + Text(22, 2, 23) + Text(23, 2, 23),
            Padded("Clear all memory", 23) + Padded("channels of the", 23) + Padded("transceiver? (Y/N)", 23));
  EXPECT_EQ(Written(), "ai0;") << "nothing before the answer";
  Keys("y");
  std::string expected = "ai0;";
  for (int n = 0; n < 100; ++n) expected += "mw00" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "00000000000000000;";
  for (int n = 90; n < 100; ++n) expected += "mw10" + std::to_string(n) + "00000000000000000;";
  expected += "ai1;";
  EXPECT_EQ(OperationWire(), expected);
  EXPECT_EQ(ReadFile("EMPTY.MRY"), MemoryFileBytes(ClearedMemoryTable()));
  EXPECT_EQ(ReadFile("vantrel.def"), "EMPTY.MRY   1");
  EXPECT_EQ(ReadFile("DEFAULT.MRY"), MemoryFileBytes(table)) << "the old file is left alone";
  EXPECT_EQ(memory().fileName, "EMPTY.MRY");
  EXPECT_EQ(Text(16, 27, 17), "03f  0.000.00    ");
  EXPECT_EQ(radio().state().channels[3], sim::Ts440Channel{});
  EXPECT_EQ(radio().state().channels[95], sim::Ts440Channel{});
}

TEST_F(Files, ClearXcvrKeepsAStatusUpdateThatCameMeanwhile) {
  StartToMainScreen();  // port 1
  Open(6);
  SetSilent(true);      // from here the transceiver sends only what the test injects
  Keys("c");
  vp.serial.Inject(IfRecord(14195000, "+0120", '1', '0', "00", '2', '0', '0'));
  Keys("empty\ry", 100);
  EXPECT_NE(Written().find("ai1;fa;"), std::string::npos)
      << "no status update after the operation: " << Written().substr(Written().size() - 40);
}

TEST_F(Files, NewSavesTheListUnderANewNameOnly) {
  StartToMainScreen();
  Open(6);
  Keys("nlog1\r");
  EXPECT_EQ(OperationWire(), "ai0;ai1;");
  EXPECT_EQ(ReadFile("LOG1.MRY"), MemoryFileBytes(table));
  EXPECT_EQ(ReadFile("vantrel.def"), "LOG1.MRY    1");
  EXPECT_EQ(memory().fileName, "LOG1.MRY");
  EXPECT_EQ(Text(10, 18, 8), "LOG1.MRY");
}

// New and Clear XCVR onto a file with other records, and Clear XCVR's
// 110 writes, are done only when the operator answers Y; N or Esc leave
// every file, the list and the transceiver as they were.
TEST_F(Files, NewAndClearXcvrAskBeforeTheyReplaceAFileOrClearTheTransceiver) {
  radio().SetChannel(3, {7050000, 3, 0, 0});
  auto qrp = ClearedMemoryTable();
  SetEntry(qrp, 0, " 3.560.00 CW ");
  const std::string qrpBytes = MemoryFileBytes(qrp);
  WriteFile("QRP.MRY", qrpBytes);
  StartToMainScreen();
  struct Case {
    const char* keys;  // after F6, up to the question
    const char* question;
    const char* answer;
  };
  const Case refused[] = {
      {"nqrp\r", "QRP.MRY exists:", "n"},
      {"nqrp\r", "QRP.MRY exists:", "\x1b"},
      {"cqrp\r", "QRP.MRY exists:", "N"},
      {"cqrp\ry", "Clear all memory", "\x1b"},
      {"cfresh\r", "Clear all memory", "n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.keys) + c.answer);
    Open(6);
    Keys(c.keys);
    EXPECT_EQ(Text(21, 2, 23), Padded(c.question, 23));
    Keys(c.answer);
    EXPECT_EQ(Text(13, 7, 12), "Memory Files") << "the menu again";
    Keys("q");
    EXPECT_EQ(OperationWire(), "ai0;ai1;");
    EXPECT_EQ(ReadFile("QRP.MRY"), qrpBytes);
    EXPECT_FALSE(Exists("FRESH.MRY"));
    EXPECT_EQ(memory().fileName, "DEFAULT.MRY");
    EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY 1");
    EXPECT_EQ(memory().table[3], "03f  7.050.00 CW ");
  }
  EXPECT_EQ(radio().state().channels[3].rxFreq, 7050000);

  // New onto the file in use holds the same records: no question.
  Open(6);
  Keys("ndefault\r");
  EXPECT_EQ(OperationWire(), "ai0;ai1;");
  // Y replaces the file.
  Open(6);
  Keys("nqrp\ry");
  EXPECT_EQ(ReadFile("QRP.MRY"), MemoryFileBytes(table));
  EXPECT_EQ(memory().fileName, "QRP.MRY");
}

TEST_F(Files, OpenOfAMissingNameKeepsTheOldFileAndOffersTheMenuAgain) {
  StartToMainScreen();
  Open(6);
  const int beeps = vp.screen.BeepCount();
  Keys("onofile\r");
  EXPECT_FALSE(Exists("NOFILE.MRY")) << "the zero-length file is removed";
  EXPECT_EQ(vp.screen.BeepCount() - beeps, 2);
  EXPECT_EQ(Text(21, 2, 23) + Text(22, 2, 23), Padded("NOFILE.MRY not found:", 23) + Padded("Press a Key", 23));
  Keys(" ");
  EXPECT_EQ(memory().fileName, "DEFAULT.MRY");
  EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY 1");
  EXPECT_EQ(Text(13, 7, 12), "Memory Files");
  EXPECT_EQ(Written(), "ai0;") << "still in the menu";
  Keys("q");
  EXPECT_EQ(OperationWire(), "ai0;ai1;");
}

TEST_F(Files, OpenLoadsTheFileIntoListScreenAndTransceiver) {
  auto saved = ClearedMemoryTable();
  SetEntry(saved, 3, " 7.050.00 CW ");
  SetEntry(saved, 7, " 7.0x0.00 USB");  // damaged: sent as an empty channel
  SetEntry(saved, 8, " 7.100.00 XYZ");  // unknown mode: the same
  SetEntry(saved, 9, " 7.100.00    ");  // no mode: the frequency with mode 0
  SetEntry(saved, 100, "21.300.00 FM ");
  SetEntry(saved, 101, "14.195.00 USB");
  WriteFile("SAVED.MRY", MemoryFileBytes(saved));
  StartToMainScreen();
  Open(6);
  Keys("osaved\r");
  const std::string w = OperationWire();
  EXPECT_EQ(w.size(), 4 + 110 * 24 + 4u);
  EXPECT_EQ(Count(w, "mw"), 110u);
  EXPECT_EQ(w.substr(4, 24), "mw000000000000000000000;");
  EXPECT_EQ(Count(w, "mw000300007050000300000;"), 1u);
  EXPECT_EQ(Count(w, "mw000500000000000000000;"), 1u);
  EXPECT_EQ(Count(w, "mw000700000000000000000;"), 1u);
  EXPECT_EQ(Count(w, "mw000800000000000000000;"), 1u);
  EXPECT_EQ(Count(w, "mw000900007100000000000;"), 1u);
  EXPECT_EQ(Count(w, "mw009500021300000400000;"), 1u);
  EXPECT_EQ(w.substr(w.size() - 28), "mw109900000000000000000;ai1;");
  EXPECT_EQ(Count(w, "mw109500014195000200000;"), 1u);
  EXPECT_EQ((sim::Ts440Channel{21300000, 4, 14195000, 2}), radio().state().channels[95]);
  EXPECT_EQ((sim::Ts440Channel{7050000, 3, 0, 0}), radio().state().channels[3]);
  EXPECT_EQ(ReadFile("vantrel.def"), "SAVED.MRY   1");
  EXPECT_EQ(memory().fileName, "SAVED.MRY");
  EXPECT_EQ(memory().table[101], "95t 14.195.00 USB");
  EXPECT_EQ(memory().page, 0);
  EXPECT_EQ(Text(16, 27, 17), "03f  7.050.00 CW ");
  EXPECT_EQ(ReadFile("SAVED.MRY"), MemoryFileBytes(saved)) << "Open only reads";
}

TEST_F(Files, OpenOfAShortFileReadsTheMissingEntriesAsCleared) {
  auto saved = ClearedMemoryTable();
  SetEntry(saved, 2, "14.000.00 CW ");
  WriteFile("SHORT.MRY", MemoryFileBytes(saved).substr(0, 5 * 17));
  StartToMainScreen();
  Open(6);
  Keys("oshort\r");
  EXPECT_EQ(memory().table[2], "02f 14.000.00 CW ");
  EXPECT_EQ(memory().table[3], "03f  0.000.00    ");
  EXPECT_EQ(memory().table[100], "95r  0.000.00    ");
  EXPECT_EQ(memory().table[109], "99t  0.000.00    ");
  EXPECT_EQ(Count(OperationWire(), "mw"), 110u);
}

TEST_F(Files, ListShowsTheMemoryFilesPageByPage) {
  for (int i = 1; i <= 11; ++i) WriteFile("A" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".MRY", "");
  WriteFile("abc.mry", "");
  WriteFile("notes.txt", "");
  WriteFile("VANTREL1.DAT", "the user's own file");
  StartToMainScreen();
  Open(6);
  Keys("l");
  EXPECT_EQ(ReadFile("VANTREL1.DAT"), "the user's own file") << "the listing is built in memory";
  EXPECT_EQ(Text(13, 7, 13), "List of Files");
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(Text(13 + i, 10, 8), "A0" + std::to_string(i) + "     ");
  EXPECT_EQ(Text(23, 3, 17), "Press a key . . .");
  Keys(" ");
  EXPECT_EQ(Text(14, 10, 8), "A10     ");
  EXPECT_EQ(Text(15, 10, 8), "A11     ");
  EXPECT_EQ(Text(16, 10, 8), "DEFAULT ");
  EXPECT_EQ(Text(17, 10, 8), "abc     ");
  EXPECT_EQ(Text(18, 3, 20), "End of MRY file list");
  EXPECT_EQ(Text(19, 3, 17), "Press a key . . .");
  EXPECT_EQ(Text(20, 3, 17), std::string(17, ' ')) << "the first page was cleared";
  EXPECT_EQ(Written(), "ai0;");
  Keys(" ");
  EXPECT_EQ(OperationWire(), "ai0;ai1;");
  EXPECT_EQ(ReadFile("VANTREL1.DAT"), "the user's own file") << "not deleted";
  EXPECT_TRUE(vp.shell.lines.empty()) << "no command shell";
}

TEST_F(Files, OpenFindsAListedFileWhateverItsLetterCase) {
  auto saved = ClearedMemoryTable();
  SetEntry(saved, 2, "14.000.00 CW ");
  WriteFile("lower.mry", MemoryFileBytes(saved));
  StartToMainScreen();
  Open(6);
  Keys("olower\r");
  EXPECT_EQ(memory().fileName, "lower.mry");
  EXPECT_EQ(memory().table[2], "02f 14.000.00 CW ");
  EXPECT_EQ(ReadFile("vantrel.def"), "lower.mry   1");
  EXPECT_FALSE(Exists("LOWER.MRY"));
}

TEST_F(Files, InvalidNamesAreAskedAgain) {
  StartToMainScreen();
  Open(6);
  Keys("nab\r");  // too short
  EXPECT_TRUE(ScreenHas("Invalid: Press a Key"));
  Keys("z" "x.y\r" "z" "\r");  // a point is refused too; then Enter leaves
  EXPECT_EQ(OperationWire(), "ai0;ai1;");
  EXPECT_EQ(memory().fileName, "DEFAULT.MRY");
  EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY 1");
}

}  // namespace
}  // namespace vantrel::testing
