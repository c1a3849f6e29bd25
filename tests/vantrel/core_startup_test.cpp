// Start-up: configuration file, installation prompt, the exchange that
// learns both VFOs, the memory list at first use, and the main screen.
#include <string>
#include <vector>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

using StartupTest = VantrelScenario;

// The memory reads of a first start: channels 00-99, 90-99 twice.
std::string MemoryReads() {
  std::string reads;
  for (int n = 0; n < 100; ++n) {
    char nn[3];
    std::snprintf(nn, sizeof nn, "%02d", n);
    reads += std::string("mr00") + nn + ";";
    if (n >= 90) reads += std::string("mr10") + nn + ";";
  }
  return reads;
}

TEST_F(StartupTest, FirstStartInEmptyDirectory) {
  Start(Options{});
  RunFor(100);
  EXPECT_EQ(Text(4, 35, 12), "INSTALLATION");
  EXPECT_EQ(Text(6, 31, 19), "The 440 Vantrel has");
  EXPECT_EQ(ReadFile("vantrel.def"), std::string(13, ' '));
  EXPECT_EQ(vp.screen.BeepCount(), 3);

  // Anything but 1 or 2 is only echoed.
  for (const char* key : {"3", "x", "\r"}) {
    Type(key);
    RunFor(100);
    EXPECT_EQ(Text(4, 35, 12), "INSTALLATION") << key;
  }
  EXPECT_EQ(Text(14, 40, 1), "x");
  EXPECT_FALSE(vp.serial.IsOpen());

  Type("2");
  RunFor(1);
  EXPECT_EQ(ReadFile("vantrel.def"), std::string(12, ' ') + "2");
  EXPECT_EQ(vp.serial.LastSettings().device, "/dev/ttyS1");
  EXPECT_EQ(vp.serial.LastSettings().baud, 4800);
  EXPECT_EQ(vp.serial.LastSettings().stopBits, 1);

  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(Text(3, 50, 15), "THE 440 VANTREL");
  EXPECT_EQ(Text(22, 1, 31), "Press any key to continue . . .");
  EXPECT_EQ(Written(), "ai0;\rif;fn1;if;fn0;" + MemoryReads());
  EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY 2");
  const std::string file = ReadFile("DEFAULT.MRY");
  ASSERT_EQ(file.size(), 1870u);
  EXPECT_EQ(file.substr(0, 17), "00f  1.830.00 CW ");
  EXPECT_EQ(file.substr(90 * 17, 17), "90r 14.195.00 USB");
  EXPECT_EQ(file.substr(91 * 17, 17), "90t 14.225.00 USB");
  EXPECT_EQ(file.substr(109 * 17, 17), "99t  0.000.00    ");

  ClearWritten();
  Type(" ");
  ASSERT_TRUE(RunUntil([&] { return Text(3, 5, 13) == "14.195.00 USB"; }));
  EXPECT_EQ(Written().substr(0, 4), "ai1;");
  EXPECT_EQ(Text(13, 27, 17), "00f  1.830.00 CW ");
  EXPECT_EQ(Text(10, 16, 12), "DEFAULT.MRY ");
}

struct StartCase {
  const char* name;
  int function;
  std::string commands;  // up to "Press any key"
  kenwood::Mode modeA, modeB;
};

TEST_F(StartupTest, LearnsBothVfosFromEachFunction) {
  const std::vector<StartCase> cases = {
      {"VFO A", 0, "ai0;\rif;fn1;if;fn0;", kenwood::Mode::kUsb, kenwood::Mode::kLsb},
      {"VFO B", 1, "ai0;\rif;fn0;if;fn1;", kenwood::Mode::kUsb, kenwood::Mode::kLsb},
      {"memory", 2, "ai0;\rif;fn1;if;fn0;if;fn2;", kenwood::Mode::kUsb, kenwood::Mode::kLsb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    common::testing::VirtualPlatform platform;
    auto link = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{});
    link->ts440()->mutableState().function = c.function;
    platform.serial.SetPeer(link.get());
    WriteConfig("DEFAULT.MRY", '1');
    WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
    Vantrel program(platform.platform, Options{"/dev/simulated", true});
    common::testing::ProgramRunner run(platform, [&] { return program.Run(); });
    ASSERT_TRUE(run.RunUntil(
        [&] { return platform.screen.Text(1).find("Press any key") != std::string::npos ||
                     platform.screen.Text(22).find("Press any key") != std::string::npos; },
        5000));
    EXPECT_EQ(platform.serial.WrittenText(), c.commands);
    EXPECT_EQ(program.model().vfo[0].mode, c.modeA);
    EXPECT_EQ(program.model().vfo[1].mode, c.modeB);
    EXPECT_EQ(static_cast<int>(program.model().function()), c.function);
    EXPECT_EQ(link->ts440()->state().function, c.function) << "left on another function";
  }
}

TEST_F(StartupTest, PortDigitOrGivenDeviceChoosesTheDevice) {
  struct Case {
    char port;
    Options options;
    const char* device;
  } cases[] = {
      {'1', Options{}, "/dev/ttyS0"},
      {'2', Options{}, "/dev/ttyS1"},
      {'1', Options{"/dev/pts/7", true}, "/dev/pts/7"},
  };
  for (const auto& c : cases) {
    common::testing::VirtualPlatform platform;
    auto link = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{});
    platform.serial.SetPeer(link.get());
    WriteConfig("DEFAULT.MRY", c.port);
    WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
    Vantrel program(platform.platform, c.options);
    common::testing::ProgramRunner run(platform, [&] { return program.Run(); });
    run.RunFor(100);
    EXPECT_EQ(platform.serial.LastSettings().device, c.device);
  }
}

