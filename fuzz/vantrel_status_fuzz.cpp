// vantrel's status update on arbitrary IF records and answers: the report and
// the "fa;", "fb;" and memory answers come from the fuzzer, with the lengths
// the program expects or any other. Three updates run in a row so that the
// change detection sees old and new values. Afterwards the source lines and
// the layout row must still be well-formed, and nothing garbled may have
// reached the source lines or the kept IF record.
#include <cstddef>
#include <cstdint>

#include "fuzz/vantrel_support.h"
#include "kenwood/status_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  int updates = 1 + in.Byte() % 3;
  auto chunks = fuzz::Answers(in, {38, 14, 14, 24, 24}, 16);

  common::testing::VirtualPlatform vp;
  fuzz::ScriptedPeer peer(chunks, true);
  vp.serial.SetPeer(&peer);
  vp.serial.Open(common::SerialSettings{"/dev/fuzz", 4800, 1});
  vantrel::Vantrel app(vp.platform, vantrel::Options{"/dev/fuzz", true});
  fuzz::InitAfterStartup(app);
  fuzz::KeysForPrompts(vp, 40000);
  {
    common::testing::ProgramRunner run(vp, [&] {
      app.DrawMainScreen();
      try {
        for (int i = 0; i < updates; ++i) app.StatusUpdate();
      } catch (const vantrel::LinkFailure&) {
        // a time-out ends the updates, as it would with a restart
      }
      return 0;
    });
    run.RunFor(40000);
    FUZZ_CHECK(run.Finished(), "status update still running after 40 s");
  }
  const auto& display = app.display();
  FUZZ_CHECK(display.layoutRow >= 0 && display.layoutRow < 14, "layoutRow %d", display.layoutRow);
  for (const auto& sourceLine : display.lines) {
    const std::string line = sourceLine.Text();
    FUZZ_CHECK(line.size() == 16, "source line of %zu characters", line.size());
    // Nothing garbled is drawn: a frequency is blank or "MM.kkk.hh" of digits.
    const std::string f = line.substr(0, 9);
    bool digits = (f[0] == ' ' || (f[0] >= '0' && f[0] <= '9')) && f[2] == '.' && f[6] == '.';
    for (int i : {1, 3, 4, 5, 7, 8}) digits = digits && f[static_cast<std::size_t>(i)] >= '0' && f[static_cast<std::size_t>(i)] <= '9';
    FUZZ_CHECK(f == std::string(9, ' ') || digits, "source line frequency \"%s\"", f.c_str());
  }
  // The model holds what the transceiver sent, each field within its range.
  const auto& model = app.model();
  FUZZ_CHECK(model.status.has_value(), "no status after the start");
  const std::string status = model.status->Encode();
  FUZZ_CHECK(kenwood::IfReport::Parse(status) == model.status, "status out of range: \"%s\"", status.c_str());
  const int function = static_cast<int>(model.function());
  FUZZ_CHECK(function >= 0 && function <= 2, "function %d", function);
  return 0;
}
