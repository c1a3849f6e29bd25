// vantrel's memory files as CHIRP CSV: export then import gives the same
// bytes, damaged files and bad CSV are refused with nothing written, and an
// existing memory file is replaced only with --force.
#include "vantrel/batch/memory_csv.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "tests/common/temp_dir.h"
#include "vantrel/ops/memory_list.h"

namespace vantrel {
namespace {

// A memory file as vantrel writes it: every entry cleared but those given,
// each record its 17 characters.
std::string MemoryFile(const std::map<int, std::string>& records) {
  std::string contents;
  for (int i = 0; i < kMemoryEntries; ++i) {
    const auto it = records.find(i);
    contents += it != records.end() ? it->second : ClearedMemoryEntry(i);
  }
  return contents;
}

const std::map<int, std::string> kStations = {
    {0, "00f  0.030.00 LSB"},   {5, "05f  7.050.00 CW "},  {42, "42f 14.085.00 FSK"},
    {89, "89f 30.000.00 FM "},  {90, "90r 14.195.00 USB"}, {91, "90t 14.225.00 USB"},
    {100, "95r 21.080.00 FSK"}, {101, "95t 21.080.00 CW "}, {106, "98r  3.700.00 LSB"},
    {108, "99r 28.500.00 AM "}, {109, "99t 29.600.00 FM "},
};

TEST(MemoryCsvTest, ExportThenImportGivesTheSameBytes) {
  common::testing::TempDir dir;
  const std::string original = MemoryFile(kStations);
  ASSERT_EQ(original.size(), 1870u);
  common::WriteFileAtomically(dir.File("A.MRY"), original);
  ASSERT_EQ(ExportMemoryCsv(dir.File("A.MRY"), dir.File("a.csv")), 0);
  const std::string csv = common::ReadWholeFile(dir.File("a.csv"));
  EXPECT_NE(csv.find("\n95,,21.080000,split,21.080000,,88.5,88.5,023,NN,RTTY,5.00,,TX mode CW,,,\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\n98,,3.700000,,0.000000,"), std::string::npos) << csv;
  ASSERT_EQ(ImportMemoryCsv(dir.File("a.csv"), dir.File("B.MRY"), false), 0);
  EXPECT_EQ(common::ReadWholeFile(dir.File("B.MRY")), original);
  // An empty list round-trips too: a header and no rows.
  common::WriteFileAtomically(dir.File("E.MRY"), MemoryFile({}));
  ASSERT_EQ(ExportMemoryCsv(dir.File("E.MRY"), dir.File("e.csv")), 0);
  ASSERT_EQ(ImportMemoryCsv(dir.File("e.csv"), dir.File("F.MRY"), false), 0);
  EXPECT_EQ(common::ReadWholeFile(dir.File("F.MRY")), MemoryFile({}));
}

TEST(MemoryCsvTest, RefusesAMemoryFileItCannotCarryOverUnchanged) {
  struct Case {
    std::string contents;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {MemoryFile({{3, "04f  7.050.00 CW "}}), "record 4: label \"04f\" where \"03f\" belongs"},
      {MemoryFile({{3, "03f  7.0x0.00 CW "}}), "record 4: frequency \" 7.0x0.00\" does not read"},
      {MemoryFile({{3, "03f  7.050.00 CWR"}}), "record 4: mode \"CWR\" does not read"},
      {MemoryFile({{3, "03f 31.000.00 CW "}}), "record 4: frequency 31.000000 MHz is outside the transceiver's range"},
      {MemoryFile({{3, "03f  7.050.00    "}}), "record 4: a frequency without a mode"},
      {MemoryFile({{93, "91t 14.000.00 USB"}}), "channel 91 has a transmit half without a receive half"},
      {"", "the memory file is empty"},
      {MemoryFile({}) + "x", "not a memory file (longer than 1870 bytes)"},
  };
  common::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    common::WriteFileAtomically(dir.File("A.MRY"), c.contents);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExportMemoryCsv(dir.File("A.MRY"), dir.File("a.csv")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantrel: " + dir.File("A.MRY") + ": " + c.reason + "\n");
    EXPECT_FALSE(common::FileExists(dir.File("a.csv")));
  }
  // A CSV output named like a memory file is refused before anything is read.
  EXPECT_EQ(ExportMemoryCsv(dir.File("A.MRY"), dir.File("B.mry")), 1);
  EXPECT_FALSE(common::FileExists(dir.File("B.mry")));
}

TEST(MemoryCsvTest, ImportReplacesAMemoryFileOnlyWithForceAndOnlyFromAValidFile) {
  common::testing::TempDir dir;
  const std::string old = MemoryFile({{5, "05f  7.050.00 CW "}});
  common::WriteFileAtomically(dir.File("B.MRY"), old);
  common::WriteFileAtomically(dir.File("good.csv"), "Location,Frequency,Mode\n7,3.5,CW\n");
  common::WriteFileAtomically(dir.File("bad.csv"), "Location,Frequency,Mode\n7,3.5,CW\n8,3.6,CW,\n12,31,USB\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(ImportMemoryCsv(dir.File("good.csv"), dir.File("B.MRY"), false), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantrel: " + dir.File("B.MRY") + " exists; --force replaces it\n");
  EXPECT_EQ(common::ReadWholeFile(dir.File("B.MRY")), old);

  testing::internal::CaptureStderr();
  EXPECT_EQ(ImportMemoryCsv(dir.File("bad.csv"), dir.File("B.MRY"), true), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vantrel: " + dir.File("bad.csv") + ":4: frequency 31 MHz is outside 0.030000-30.000000 MHz\n");
  EXPECT_EQ(common::ReadWholeFile(dir.File("B.MRY")), old);

  // Not while a vantrel runs in the memory file's directory: it would save
  // its own list over the import.
  {
    common::FileLock running;
    ASSERT_TRUE(running.TryLock(dir.File("vantrel.def")));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImportMemoryCsv(dir.File("good.csv"), dir.File("B.MRY"), true), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantrel: another vantrel is using this directory\n");
    EXPECT_EQ(common::ReadWholeFile(dir.File("B.MRY")), old);
  }

  EXPECT_EQ(ImportMemoryCsv(dir.File("good.csv"), dir.File("B.MRY"), true), 0);
  EXPECT_EQ(common::ReadWholeFile(dir.File("B.MRY")), MemoryFile({{7, "07f  3.500.00 CW "}}));
}

}  // namespace
}  // namespace vantrel
