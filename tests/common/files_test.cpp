#include "common/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "tests/common/temp_dir.h"

namespace common {
namespace {

using testing::TempDir;

void WriteRaw(const std::string& name, const std::string& data) {
  std::ofstream(name, std::ios::binary) << data;
}

TEST(FieldTest, PadsCutsAndLeavesNeighboursAlone) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", "[     ]"},
      {"ab", "[ab   ]"},
      {"abcde", "[abcde]"},
      {"abcdefgh", "[abcde]"},
  };
  for (const auto& c : cases) {
    std::string record = "[xxxxx]";
    SetField(record, 1, 5, c.text);
    EXPECT_EQ(record, c.expected) << "text '" << c.text << "'";
    EXPECT_EQ(GetField(record, 1, 5), c.expected.substr(1, 5));
  }
  std::string shortRecord = "ab";
  SetField(shortRecord, 4, 3, "xy");
  EXPECT_EQ(shortRecord, "ab  xy ");
  EXPECT_EQ(GetField("abc", 2, 4), "c   ");
  EXPECT_EQ(GetField("abc", 10, 2), "  ");
}

TEST(RecordFileTest, NewFileIsCreatedEmpty) {
  TempDir dir;
  RecordFile f;
  f.Open(dir.File("NEW.MRY"), 10);
  EXPECT_TRUE(FileExists(dir.File("NEW.MRY")));
  EXPECT_EQ(f.Length(), 0u);
  EXPECT_EQ(f.RecordCount(), 0u);
  bool complete = true;
  EXPECT_EQ(f.Read(1, &complete), std::string(10, ' '));
  EXPECT_FALSE(complete);
}

TEST(RecordFileTest, WriteExtendsPadsAndCuts) {
  TempDir dir;
  const std::string name = dir.File("A.MRY");
  {
    RecordFile f;
    f.Open(name, 4);
    f.Write(3, "ab");          // skips records 1 and 2
    f.Write(1, "123456");      // cut to 4
    EXPECT_EQ(f.Length(), 12u);
    EXPECT_EQ(f.Read(1), "1234");
    EXPECT_EQ(f.Read(2), "    ");  // the gap reads as blanks, not NULs
    EXPECT_EQ(f.Read(3), "ab  ");
    f.Write(2, "wxyz");
    f.Close();
  }
  EXPECT_EQ(ReadWholeFile(name), "1234wxyzab  ");
  RecordFile again;  // reopening keeps the contents
  again.Open(name, 4);
  EXPECT_EQ(again.RecordCount(), 3u);
  EXPECT_EQ(again.Read(2), "wxyz");
}

TEST(RecordFileTest, CutLastRecordReadsPaddedAndIncomplete) {
  TempDir dir;
  const std::string name = dir.File("CUT.MRY");
  WriteRaw(name, "abcdefg");
  RecordFile f;
  f.Open(name, 4);
  bool complete = false;
  EXPECT_EQ(f.Read(1, &complete), "abcd");
  EXPECT_TRUE(complete);
  EXPECT_EQ(f.Read(2, &complete), "efg ");
  EXPECT_FALSE(complete);
  EXPECT_EQ(f.RecordCount(), 2u);
}

TEST(RecordFileTest, FailuresNameTheFile) {
  TempDir dir;
  RecordFile f;
  try {
    f.Open(dir.File("no/such/dir.MRY"), 4);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("dir.MRY: No such file or directory"), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(f.Read(1), FileError);
  EXPECT_THROW(TextFileReader().Open(dir.File("missing.dat")), FileError);
  EXPECT_THROW(ReadWholeFile(dir.File("missing.dat")), FileError);
}

TEST(TextFileReaderTest, CrLfAndLfLinesAndEndTest) {
  TempDir dir;
  const std::string name = dir.File("VANTREL1.DAT");
  WriteRaw(name, "first\r\nsecond\n\r\nlast without end");
  TextFileReader r;
  r.Open(name);
  std::vector<std::string> lines;
  while (!r.AtEnd()) lines.push_back(r.ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "last without end"}));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.ReadLine(), "");

  WriteRaw(name, "");
  r.Open(name);
  EXPECT_TRUE(r.AtEnd());
}

