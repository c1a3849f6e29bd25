// The memory backup modes as operators run them: ts940ctl --save-memory and
// --load-memory against radiosim (a transceiver that goes silent part-way
// included), and vantrel's --export-memory/--import-memory command line.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/support/background_process.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/ser2net_server.h"

namespace e2e {
namespace {

// Runs the batch memory modes as child processes and judges them by exit status, printed text and
// the files they leave. For ts940ctl, the commands the simulator logged count as well, while the
// vantrel test works on files alone. Each test makes its own scratch directory, and its own
// simulator where it needs one, so nothing carries over between tests. Inside a test the order
// matters, because later steps rely on the files, stored channels and command counts left by
// earlier ones.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char kHeader[] =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,Mode,TStep,Skip,"
    "Comment,URCALL,RPT1CALL,RPT2CALL\n";

TEST(MemoryCsvBatchTest, Ts940SaveLoadAndSaveAgain) {
  RadioSim sim;
  ASSERT_TRUE(sim.Start("ts940")) << sim.error();
  TempDir dir;
  const std::string ts940ctl = BinPath("ts940ctl");

  RunResult save = RunProgram({ts940ctl, "--device", sim.device(), "--save-memory", dir.File("a.csv")}, 20000);
  ASSERT_EQ(save.status, 0) << save.output;
  // Captured output is no terminal, so each progress step is expected as a line of its own; the
  // terminal test further down expects a carriage return instead.
  EXPECT_NE(save.output.find("Reading channel 17 of 40\n"), std::string::npos) << save.output;
  // The whole file is compared, so a channel without a row here, such as locations 4 to 8, must be
  // left out and not written as an empty row.
  EXPECT_EQ(ReadBytes(dir.File("a.csv")),
            std::string(kHeader) +
                "0,,14.350000,,0.000000,,88.5,88.5,023,NN,USB,5.00,,bank 1 channel 0,,,\n"
                "1,,7.050000,,0.000000,,88.5,88.5,023,NN,CW,5.00,,bank 1 channel 1,,,\n"
                "2,,3.700000,,0.000000,,88.5,88.5,023,NN,LSB,5.00,,bank 1 channel 2,,,\n"
                "3,,21.200000,,0.000000,,88.5,88.5,023,NN,USB,5.00,,bank 1 channel 3,,,\n"
                "9,,14.000000,,0.000000,,88.5,88.5,023,NN,USB,5.00,,bank 1 channel 9,,,\n");

  // As a spreadsheet saves it: CR LF, a byte-order mark, columns of its own.
  WriteBytes(dir.File("edit.csv"),
            "\xEF\xBB\xBF" "Frequency,Location,Mode,Notes\r\n14.08,1,RTTY,\"digital, 20 m\"\r\n"
            "29.6,39,FM,\r\n0.15,20,AM,\r\n");
  RunResult load = RunProgram({ts940ctl, "--device", sim.device(), "--load-memory", dir.File("edit.csv")}, 20000);
  ASSERT_EQ(load.status, 0) << load.output;
  EXPECT_NE(load.output.find("Writing channel 3 of 3\n"), std::string::npos) << load.output;
  const std::string received = sim.Received();
  // The location splits into bank and channel: 1 is bank 1 channel 01, 39 is bank 4 channel 09, 20
  // is bank 3 channel 00. Then come eleven digits of hertz and a mode digit, so 14.08 RTTY gives
  // 1, 01, 00014080000, 6.
  EXPECT_NE(received.find("MW0101000140800006" "00000;\r"), std::string::npos) << received;
  EXPECT_NE(received.find("MW0409000296000004" "00000;\r"), std::string::npos) << received;
  EXPECT_NE(received.find("MW0300000001500005" "00000;\r"), std::string::npos) << received;

  save = RunProgram({ts940ctl, "--device", sim.device(), "--save-memory", "-"}, 20000);
  ASSERT_EQ(save.status, 0) << save.output;
  EXPECT_NE(save.output.find("\n0,,14.350000,"), std::string::npos) << save.output;  // not listed: kept
  // The leading line break ties the match to the start of a row; without it, location 1 could also
  // match the end of 21 or 31.
  EXPECT_NE(save.output.find("\n1,,14.080000,,0.000000,,88.5,88.5,023,NN,RTTY,"), std::string::npos);
  EXPECT_NE(save.output.find("\n20,,0.150000,,0.000000,,88.5,88.5,023,NN,AM,"), std::string::npos);
  EXPECT_NE(save.output.find("\n39,,29.600000,,0.000000,,88.5,88.5,023,NN,FM,"), std::string::npos);

  // A file with one bad row is refused whole: nothing reaches the set.
  WriteBytes(dir.File("bad.csv"), std::string(kHeader) + "5,,7.1,,,,,,,,CW,,,,,,\n6,,7.1,split,7.2,,,,,,CW,,,,,,\n");
  // The log still holds the three writes of the good load, so the refusal is shown by an unchanged
  // count, not by a count of zero.
  const std::size_t writes = Count(sim.Received(), "MW");
  load = RunProgram({ts940ctl, "--device", sim.device(), "--load-memory", dir.File("bad.csv")}, 20000);
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.output, "ts940ctl: " + dir.File("bad.csv") + ":3: location 6 cannot hold a split\n");
  EXPECT_EQ(Count(sim.Received(), "MW"), writes);
  // "-" is the standard input, here /dev/null: not even a header.
  load = RunProgram({ts940ctl, "--device", sim.device(), "--load-memory", "-"}, 20000);
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.output, "ts940ctl: standard input: no header line\n");
}

