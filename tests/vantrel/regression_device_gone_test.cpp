// The serial device going away (a USB adapter unplugged, EIO on the port)
// must not end vantrel: it is a link failure like a silent transceiver, shown
// in the "I/O Error" box, and after the device is back and a key is pressed
// the program starts again and follows the transceiver. A device that is
// still missing at the restart keeps the box up, a new try at each key,
// until it is back or the operator ends the program with Esc.
#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

class DeviceGone : public VantrelScenario {};

TEST_F(DeviceGone, UnpluggedDeviceShowsTheErrorBoxAndRecovers) {
  StartToMainScreen();
  vp.serial.SetGone(true);
  OnRadio([](sim::Ts440& r) { return r.Knob(3); });
  ASSERT_NO_THROW(RunFor(5000)) << "a device fault escaped the program";
  ASSERT_FALSE(Finished()) << "the program ended when the device went away";
  EXPECT_TRUE(ScreenHas("I/O Error"));

  // Still unplugged when the key is pressed: the open fails again.
  vp.serial.FailOpen(true);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Type(" ");
    ASSERT_NO_THROW(RunFor(1000)) << "a failed open escaped the program";
    ASSERT_FALSE(Finished()) << "the program ended while the device was missing";
    EXPECT_EQ(Text(4, 37, 9), "I/O Error");
    EXPECT_EQ(Text(25, 1, 28), "Esc or F10: quit the Vantrel");
  }

  vp.serial.SetGone(false);
  vp.serial.FailOpen(false);
  Type(" ");
  ASSERT_NO_THROW(ContinueToMainScreen());
  OnRadio([](sim::Ts440& r) { return r.SetVfoFrequency(0, 14123450); });
  EXPECT_TRUE(RunUntil([&] { return ScreenHas("14.123.45"); }, 5000))
      << "no status update after the device came back";
}

TEST_F(DeviceGone, EscWhileTheDeviceIsStillMissingEndsTheProgram) {
  StartToMainScreen();
  vp.serial.SetGone(true);
  OnRadio([](sim::Ts440& r) { return r.Knob(3); });
  RunFor(5000);
  vp.serial.FailOpen(true);
  Type(" ");
  RunFor(1000);
  ASSERT_EQ(Text(4, 37, 9), "I/O Error");
  Type("\x1b");
  ASSERT_TRUE(RunUntil([&] { return Finished(); }, 1000));
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(app().ExitMessage(), "vantrel: /dev/simulated: cannot open (simulated failure)\n");
}

}  // namespace
}  // namespace vantrel::testing
