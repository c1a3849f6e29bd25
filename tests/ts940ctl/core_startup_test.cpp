// Start-up sequence, title screen and main screen of ts940ctl.
#include <gtest/gtest.h>

#include "tests/ts940ctl/fixture.h"

namespace ts940ctl::testing {
namespace {

TEST(Ts940Startup, TitleScreenWaitsForAKeyThenDrawsTheMainScreen) {
  Ts940Fixture fx;
  fx.Start();
  EXPECT_TRUE(fx.Shows(6, 24, "KENWOOD TS940S CONTROLLER PROGRAM", 7));
  EXPECT_TRUE(fx.Shows(12, 3,
                       "BE SURE BOTH THE TRANSCEIVER AND INTERFACE ARE POWERED UP BEFORE CONTINUING.",
                       14));
  EXPECT_TRUE(fx.Shows(25, 23, "        Hit any key to continue.     ", 0, 7));
  EXPECT_TRUE(fx.Shows(25, 70, "Vers. 1.2", 7));
  fx.RunFor(10000);
  EXPECT_EQ(fx.Written(), "") << "nothing is sent before the key";
  EXPECT_FALSE(fx.vp.serial.IsOpen());

  fx.PassTitle();
  fx.RunFor(1000);
  EXPECT_TRUE(fx.Shows(1, 22, "Kenwood TS940S Controller", 13));
  EXPECT_TRUE(fx.Shows(1, 65, "Vers. 1.2", 13));
  EXPECT_TRUE(fx.Shows(5, 17, "Frequency", 7));
  EXPECT_TRUE(fx.Shows(5, 41, "kHz", 7));
  EXPECT_EQ(fx.Text(2, 5, 1), "\xDA");
  EXPECT_EQ(fx.Text(2, 74, 1), "\xBF");
  EXPECT_EQ(fx.Text(13, 5, 70), "\xC0" + std::string(68, '\xC4') + "\xD9");
  EXPECT_EQ(fx.Text(3, 15, 38), "\xDA" + std::string(35, '\xC4') + "\xBF\xDA");
  EXPECT_EQ(fx.Text(6, 52, 19), "\xC0" + std::string(17, '\xC4') + "\xD9");
  EXPECT_EQ(fx.Text(8, 8, 2), "\xDA\xBF");
  EXPECT_EQ(fx.Text(9, 8, 2), "\xB3\xB3");
  EXPECT_EQ(fx.Text(10, 8, 2), "\xC0\xD9");
  EXPECT_EQ(fx.Text(12, 74, 1), "\xB3");
  EXPECT_EQ(fx.Text(18, 1, 80),
            std::string(14, '\xC4') + "\xC2" + std::string(14, '\xC4') + "\xC2" +
                std::string(14, '\xC4') + "\xC2" + std::string(11, '\xC4') + "\xC2" +
                std::string(23, '\xC4'));
  EXPECT_EQ(fx.Text(19, 1, 80),
            "F1 - MEMORY   \xB3" "F2 - SLOPE T. \xB3" "V - VFO-B     \xB3"
            "R - RIT    \xB3" "A| RT  - INC. FREQUENCY");
  EXPECT_EQ(fx.Text(23, 1, 80),
            "F9 - M. WRITE \xB3" "F10- SEND     \xB3" "Q - QUIT      \xB3"
            "* - SEND   \xB3" "W|  C  - CLR. OFF SET  ");
  for (int row = 19; row <= 23; ++row) {
    EXPECT_EQ(fx.Text(row, 58, 2), std::string(1, "ARROW"[row - 19]) + "|") << row;
  }
}

TEST(Ts940Startup, SendsTheStartupLinesWithTheirPausesAndFillsBothVfoLines) {
  Ts940Fixture fx;
  fx.radio().mutableState().vfoAFreq = 14195000;
  fx.radio().mutableState().vfoAMode = 2;
  fx.radio().mutableState().vfoBFreq = 7050000;
  fx.radio().mutableState().vfoBMode = 1;
  fx.Start();
  fx.PassTitle();
  fx.RunFor(400);  // start-up done, polling has begun

  const auto& chunks = fx.vp.serial.Written();
  ASSERT_GE(chunks.size(), 7u);
  const char* lines[] = {"SC0;LK0;LO;\r", "HD0;MS0;\r", "FN1;\r", "IF;\r", "FN0;\r", "IF;\r",
                         "LK;HD;MS;IF;\r"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(chunks[i].bytes, lines[i]) << i;
  EXPECT_EQ(chunks[1].atMs, chunks[0].atMs);
  EXPECT_EQ(chunks[2].atMs, chunks[1].atMs);
  EXPECT_EQ(chunks[3].atMs - chunks[2].atMs, 55);
  // After IF; the 120-count pause; the reply's collection may stretch it by
  // one receive pause (55 at the first start).
  EXPECT_GE(chunks[4].atMs - chunks[3].atMs, 120);
  EXPECT_LE(chunks[4].atMs - chunks[3].atMs, 120 + 55);
  EXPECT_EQ(chunks[5].atMs, chunks[4].atMs);
  EXPECT_GE(chunks[6].atMs - chunks[5].atMs, 75);

  // Both VFOs in the panel: VFO A in use, so it is the live line 5.
  EXPECT_TRUE(fx.Shows(4, 53, "V-B  7.050.00 LS"));
  EXPECT_TRUE(fx.Shows(5, 53, "V-A 14.195.00 US"));
  EXPECT_EQ(fx.model().vfoB.hz, 7050000);
  EXPECT_EQ(fx.model().vfoA.hz, 14195000);
  EXPECT_EQ(fx.app->link().receivePause, 15);
  EXPECT_FALSE(fx.app->keyboard().Locked());
}

TEST(Ts940Startup, KeyboardIsLockedUntilTheSecondDecode) {
  Ts940Fixture fx;
  fx.Start();
  fx.PassTitle();
  // Just after the first IF; has been answered and decoded.
  fx.RunUntil([&] { return fx.app->statusScreen().decodes == 1; }, 1000, 1);
  EXPECT_TRUE(fx.app->keyboard().Locked());
  fx.vp.keys.Type("Q");  // typed while locked: lost
  fx.RunUntil([&] { return fx.app->statusScreen().decodes == 2; }, 1000, 1);
  EXPECT_FALSE(fx.app->keyboard().Locked());
  fx.RunFor(1000);
  EXPECT_FALSE(fx.run->Finished()) << "a key typed while locked reached the program";
  EXPECT_EQ(fx.CountWritten("LO;"), 0) << "QUIT ran";
}

TEST(Ts940Startup, ReachesThePollingMainScreen) {
  Ts940Fixture fx;
  fx.StartToMainScreen();
  EXPECT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
  EXPECT_TRUE(fx.Shows(8, 23, "USB"));
  EXPECT_TRUE(fx.Shows(4, 25, " VFO-A      1   "));
  EXPECT_TRUE(fx.Shows(11, 7, "RCV"));
  EXPECT_TRUE(fx.Shows(5, 66, " US"));
}

}  // namespace
}  // namespace ts940ctl::testing