TEST(MemoryCsvBatchTest, Ts940GoingSilentLeavesTheFileAsItWas) {
  RadioSim sim;
  // Pacing slows the simulator to the speed of the line, leaving time to stop it while a transfer
  // is still under way.
  ASSERT_TRUE(sim.Start("ts940", {"--pace"})) << sim.error();
  TempDir dir;
  WriteBytes(dir.File("old.csv"), "the backup of last week\n");
  BackgroundProcess save;
  save.Start({BinPath("ts940ctl"), "--device", sim.device(), "--save-memory", dir.File("old.csv")});
  // Ten read commands are enough to be inside the transfer and well short of all 40 channels.
  ASSERT_TRUE(sim.WaitForReceived([](const std::string& r) { return Count(r, "MR0") >= 10; }, 10000));
  // A stopped process keeps its pseudo-terminal open, so the program meets silence and not a
  // closed device. The simulator is resumed once the program has ended, because the load below
  // uses it again.
  ASSERT_EQ(::kill(sim.pid(), SIGSTOP), 0);
  const int status = save.WaitExit(10000);
  ::kill(sim.pid(), SIGCONT);
  EXPECT_EQ(status, 1) << save.Output();
  EXPECT_NE(save.Output().find(": the transceiver does not answer (channel "), std::string::npos) << save.Output();
  EXPECT_NE(save.Output().find(dir.File("old.csv") + " is left as it was\n"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir.File("old.csv")), "the backup of last week\n");
  // No temporary file is left beside it.
  EXPECT_EQ(RunProgram({"/bin/ls", dir.path()}, 5000).output, "old.csv\n");


  // Loading stops at the first channel that is not answered, and says how
  // far it came.
  std::string forty = "Location,Frequency,Mode\n";
  // Fills all 40 locations; the frequencies repeat every ten, so location 13 gets 7.03 MHz.
  for (int i = 0; i < 40; ++i) forty += std::to_string(i) + ",7.0" + std::to_string(i % 10) + ",CW\n";
  WriteBytes(dir.File("forty.csv"), forty);
  const std::size_t writes = Count(sim.Received(), "MW");
  BackgroundProcess load;
  load.Start({BinPath("ts940ctl"), "--device", sim.device(), "--load-memory", dir.File("forty.csv")});
  // Waits for five writes beyond the earlier count. Where the stop lands varies from run to run,
  // so the message is matched without its number of channels.
  ASSERT_TRUE(sim.WaitForReceived([&](const std::string& r) { return Count(r, "MW") >= writes + 5; }, 10000));
  ASSERT_EQ(::kill(sim.pid(), SIGSTOP), 0);
  const int loadStatus = load.WaitExit(10000);
  ::kill(sim.pid(), SIGCONT);
  EXPECT_EQ(loadStatus, 1) << load.Output();
  EXPECT_NE(load.Output().find(" of 40 channels were written and verified before\n"), std::string::npos)
      << load.Output();

  // A device that is not there: one line, exit 1.
  RunResult missing =
      RunProgram({BinPath("ts940ctl"), "--device", dir.File("none"), "--save-memory", dir.File("x.csv")}, 10000);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(Count(missing.output, "\n"), 1u) << missing.output;
  // A device that cannot be opened must not leave an empty backup file behind.
  EXPECT_FALSE(std::ifstream(dir.File("x.csv")).good());
}

