// Fault soak of both programs on the virtual platform, where every fault of
// the link can be injected, including those a pseudo-terminal cannot carry:
// CTS/DSR dropping and line errors (framing, overrun, break). Virtual time,
// so hours of operation take seconds. The link cycles through silence,
// answers cut short, garbled bytes, bursts of unsolicited reports, modem
// lines off, line errors and the device gone; error screens are answered
// with a key once the link is healthy again, and after every fault a
// frequency change made on the transceiver must reach the screen. vantrel's
// "vantrel.def" and memory file must stay byte for byte as they were.
//   soak_virtual vantrel|ts940ctl SECONDS   (real seconds; at least one cycle)
// Exit status 0 when everything held, 1 on a finding.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/fault_phases.h"
#include "common/testing/virtual_platform.h"
#include "sim/sim_link.h"
#include "ts940ctl/core/program.h"
#include "vantrel/core/program.h"

namespace {

int gFindings = 0;

using Phase = bench::FaultPhase;

std::vector<Phase> Phases() {
  std::vector<Phase> v = bench::LinkFaultPhases();
  sim::Faults f;
  f.modemLinesOff = true;
  v.push_back({"CTS and DSR off", f});
  f = {};
  f.lineErrors = true;
  v.push_back({"line errors", f});
  f = {};
  f.gone = true;
  v.push_back({"device gone and back", f});
  return v;
}

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScreenHas(const common::Screen& screen, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (screen.Text(r).find(text) != std::string::npos) return true;
  return false;
}

std::string Dump(const common::Screen& screen) {
  std::string out;
  for (int r = 1; r <= 25; ++r) out += screen.Utf8Text(r) + "\n";
  return out;
}

std::string DisplayText(std::int64_t hz) {
  char buf[32];
  long long tens = hz / 10;
  std::snprintf(buf, sizeof buf, "%lld.%03lld.%02lld", tens / 100000, (tens / 100) % 1000, tens % 100);
  return buf;
}

int Soak(const std::string& program, int seconds) {
  const bool vantrel = program == "vantrel";
  char pattern[] = "/tmp/soak-virtual-XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  std::filesystem::current_path(pattern);
  std::string def = "DEFAULT.MRY 1", memory;
  for (int i = 0; i < 110; ++i) {
    char label[4];
    if (i < 90) {
      std::snprintf(label, sizeof label, "%02df", i);
    } else {
      std::snprintf(label, sizeof label, "%02d%c", 90 + (i - 90) / 2, (i - 90) % 2 ? 't' : 'r');
    }
    memory += std::string(label) + " 14.250.00 USB";
  }
  if (vantrel) {
    std::ofstream("vantrel.def", std::ios::binary) << def;
    std::ofstream("DEFAULT.MRY", std::ios::binary) << memory;
  }

  common::testing::VirtualPlatform vp;
  sim::LinkOptions options;
  options.pace = true;
  auto link = sim::MakeSimulatedLink(vantrel ? sim::Model::kTs440 : sim::Model::kTs940, options);
  vp.serial.SetPeer(link.get());
  std::unique_ptr<vantrel::Vantrel> v;
  std::unique_ptr<ts940ctl::Ts940Ctl> t;
  std::function<int()> body;
  if (vantrel) {
    v = std::make_unique<vantrel::Vantrel>(vp.platform, vantrel::Options{"/dev/soak", true});
    body = [&] { return v->Run(); };
  } else {
    t = std::make_unique<ts940ctl::Ts940Ctl>(vp.platform, ts940ctl::Options{"/dev/soak", false});
    body = [&] { return t->Run(); };
  }
  common::testing::ProgramRunner run(vp, body);
  bool healthy = true;
  const char* prompts[] = {"Press a key when you", "Press any key to continue", "HIT ANY KEY TO RESUME",
                           "Hit any key to continue", "Invalid: Press a Key"};
  // Runs ms of virtual time in steps, answering prompts while the link is healthy.
  auto drive = [&](std::int64_t ms) {
    for (std::int64_t done = 0; done < ms && !run.Finished(); done += 100) {
      run.RunFor(100);
      vp.serial.ClearWritten();
      if (!healthy) continue;
      for (const char* p : prompts) {
        if (ScreenHas(vp.screen, p)) {
          vp.keys.Type(vantrel ? " " : "k");
          break;
        }
      }
    }
  };
  std::int64_t hz = 14100000;
  auto responsive = [&](std::int64_t timeoutMs) {
    hz += 1230;
    link->AdvanceTo(vp.clock.NowMs());
    link->SetVfoFrequency(0, hz);
    std::string text = DisplayText(hz);
    for (std::int64_t done = 0; done < timeoutMs && !run.Finished(); done += 200) {
      if (ScreenHas(vp.screen, text)) return true;
      drive(200);
    }
    return ScreenHas(vp.screen, text);
  };
  auto finding = [&](const std::string& what) {
    ++gFindings;
    std::fprintf(stderr, "soak: FINDING: %s: %s\n%s", program.c_str(), what.c_str(), Dump(vp.screen).c_str());
  };

  try {
    drive(3000);
    if (!responsive(20000)) {
      finding("no frequency read-out after the start");
      return 1;
    }
    auto phases = Phases();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int cycles = 0;
    for (std::size_t i = 0; i < phases.size() || std::chrono::steady_clock::now() < end; ++i) {
      const Phase& ph = phases[i % phases.size()];
      if (i % phases.size() == 0) ++cycles;
      healthy = false;
      link->AdvanceTo(vp.clock.NowMs());
      link->SetFaults(ph.faults);
      drive(5000);
      link->SetFaults(sim::Faults{});
      healthy = true;
      if (run.Finished()) {
        finding(std::string("the program ended during \"") + ph.name + "\" with exit code " +
                std::to_string(run.ExitCode()));
        break;
      }
      if (!responsive(30000)) {
        finding(std::string("after \"") + ph.name + "\" a frequency change did not reach the screen in 30 s");
        break;  // what follows would only repeat it
      }
      if (cycles == 1) std::fprintf(stderr, "soak: %s: recovered from \"%s\"\n", program.c_str(), ph.name);
      if (t && t->link().replyBuffer.size() > 50) finding("replyBuffer holds more than 50 characters");
    }
    std::fprintf(stderr, "soak: %s: %d cycles, %.1f hours of virtual time\n", program.c_str(), cycles,
                 static_cast<double>(vp.clock.NowMs()) / 3.6e6);
  } catch (const std::exception& e) {
    finding(std::string("exception escaped the program: ") + e.what());
  } catch (...) {
    finding("a failure escaped the program (a LinkFailure or a device fault)");
  }
  if (vantrel) {
    if (Slurp("vantrel.def").substr(0, 13) != def) finding("vantrel.def changed");
    if (Slurp("DEFAULT.MRY") != memory) finding("DEFAULT.MRY changed");
  }
  std::error_code ec;
  std::filesystem::current_path("/tmp");
  std::filesystem::remove_all(pattern, ec);
  return gFindings ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: soak_virtual vantrel|ts940ctl SECONDS\n");
    return 2;
  }
  int rc = Soak(argv[1], std::atoi(argv[2]));
  std::fflush(stderr);
  // The program thread may still wait inside the runner; end without unwinding it.
  std::_Exit(rc);
}
