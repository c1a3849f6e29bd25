// On the device-fault screen (code 25) the operator may press a key before
// the unplugged device is back. Reopening a device that is not there yet must
// lead to an error screen that can be resumed again, not end the program.
#include "tests/ts940ctl/fixture.h"

namespace ts940ctl::testing {
namespace {

TEST(ReopenMissingDevice, KeyBeforeTheDeviceIsBackDoesNotEndTheProgram) {
  Ts940Fixture f;
  f.StartToMainScreen();
  f.vp.serial.SetGone(true);
  f.RunFor(2000);
  ASSERT_TRUE(f.vp.screen.Text(15, 20, 41) == "An error #25 (DEVICE FAULT) has occurred.")
      << "no device-fault screen: " << f.vp.screen.Utf8Text(15);
  // The device node is gone: opening it fails as with no such device.
  f.vp.serial.SetGone(false);
  f.vp.serial.FailOpen(true, common::SerialErrorKind::kNoDevice);
  f.Type("k", 2000);
  ASSERT_FALSE(f.run->Finished()) << "the program ended: " << f.vp.screen.Utf8Text(15);
  // Now it is back: a key resumes polling.
  f.vp.serial.FailOpen(false);
  f.Type("k", 3000);
  f.ClearWritten();
  f.RunFor(1000);
  EXPECT_NE(f.Written().find("LK;HD;MS;IF;\r"), std::string::npos) << "no polling after the device came back";
}

}  // namespace
}  // namespace ts940ctl::testing