TEST(MemoryCsvBatchTest, Ts940SavesThroughSer2net) {
  if (Ser2netServer::Program().empty()) GTEST_SKIP() << "ser2net is not installed";
  RadioSim sim;
  ASSERT_TRUE(sim.Start("ts940")) << sim.error();
  TempDir dir;
  // ser2net reports CTS and DSR off for a pseudo-terminal: --no-handshake.
  Ser2netServer server(sim.device(), Ser2netServer::Accepter::kRfc2217, "4800n82", dir.path());
  ASSERT_TRUE(server.Start()) << server.error();
  RunResult save = RunProgram(
      {BinPath("ts940ctl"), "--device", server.Url(), "--no-handshake", "--save-memory", dir.File("a.csv")}, 20000);
  ASSERT_EQ(save.status, 0) << save.output;
  // Location 9 is the last row of the full listing in the first test, so finding it shows the save
  // got past the earlier channels.
  EXPECT_NE(ReadBytes(dir.File("a.csv")).find("\n9,,14.000000,,0.000000,"), std::string::npos);
}

TEST(MemoryCsvBatchTest, Ts940DrawsABarOnATerminal) {
  RadioSim sim;
  ASSERT_TRUE(sim.Start("ts940")) << sim.error();
  TempDir dir;
  PtyTerminal terminal;
  terminal.Start({BinPath("ts940ctl"), "--device", sim.device(), "--save-memory", dir.File("a.csv")});
  ASSERT_TRUE(terminal.WaitExit(20000));
  EXPECT_EQ(terminal.ExitStatus(), 0);
  // The bar has 30 cells: 20 of 40 channels fill 30 * 20 / 40 = 15 of them.
  EXPECT_NE(terminal.Output().find("\rReading channel 20 of 40 [###############...............]"),
            std::string::npos)
      << terminal.Output();
  // Each step redraws the same line after a carriage return, so the whole run may print just one
  // line break.
  EXPECT_EQ(Count(terminal.Output(), "\n"), 1u);
}

TEST(MemoryCsvBatchTest, VantrelCommandLine) {
  TempDir dir;
  const std::string vantrel = BinPath("vantrel");
  WriteBytes(dir.File("in.csv"), "Location,Frequency,Mode,Duplex,Offset,Comment\n95,21.08,RTTY,split,21.08,TX mode CW\n");
  RunResult r = RunProgram({vantrel, "--import-memory", dir.File("in.csv"), dir.File("A.MRY")}, 10000);
  ASSERT_EQ(r.status, 0) << r.output;
  // Records are 17 bytes, so this reads records 100 and 101, the receive and transmit halves of
  // location 95. RTTY is stored as FSK, and the transmit mode comes from the comment "TX mode CW",
  // padded to three characters.
  EXPECT_EQ(ReadBytes(dir.File("A.MRY")).substr(100 * 17, 34), "95r 21.080.00 FSK95t 21.080.00 CW ");
  r = RunProgram({vantrel, "--export-memory", dir.File("A.MRY"), dir.File("out.csv")}, 10000);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ReadBytes(dir.File("out.csv")),
            std::string(kHeader) + "95,,21.080000,split,21.080000,,88.5,88.5,023,NN,RTTY,5.00,,TX mode CW,,,\n");
  // A.MRY exists by now, so the import has to fail; the same command with --force then succeeds.
  r = RunProgram({vantrel, "--import-memory", dir.File("out.csv"), dir.File("A.MRY")}, 10000);
  EXPECT_EQ(r.status, 1);
  r = RunProgram({vantrel, "--import-memory", dir.File("out.csv"), dir.File("A.MRY"), "--force"}, 10000);
  EXPECT_EQ(r.status, 0) << r.output;

  // One argument too few, an option that does not belong, and --force on an export. Status 2 with
  // the usage text sets these apart from the status 1 of a refused import.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--export-memory", dir.File("A.MRY")},
           {"--import-memory", "a.csv", "B.MRY", "--sim"},
           {"--export-memory", "A.MRY", "a.csv", "--force"}}) {
    std::vector<std::string> argv = {vantrel};
    argv.insert(argv.end(), args.begin(), args.end());
    r = RunProgram(argv, 10000);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("Usage: vantrel"), std::string::npos);
  }
  r = RunProgram({vantrel, "--help"}, 10000);
  EXPECT_NE(r.output.find("  --import-memory FILE.csv NAME.MRY [--force]\n"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace e2e