TEST_F(StartupTest, DamagedOrShortConfigurationLeadsToThePrompt) {
  struct Case {
    std::string contents;
    bool prompt;
  } cases[] = {
      {"", true},
      {"DEFAULT.MRY", true},
      {"DEFAULT.MRY x", true},
      {std::string(13, '\0'), true},
      {"DEFAULT.MRY 1", false},
      {"DEFAULT.MRY 2 trailing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    WriteFile("vantrel.def", c.contents);
    WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
    common::testing::VirtualPlatform platform;
    auto link = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{});
    platform.serial.SetPeer(link.get());
    Vantrel program(platform.platform, Options{});
    common::testing::ProgramRunner run(platform, [&] { return program.Run(); });
    run.RunFor(100);
    EXPECT_EQ(platform.screen.Text(4, 35, 12) == "INSTALLATION", c.prompt);
    if (c.prompt) {
      platform.keys.Type("1");
      run.RunFor(100);
      EXPECT_EQ(ReadFile("vantrel.def").substr(12, 1), "1");
      EXPECT_EQ(ReadFile("vantrel.def").size(), std::max<std::size_t>(13, c.contents.size()));
    }
  }
}

TEST_F(StartupTest, DeviceFromTheCommandLineSkipsThePromptAndKeepsTheDigit) {
  Start();  // as with --device or --sim
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(vp.screen.BeepCount(), 1) << "only \"Press any key\" beeps, no prompt";
  EXPECT_EQ(vp.serial.LastSettings().device, "/dev/simulated");
  EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY  ") << "no port digit stored";

  // A later start without a device asks for the port.
  common::testing::VirtualPlatform platform;
  Vantrel program(platform.platform, Options{});
  common::testing::ProgramRunner run(platform, [&] { return program.Run(); });
  run.RunFor(100);
  EXPECT_EQ(platform.screen.Text(4, 35, 12), "INSTALLATION");
}

TEST_F(StartupTest, StoredNameOfTwelveCharactersIsUsedWhole) {
  auto table = ClearedMemoryTable();
  table[0] = "00f  7.050.00 CW ";
  WriteFile("ABCDEFGH.MRY", MemoryFileBytes(table));
  WriteConfig("ABCDEFGH.MRY", '1');
  Start();
  ContinueToMainScreen();
  EXPECT_EQ(memory().fileName, "ABCDEFGH.MRY");
  EXPECT_EQ(Text(13, 27, 17), "00f  7.050.00 CW ");
  EXPECT_EQ(Text(10, 16, 12), "ABCDEFGH.MRY");
  EXPECT_EQ(Written().find("mr0001;"), std::string::npos) << "the transceiver's list was read";
}

TEST_F(StartupTest, StoredNameThatIsNoMemoryFileNameIsNotUsed) {
  WriteConfig("../x.MRY", '1');
  Start();
  ContinueToMainScreen();
  EXPECT_EQ(memory().fileName, "DEFAULT.MRY");
  EXPECT_EQ(ReadFile("vantrel.def"), "DEFAULT.MRY 1");
  EXPECT_EQ(ReadFile("DEFAULT.MRY").size(), 1870u);
  EXPECT_FALSE(std::filesystem::exists("../x.MRY"));
}

TEST_F(StartupTest, TimeOutDuringFirstUseSavesNothingAndForgetsTheName) {
  WriteConfig("", '1');
  SetSilent(true);
  Start();
  // Answer the two IF reads by hand, then let the memory reads go unanswered.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(RunUntil([&] { return Written().size() >= 5 + 3 + i * 7u; }, 1000));
    RunFor(10);
    vp.serial.Inject(IfRecord(14195000, "+0000", '0', '0', "00", '2', i == 0 ? '0' : '1', '0'));
  }
  ASSERT_TRUE(RunUntil([&] { return Written().find("mr0000;") != std::string::npos; }, 1000));
  RunFor(2900);
  EXPECT_FALSE(ScreenHas("I/O Error"));
  RunFor(200);
  // Still in the start-up: the box is centred, with its frame, on a
  // cleared screen.
  EXPECT_EQ(Text(3, 29, 25), "\xC9" + std::string(23, '\xCD') + "\xBB");
  EXPECT_EQ(Text(4, 37, 9), "I/O Error");
  EXPECT_EQ(Text(6, 31, 19), "The TS-440S has not");
  EXPECT_FALSE(ScreenHas("THE 440 VANTREL"));
  EXPECT_EQ(Text(15, 1, 5), std::string(5, ' ')) << "the logo was cleared";
  EXPECT_FALSE(Exists("DEFAULT.MRY"));

  // After a key the program starts again, title first, and reads the
  // transceiver's list again.
  SetSilent(false);
  Type(" ");
  RunFor(1);
  EXPECT_EQ(ReadFile("vantrel.def"), std::string(12, ' ') + "1");
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(Text(3, 50, 15), "THE 440 VANTREL");
  EXPECT_EQ(vp.serial.OpenCount(), 2);
  EXPECT_EQ(ReadFile("DEFAULT.MRY").size(), 1870u);
}

}  // namespace
}  // namespace vantrel::testing
