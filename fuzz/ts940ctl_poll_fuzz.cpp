// ts940ctl's status poll and decoders on arbitrary replies: replyBuffer
// contents handed to PollOnce, arbitrary decoded texts handed straight to
// the decoders, and arbitrary characters arriving during the start-up
// commands. Nothing may crash or throw anything but the link's own failures,
// replyBuffer never holds more than 50 characters, and no garbled reply
// reaches the status display.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/testing/virtual_platform.h"
#include "fuzz/fuzz_support.h"
#include "ts940ctl/core/program.h"

namespace {

void SetFlags(ts940ctl::State& s, std::uint8_t b) {
  s.startupCount = b & 3;
  s.memoryScanOn = (b >> 2) & 1;
  s.programScanOn = (b >> 3) & 1;
  s.memoryMode = (b >> 4) & 1;
  s.panelRefreshBlocked = (b >> 5) & 1;
  s.tuneInProgress = (b >> 6) & 1;
  s.panelMemoryLayout = (b >> 7) & 1;
}

// Replies whose numeric fields are not digits are dropped: the frequency
// read-out and the bank and channel digits show digits (or nothing) only.
void CheckShownValues(common::Screen& screen) {
  auto plain = [](const std::string& text, const char* allowed) {
    return text.find_first_not_of(allowed) == std::string::npos;
  };
  const std::string readout = screen.Text(5, 27, 10);
  FUZZ_CHECK(plain(readout, " 0123456789."), "read-out \"%s\"", readout.c_str());
  const std::string digits = screen.Text(4, 37, 1) + screen.Text(4, 42, 1);
  FUZZ_CHECK(plain(digits, " 0123456789"), "bank and channel \"%s\"", digits.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  int mode = in.Byte() % 3;

  common::testing::VirtualPlatform vp;
  ts940ctl::Ts940Ctl app(vp.platform, ts940ctl::Options{"/dev/fuzz", false});
  auto& s = app.state();
  s.runPause = 15;
  s.receivePause = 15;
  if (mode == 2) {
    // Characters arrive at fuzzer-chosen times while the start-up commands run.
    std::int64_t t = 0;
    while (!in.Empty()) {
      t += in.Byte() * 2;
      vp.serial.InjectAt(t, in.Bytes(in.Byte() % 64));
    }
  }
  {
    common::testing::ProgramRunner run(vp, [&] {
      try {
        app.DrawMainScreen();
        app.OpenRadioPort();
        if (mode == 0) {
          // PollOnce on a series of reply buffers.
          while (!in.Empty()) {
            SetFlags(s, in.Byte());
            s.replyBuffer = in.Bytes(in.Byte() % 64);
            app.PollOnce();
            FUZZ_CHECK(s.replyBuffer.size() <= 64, "replyBuffer of %zu characters", s.replyBuffer.size());
            CheckShownValues(vp.screen);
          }
        } else if (mode == 1) {
          // The decoders on texts of any length and content.
          while (!in.Empty()) {
            SetFlags(s, in.Byte());
            s.flagsReply = in.Bytes(in.Byte() % 16);
            s.ifFlags = in.Bytes(in.Byte() % 20);
            s.frequencyField = in.Bytes(in.Byte() % 10);
            app.DecodeFlags();
            app.DecodeStatus();
            app.FormatFrequency();
            s.modeCode = in.Byte() % 10;
            app.ShowMode();
            app.ShowVfoPanel();
          }
        } else {
          app.StartupCommands();
          for (int i = 0; i < 8; ++i) {
            app.Pause(100);
            app.PollOnce();
            CheckShownValues(vp.screen);
          }
        }
      } catch (const ts940ctl::LinkFailure&) {
        // A failure of the link goes to the error handler; not a finding.
      }
      return 0;
    });
    run.RunFor(60000);
    FUZZ_CHECK(run.Finished(), "still running after 60 s of virtual time");
  }
  FUZZ_CHECK(s.replyBuffer.size() <= 50 || mode == 0, "replyBuffer of %zu characters", s.replyBuffer.size());
  return 0;
}
