// vantrel's start-up on an arbitrary "vantrel.def" and an arbitrary memory
// file, against the simulated TS-440S, with the device given on the command
// line or chosen by the stored port. The program must reach its main
// screen, never write the memory file it only loads, and leave a
// configuration record it can read again: with a port digit when it asked
// for one, with the stored port byte unchanged when the device was given.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/vantrel_support.h"
#include "sim/sim_link.h"

namespace {

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string gTop;  // removed at exit

// A scratch directory a few levels down, so that relative names stay inside.
void EnterScratch() {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/vantrel-files-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    gTop = pattern;
    dir = gTop + "/a/b/c";
    std::filesystem::create_directories(dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::current_path("/tmp", ec);
      std::filesystem::remove_all(gTop, ec);
    });
  }
  std::error_code ec;
  std::filesystem::current_path(dir);
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  std::uint8_t flags = in.Byte();
  std::string def = in.Bytes(in.Byte() % 27);
  std::string memory = in.Rest();
  // Often name a real memory file, so that the loading path is taken.
  std::string fileName = "DEFAULT.MRY";
  if (flags & 1) {
    def.resize(std::max<std::size_t>(def.size(), 13), ' ');
    def.replace(0, 12, (flags & 2) ? "LOG1.mry    " : "DEFAULT.MRY ");
    if (flags & 2) fileName = "LOG1.mry";
  }
  if (flags & 4) def.resize(13, ' '), def[12] = '1';

  EnterScratch();
  if (!(flags & 8)) Put("vantrel.def", def);
  if (!(flags & 16)) Put(fileName, memory);
  const bool loads = (flags & 1) && !(flags & 8) && !(flags & 16) && def.size() >= 13;
  const bool deviceGiven = (flags & 32) != 0;
  const char portBefore = !(flags & 8) && def.size() >= 13 ? def[12] : ' ';
  const std::string before = Slurp(fileName);

  common::testing::VirtualPlatform vp;
  auto link = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{});
  vp.serial.SetPeer(link.get());
  vantrel::Vantrel app(vp.platform, deviceGiven ? vantrel::Options{"/dev/fuzz", true} : vantrel::Options{});
  for (std::int64_t t = 200; t < 20000; t += 500) vp.keys.TypeAt(t, "1");
  bool mainScreen = false;
  {
    common::testing::ProgramRunner run(vp, [&] { return app.Run(); });
    mainScreen = run.RunUntil([&] { return vp.screen.Text(25, 1, 8) == "1SELECT "; }, 20000, 100);
    FUZZ_CHECK(!run.Finished() || run.ExitCode() == 0, "the program ended with %d", run.ExitCode());
  }
  FUZZ_CHECK(mainScreen, "no main screen within 20 s");
  if (loads) {
    FUZZ_CHECK(Slurp(fileName) == before, "loading changed the memory file %s", fileName.c_str());
  }
  std::string after = Slurp("vantrel.def");
  FUZZ_CHECK(after.size() >= 13, "configuration record of %zu bytes", after.size());
  if (deviceGiven) {
    FUZZ_CHECK(after[12] == portBefore, "the stored port byte changed with a device given");
  } else {
    FUZZ_CHECK(after[12] == '1' || after[12] == '2', "no port digit stored");
  }
  for (const auto& e : app.state().memoryTable) FUZZ_CHECK(e.size() == 17, "memory entry of %zu characters", e.size());
  return 0;
}
