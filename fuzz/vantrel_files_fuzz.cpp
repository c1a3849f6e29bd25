// vantrel's start-up on an arbitrary "vantrel.def" and an arbitrary memory
// file (sometimes a link to one outside the directory), against the
// simulated TS-440S, with the device given on the command line or chosen by
// the stored port. The program must reach its main screen, never write a
// memory file that holds records, never touch anything outside its
// directory, and leave a configuration record it can read again: with a
// port digit when it asked for one, with the stored port byte unchanged
// when the device was given.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Every entry below gTop other than the scratch directory's own contents.
std::vector<std::string> OutsideEntries() {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(gTop, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    if (path.rfind(gTop + "/a/b/c/", 0) == 0) {
      it.disable_recursion_pending();
      continue;
    }
    found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  return found;
}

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
  std::filesystem::remove(gTop + "/a/b/outside.MRY", ec);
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
  // The memory file itself, or a link to one outside the directory.
  const bool linked = (flags & 64) != 0;
  const std::string outside = gTop + "/a/b/outside.MRY";
  if (linked) {
    Put(outside, memory);
    std::filesystem::create_symlink("../outside.MRY", fileName);
  } else if (!(flags & 16)) {
    Put(fileName, memory);
  }
  // A memory file with records is only ever read at start-up, whatever the
  // configuration names.
  const bool kept = !(flags & 16) && !linked && !memory.empty();
  const bool deviceGiven = (flags & 32) != 0;
  const char portBefore = !(flags & 8) && def.size() >= 13 ? def[12] : ' ';
  const std::string before = Slurp(fileName);
  const std::vector<std::string> outsideBefore = OutsideEntries();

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
  if (kept) {
    FUZZ_CHECK(Slurp(fileName) == before, "the start-up changed the memory file %s", fileName.c_str());
  }
  if (linked) {
    FUZZ_CHECK(Slurp(outside) == memory, "a linked memory file's target was written");
    FUZZ_CHECK(std::filesystem::is_symlink(fileName), "a linked memory file was replaced");
  }
  FUZZ_CHECK(OutsideEntries() == outsideBefore, "something outside the directory was created or removed");
  // A record the program wrote is whole; a short one it had no reason to
  // write stays as it was.
  std::string after = Slurp("vantrel.def");
  FUZZ_CHECK(after.size() >= 13 || (!(flags & 8) && after == def), "configuration record cut to %zu bytes",
             after.size());
  const char portAfter = after.size() >= 13 ? after[12] : ' ';
  if (deviceGiven) {
    FUZZ_CHECK(portAfter == portBefore, "the stored port byte changed with a device given");
  } else {
    FUZZ_CHECK(portAfter == '1' || portAfter == '2', "no port digit stored");
  }
  for (const auto& e : app.memory().table) FUZZ_CHECK(e.size() == 17, "memory entry of %zu characters", e.size());
  return 0;
}
