// The serial device going away (a USB adapter unplugged, EIO on the port)
// must not end vantrel: it is a link failure like a silent transceiver, shown
// in the "I/O Error" box, and after the device is back and a key is pressed
// the program starts again and follows the transceiver.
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

  vp.serial.SetGone(false);
  Type(" ");
  ASSERT_NO_THROW(ContinueToMainScreen());
  OnRadio([](sim::Ts440& r) { return r.SetVfoFrequency(0, 14123450); });
  EXPECT_TRUE(RunUntil([&] { return ScreenHas("14.123.45"); }, 5000))
      << "no status update after the device came back";
}

}  // namespace
}  // namespace vantrel::testing
