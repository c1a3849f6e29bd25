// vantrel's status update on arbitrary IF records and answers: the report and
// the "fa;", "fb;" and memory answers come from the fuzzer, with the lengths
// the program expects or any other. Three updates run in a row so that the
// change detection sees old and new values. Afterwards the source lines and
// the layout row must still be well-formed.
#include <cstddef>
#include <cstdint>

#include "fuzz/vantrel_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  int updates = 1 + in.Byte() % 3;
  auto chunks = fuzz::Answers(in, {38, 14, 14, 24, 24}, 16);

  common::testing::VirtualPlatform vp;
  fuzz::ScriptedPeer peer(chunks, true);
  vp.serial.SetPeer(&peer);
  vp.serial.Open(common::SerialSettings{"/dev/fuzz", 4800, 1});
  vantrel::Vantrel app(vp.platform, vantrel::Options{"/dev/fuzz", true});
  fuzz::InitAfterStartup(app.state());
  fuzz::KeysForPrompts(vp, 40000);
  {
    common::testing::ProgramRunner run(vp, [&] {
      app.DrawMainScreen();
      for (int i = 0; i < updates; ++i) {
        app.StatusUpdate();
        if (app.state().restartRequested) break;
      }
      return 0;
    });
    run.RunFor(40000);
    FUZZ_CHECK(run.Finished(), "status update still running after 40 s");
  }
  const auto& s = app.state();
  FUZZ_CHECK(s.layoutRow >= 0 && s.layoutRow < 14, "layoutRow %d", s.layoutRow);
  for (const auto& line : s.sourceLine) FUZZ_CHECK(line.size() == 16, "source line of %zu characters", line.size());
  FUZZ_CHECK(s.functionCode >= 0 && s.functionCode <= 2, "functionCode %d", s.functionCode);
  return 0;
}
