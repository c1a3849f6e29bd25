// ts940ctl's status poll and decoders on arbitrary input: characters on the
// line taken by PollOnce, arbitrary typed reports handed straight to the
// decoders and the display, and arbitrary characters arriving during the
// start-up commands. Nothing may crash or throw anything but the link's own
// failures, the reply buffer never holds more than 50 characters, and no
// garbled reply reaches the status display.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/testing/virtual_platform.h"
#include "fuzz/fuzz_support.h"
#include "ts940ctl/core/program.h"

namespace {

// The situation the display may be in: start-up or running, scans, memory
// operation, a blocked live line, the tuner, the panel's memory layout.
void SetSituation(ts940ctl::Ts940Ctl& app, std::uint8_t b) {
  ts940ctl::RadioModel& model = app.TestModel();
  ts940ctl::StatusScreen& shown = app.TestStatusScreen();
  shown.decodes = b & 3;
  model.memoryScan = (b >> 2) & 1;
  model.programScan = (b >> 3) & 1;
  model.onMemory = (b >> 4) & 1;
  shown.panelRefreshBlocked = (b >> 5) & 1;
  model.tuning = (b >> 6) & 1;
  shown.panelMemoryLayout = (b >> 7) & 1;
}

// A report with every field taken from the input, in and beyond the ranges
// the reading gives.
kenwood::IfReport AnyReport(fuzz::Input& in) {
  kenwood::IfReport r;
  r.frequencyHz = (std::int64_t{in.Byte()} << 24 | in.Byte() << 16 | in.Byte() << 8 | in.Byte()) * 10;
  r.offsetHz = (in.Byte() << 8 | in.Byte()) % 20000 - 10000;
  const std::uint8_t flags = in.Byte();
  r.rit = flags & 1;
  r.xit = flags & 2;
  r.transmitting = flags & 4;
  r.scan = flags & 8;
  r.split = flags & 16;
  r.memoryBank = in.Byte() % 12;
  r.memoryChannel = in.Byte() % 12;
  r.mode = static_cast<kenwood::Mode>(in.Byte() % 7);
  r.function = static_cast<kenwood::Function>(in.Byte() % 3);
  return r;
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
          // PollOnce on a series of arrivals: each is in the buffer when the
          // poll looks at it.
          while (!in.Empty()) {
            SetSituation(app, in.Byte());
            vp.serial.Inject(in.Bytes(in.Byte() % 64));
            app.PollOnce();
            FUZZ_CHECK(app.link().replyBuffer.size() <= 50, "reply buffer of %zu characters",
                       app.link().replyBuffer.size());
            CheckShownValues(vp.screen);
          }
        } else if (mode == 1) {
          // The decoders and the display on reports of any content.
          while (!in.Empty()) {
            SetSituation(app, in.Byte());
            const std::uint8_t flags = in.Byte();
            app.DecodeFlags(kenwood::Ts940PollReply{
                .lock = (flags & 1) != 0, .hold = (flags & 2) != 0, .memoryScan = (flags & 4) != 0, .status = {}});
            if (flags & 8) {
              app.DecodeStatus(std::nullopt);
            } else {
              app.DecodeStatus(AnyReport(in));
            }
            app.ShowReadout();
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
  FUZZ_CHECK(app.link().replyBuffer.size() <= 50, "reply buffer of %zu characters", app.link().replyBuffer.size());
  return 0;
}
