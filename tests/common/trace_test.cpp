// The protocol trace: how bytes are shown, the line format, the cut-over to
// FILE.1, the files it refuses, and a serial port seen through it.
#include "common/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "common/memory_serial.h"
#include "common/serial_trace.h"
#include "common/testing/virtual_platform.h"
#include "tests/common/temp_dir.h"

namespace common {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "2027-01-02 10:03:12.345 " and the rest.
std::string AfterStamp(const std::string& line) {
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  return line.size() > 24 ? line.substr(24) : "";
}

TEST(TraceTest, BytesArePrintable) {
  struct Row {
    std::string bytes, shown;
  } rows[] = {
      {"FA00014195000;", "FA00014195000;"},
      {"ai0;\r", "ai0;\\r"},
      {"f\n", "f\\x0A"},
      {std::string("\0\x1B\x7F\xFF", 4), "\\x00\\x1B\\x7F\\xFF"},
      {"a\\b c", "a\\x5Cb c"},  // a backslash cannot be mistaken for an escape
  };
  for (const Row& row : rows) EXPECT_EQ(Trace::Printable(row.bytes), row.shown);
}

TEST(TraceTest, LinesAreStampedAppendedAndCutOverToFileDotOne) {
  testing::TempDir dir;
  const std::string path = dir.File("link.trace");
  std::ofstream(path) << "earlier run\n";
  std::string error;
  auto trace = Trace::Open(path, error, 200);
  ASSERT_TRUE(trace) << error;
  trace->Bytes("serial", "send", "ai0;\r");
  trace->Note("client 127.0.0.1:40112", "connect");
  // Kept until the program sleeps, then written at once.
  EXPECT_EQ(Slurp(path), "earlier run\n");
  trace->Flush();
  std::vector<std::string> lines = Lines(Slurp(path));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier run");
  EXPECT_EQ(AfterStamp(lines[1]), "serial send ai0;\\r");
  EXPECT_EQ(AfterStamp(lines[2]), "client 127.0.0.1:40112 connect");

  // About 43 bytes a line: the 200-byte limit is passed three times; FILE.1
  // holds the part before the last cut.
  for (int i = 0; i < 12; ++i) {
    trace->Note("serial", "recv line-" + std::to_string(i));
    trace->Flush();
  }
  const std::vector<std::string> older = Lines(Slurp(path + ".1"));
  const std::vector<std::string> current = Lines(Slurp(path));
  ASSERT_FALSE(older.empty());
  ASSERT_FALSE(current.empty());
  EXPECT_LE(std::filesystem::file_size(path), 200u);
  EXPECT_LE(std::filesystem::file_size(path + ".1"), 200u);
  EXPECT_EQ(older.front().find("earlier run"), std::string::npos);  // replaced by the second cut-over
  EXPECT_EQ(AfterStamp(current.back()), "serial recv line-11");
  EXPECT_EQ(AfterStamp(older.back()).substr(0, 14), "serial recv li");
  // Nothing lost at the cut: the numbers run on from FILE.1 into FILE.
  const std::string lastOld = older.back().substr(older.back().rfind('-') + 1);
  const std::string firstNew = current.front().substr(current.front().rfind('-') + 1);
  EXPECT_EQ(std::stoi(firstNew), std::stoi(lastOld) + 1);
}

TEST(TraceTest, RefusesLinksAndWhatIsNotAFile) {
  testing::TempDir dir;
  std::filesystem::create_symlink(dir.File("target"), dir.File("link"));
  std::string error;
  EXPECT_FALSE(Trace::Open(dir.File("link"), error));
  EXPECT_EQ(error, dir.File("link") + ": is a symbolic link, which is not followed");
  EXPECT_FALSE(std::filesystem::exists(dir.File("target")));
  EXPECT_FALSE(Trace::Open(dir.Path().string(), error));
  EXPECT_FALSE(Trace::Open(dir.File("no/such/dir"), error));
  EXPECT_EQ(error, dir.File("no/such/dir") + ": No such file or directory");
}

TEST(TraceTest, SerialPortTracesTrafficLineErrorsAndFailures) {
  testing::TempDir dir;
  std::string error;
  auto trace = Trace::Open(dir.File("t"), error);
  ASSERT_TRUE(trace) << error;
  testing::VirtualClock clock;
  MemorySerialPort memory(clock);
  TracingSerialPort port(memory, *trace);

  memory.FailOpen(true);
  EXPECT_THROW(port.Open({"/dev/ttyUSB9", 4800, 2, true}), SerialError);
  memory.FailOpen(false);
  port.Open({"/dev/ttyUSB9", 4800, 1});
  port.Write("LK;HD;MS;IF;\r");
  memory.Inject("IF00014195000;");
  ASSERT_GT(port.Waiting(), 0u);
  EXPECT_EQ(port.Read(100), "IF00014195000;");
  EXPECT_EQ(port.Read(100), "");  // nothing read: no line
  memory.InjectLineError();
  EXPECT_TRUE(port.TakeLineError());
  port.NoteFailure("error 24: time-out");
  memory.SetGone(true);
  EXPECT_THROW(port.Write("RX;"), SerialError);
  memory.SetGone(false);
  port.Close();
  EXPECT_EQ(memory.WrittenText().substr(0, 13), "LK;HD;MS;IF;\r");

  std::vector<std::string> lines = Lines(Slurp(dir.File("t")));
  ASSERT_EQ(lines.size(), 10u) << Slurp(dir.File("t"));
  const std::string expected[] = {
      "serial open /dev/ttyUSB9 4800 baud, 8 data bits, 2 stop bits, CTS flow control",
      "serial failure: ",
      "serial open /dev/ttyUSB9 4800 baud, 8 data bits, 1 stop bit",
      "serial send LK;HD;MS;IF;\\r",
      "serial recv IF00014195000;",
      "serial line error: framing, parity, overrun or break",
      "serial failure: error 24: time-out",
      "serial send RX;",
      "serial failure: ",
      "serial close",
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(AfterStamp(lines[i]).substr(0, expected[i].size()), expected[i]) << i;
  }
  EXPECT_GT(AfterStamp(lines[1]).size(), expected[1].size());  // with the port's reason
}

}  // namespace
}  // namespace common