TEST(WholeFileTest, LengthExistsDelete) {
  TempDir dir;
  const std::string name = dir.File("x.def");
  EXPECT_FALSE(FileExists(name));
  EXPECT_EQ(FileLength(name), 0u);
  DeleteFile(name);  // absent: no error
  WriteRaw(name, "12345");
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(FileLength(name), 5u);
  DeleteFile(name);
  EXPECT_FALSE(FileExists(name));
}

TEST(WholeFileTest, AtomicReplaceKeepsModeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string name = dir.File("vantrel.def");
  WriteFileAtomically(name, "old contents that are longer");
  ::chmod(name.c_str(), 0640);
  WriteFileAtomically(name, std::string("new\0data", 8));
  EXPECT_EQ(ReadWholeFile(name), std::string("new\0data", 8));
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "vantrel.def");
  }
  EXPECT_EQ(entries, 1);
  // A failed replace (directory missing) throws and leaves nothing behind.
  EXPECT_THROW(WriteFileAtomically(dir.File("none/vantrel.def"), "x"), FileError);
}

// Files are used only as regular files under their own name: a link (to a
// file or dangling), a FIFO or a directory is refused by every way of
// opening, with a message that says why, and nothing is created, changed,
// replaced or waited for.
TEST(RefusedFileTest, LinksAndFilesThatAreNotRegularAreRefusedAndLeftAlone) {
  TempDir dir;
  TempDir elsewhere;
  const std::string target = elsewhere.File("passwd");
  const std::string contents = "root:x:0:0:root:/root:/bin/sh\n";
  WriteRaw(target, contents);
  ASSERT_EQ(::symlink(target.c_str(), dir.File("LINK.MRY").c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.File("created.MRY").c_str(), dir.File("DANGLE.MRY").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("FIFO.MRY").c_str(), 0666), 0);
  ASSERT_EQ(::mkdir(dir.File("DIRX.MRY").c_str(), 0777), 0);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"LINK.MRY", "is a symbolic link, which is not followed"},
      {"DANGLE.MRY", "is a symbolic link, which is not followed"},
      {"FIFO.MRY", "is not a regular file"},
      {"DIRX.MRY", "Is a directory"},
  };
  using Access = RecordFile::Access;
  for (const auto& c : cases) {
    const std::string name = dir.File(c.name);
    const std::vector<std::pair<const char*, std::function<void()>>> opens = {
        {"record file, read", [&] { RecordFile().Open(name, 17, Access::kRead); }},
        {"record file, read-write", [&] { RecordFile().Open(name, 17, Access::kReadWrite); }},
        {"record file, create", [&] { RecordFile().Open(name, 17, Access::kReadWriteCreate); }},
        {"replace", [&] { WriteFileAtomically(name, "x"); }},
        {"read whole", [&] { ReadWholeFile(name); }},
        {"text file", [&] { TextFileReader().Open(name); }},
        {"lock", [&] { FileLock().TryLock(name); }},
    };
    for (const auto& [how, open] : opens) {
      try {
        open();
        ADD_FAILURE() << c.name << ", " << how << ": not refused";
      } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), name + ": " + c.reason) << how;
        EXPECT_EQ(e.name(), name);
      }
    }
  }
  EXPECT_EQ(ReadWholeFile(target), contents);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("created.MRY")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("LINK.MRY")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("DANGLE.MRY")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("FIFO.MRY")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("DIRX.MRY")));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 4) << "a temporary file was left behind";
}

TEST(FileLockTest, ASecondLockIsRefusedUntilTheFirstEnds) {
  TempDir dir;
  const std::string name = dir.File("vantrel.def");
  {
    FileLock first;
    ASSERT_TRUE(first.TryLock(name));
    EXPECT_EQ(FileLength(name), 0u) << "created empty";
    FileLock second;
    EXPECT_FALSE(second.TryLock(name));
    // The locked file is used as before.
    RecordFile config;
    config.Open(name, 13);
    config.Write(1, "DEFAULT.MRY 1");
    config.Close();
  }
  FileLock again;
  EXPECT_TRUE(again.TryLock(name));
  EXPECT_EQ(ReadWholeFile(name), "DEFAULT.MRY 1") << "locking leaves the contents alone";
}

}  // namespace
}  // namespace common
