// Fault soak of the real programs: each runs in a pseudo-terminal against the
// simulated transceiver on a second pseudo-terminal, while the link cycles
// through silence, answers cut short, garbled bytes, bursts of unsolicited
// reports and the device going away and coming back. Error screens are
// answered with a key, as an operator would. After every fault the link is
// healed and a frequency change made on the transceiver must reach the
// screen. At the end: the resident size has not grown, the files are intact,
// and after QUIT the program has ended with 0 and restored the terminal.
//   soak_run BIN_DIR vantrel|ts940ctl SECONDS
// Exit status 0 when everything held, 1 on a finding (described on stderr).
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/fault_phases.h"
#include "bench/harness.h"

namespace {

using bench::ProgramPty;
using bench::RunFor;
using bench::RunUntil;
using bench::ScratchDir;
using bench::SerialSim;

int gFindings = 0;

void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::fprintf(stderr, "soak: ");
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
}

void Finding(ProgramPty* p, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Finding(ProgramPty* p, const char* fmt, ...) {
  ++gFindings;
  va_list ap;
  va_start(ap, fmt);
  std::fprintf(stderr, "soak: FINDING: ");
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  if (p) std::fprintf(stderr, "%s", p->Dump().c_str());
}

struct Phase {
  const char* name;
  sim::Faults faults;
  bool unplug = false;
};

std::vector<Phase> Phases() {
  std::vector<Phase> v;
  for (const auto& p : bench::LinkFaultPhases()) v.push_back({p.name, p.faults});
  v.push_back({"device gone and back", sim::Faults{}, true});
  return v;
}

// Texts that ask the operator for a key.
bool AnswerPrompts(ProgramPty& p, bool vantrel) {
  const char* prompts[] = {"Press a key when you", "Press any key to continue", "HIT ANY KEY TO RESUME",
                           "Invalid: Press a Key", "Hit any key to continue"};
  for (const char* text : prompts) {
    if (p.Shows(text)) {
      p.Send(vantrel ? " " : "k");
      return true;
    }
  }
  return false;
}

// Services the program for ms, answering prompts (at most one key per 300 ms).
void Drive(ProgramPty& p, SerialSim& serial, bool vantrel, int ms) {
  std::int64_t end = bench::NowUs() + ms * 1000LL;
  std::int64_t nextKey = 0;
  while (bench::NowUs() < end && p.Alive()) {
    RunFor(p, &serial, 50);
    // An operator answers an error screen once the device is back.
    if (serial.Plugged() && bench::NowUs() >= nextKey && AnswerPrompts(p, vantrel)) nextKey = bench::NowUs() + 300000;
  }
}

std::string DisplayText(std::int64_t hz) {
  char buf[32];
  long long tens = hz / 10;
  std::snprintf(buf, sizeof buf, "%lld.%03lld.%02lld", tens / 100000, (tens / 100) % 1000, tens % 100);
  return buf;
}

// A frequency change on the transceiver must show on the screen.
bool Responsive(ProgramPty& p, SerialSim& serial, bool vantrel, std::int64_t hz, int timeoutMs) {
  serial.Link().AdvanceTo(serial.NowMs());
  serial.Link().SetVfoFrequency(0, hz);
  std::string text = DisplayText(hz);
  std::int64_t end = bench::NowUs() + timeoutMs * 1000LL;
  while (bench::NowUs() < end && p.Alive()) {
    if (p.Shows(text)) return true;
    Drive(p, serial, vantrel, 100);
  }
  return p.Shows(text);
}

std::string ClearedMemoryFile() {
  std::string f;
  for (int i = 0; i < 110; ++i) {
    char label[4];
    if (i < 90) {
      std::snprintf(label, sizeof label, "%02df", i);
    } else {
      std::snprintf(label, sizeof label, "%02d%c", 90 + (i - 90) / 2, (i - 90) % 2 ? 't' : 'r');
    }
    f += std::string(label) + "  7.050.00 CW ";
  }
  return f;
}

int Soak(const std::string& binDir, const std::string& program, int seconds) {
  const bool vantrel = program == "vantrel";
  ScratchDir dir("soak-" + program);
  sim::LinkOptions options;
  options.pace = true;
  SerialSim serial(vantrel ? sim::Model::kTs440 : sim::Model::kTs940, options, dir.File("ttyCAT"));
  std::string def = "DEFAULT.MRY 1", memory = ClearedMemoryFile();
  if (vantrel) {
    bench::WriteFile(dir.File("vantrel.def"), def);
    bench::WriteFile(dir.File("DEFAULT.MRY"), memory);
  }
  ProgramPty p({binDir + "/" + program, "--device", serial.Path()}, dir.Path());
  std::int64_t hz = 14100000;
  Drive(p, serial, vantrel, 3000);
  if (!Responsive(p, serial, vantrel, hz, 15000)) {
    Finding(&p, "%s: no frequency read-out after the start", program.c_str());
    return 1;
  }
  long rss0 = p.RssKb();
  Say("%s: running as pid %d, resident %ld KiB", program.c_str(), p.Pid(), rss0);

  auto phases = Phases();
  std::int64_t end = bench::NowUs() + seconds * 1000000LL;
  int cycles = 0;
  // The first cycle is always complete; further ones while time is left.
  for (std::size_t i = 0; p.Alive() && (i < phases.size() || bench::NowUs() < end); ++i) {
    const Phase& ph = phases[i % phases.size()];
    if (i % phases.size() == 0) ++cycles;
    serial.Link().SetFaults(ph.faults);
    if (ph.unplug) serial.Unplug();
    Drive(p, serial, vantrel, 2500);
    serial.Link().SetFaults(sim::Faults{});
    if (ph.unplug) serial.Plug();
    if (!p.Alive()) {
      Finding(&p, "%s ended during \"%s\" (wait status %d)", program.c_str(), ph.name, p.ExitStatus());
      break;
    }
    hz += 1230;
    if (!Responsive(p, serial, vantrel, hz, 20000)) {
      Finding(&p, "%s: after \"%s\" a frequency change did not reach the screen within 20 s", program.c_str(),
              ph.name);
      if (!p.Alive()) break;
    } else {
      Say("%s: recovered from \"%s\"", program.c_str(), ph.name);
    }
    // Idle again: it must not spin.
    std::int64_t cpu0 = p.CpuNs(), t0 = bench::NowUs();
    Drive(p, serial, vantrel, 2000);
    double share = 100.0 * static_cast<double>(p.CpuNs() - cpu0) / (static_cast<double>(bench::NowUs() - t0) * 1000.0);
    if (p.Alive() && share > 5.0)
      Finding(nullptr, "%s uses %.1f %% of a core while idle after \"%s\"", program.c_str(), share, ph.name);
  }
  if (!p.Alive()) {
    std::string tail = p.OutputTail();
    Say("%s: last output: %s", program.c_str(), tail.substr(tail.size() > 300 ? tail.size() - 300 : 0).c_str());
    return 1;
  }
  long rss1 = p.RssKb();
  Say("%s: %d cycles, resident %ld -> %ld KiB (peak %ld KiB)", program.c_str(), cycles, rss0, rss1, p.PeakRssKb());
  if (rss1 - rss0 > 512) Finding(nullptr, "%s: resident size grew by %ld KiB", program.c_str(), rss1 - rss0);
  if (vantrel) {
    if (bench::ReadFile(dir.File("vantrel.def")).substr(0, 13) != def)
      Finding(nullptr, "vantrel.def changed: \"%s\"", bench::ReadFile(dir.File("vantrel.def")).c_str());
    if (bench::ReadFile(dir.File("DEFAULT.MRY")) != memory) Finding(nullptr, "DEFAULT.MRY changed");
  }

  // QUIT from the main screen.
  Drive(p, serial, vantrel, 1500);
  p.Send(vantrel ? bench::keys::F(10) : "Q");
  RunUntil(p, &serial, [&] { return !p.Alive(); }, 8000);
  if (p.Alive()) {
    Finding(&p, "%s did not end after QUIT", program.c_str());
    return 1;
  }
  int st = p.ExitStatus();
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) Finding(nullptr, "%s: exit status %d after QUIT", program.c_str(), st);
  termios t = p.Settings();
  bool restored = (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) && (t.c_oflag & OPOST) &&
                  (t.c_iflag & ICRNL);
  const std::string& out = p.OutputTail();
  std::size_t enter = out.rfind("\x1b[?1049h"), leave = out.rfind("\x1b[?1049l");
  if (!restored) Finding(nullptr, "%s: terminal modes not restored after QUIT", program.c_str());
  if (enter != std::string::npos && (leave == std::string::npos || leave < enter))
    Finding(nullptr, "%s: alternate screen not left after QUIT", program.c_str());
  if (restored) Say("%s: ended with %d, terminal restored", program.c_str(), WEXITSTATUS(st));
  return gFindings ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: soak_run BIN_DIR vantrel|ts940ctl SECONDS\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  char* real = realpath(argv[1], nullptr);
  if (!real) return 2;
  std::string bin = real;
  free(real);
  return Soak(bin, argv[2], std::atoi(argv[3]));
}
