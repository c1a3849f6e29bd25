// Measurements of both programs against the simulated transceiver (paced at
// 4800 baud). Each figure is printed as a line "RESULT <key> <value>" on
// stdout (scripts/bench turns them into bench/RESULTS.md); progress goes to
// stderr.
//   bench_run BIN_DIR idle|keywire|remote|wire|rigctl|display|memory|flood|server|memcsv|keyflood|trace|all [--quick]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/harness.h"
#include "kenwood/frequency_text.h"
#include "kenwood/status_report.h"
#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/ser2net_server.h"

namespace {

using bench::ProgramPty;
using bench::RunFor;
using bench::RunUntil;
using bench::ScratchDir;
using bench::SerialSim;

std::string gBinDir;
bool gQuick = false;
constexpr int kLatencyMs = 5;

void Result(const std::string& key, double value) { std::printf("RESULT %s %.4f\n", key.c_str(), value); std::fflush(stdout); }
void ResultText(const std::string& key, const std::string& value) { std::printf("RESULT %s %s\n", key.c_str(), value.c_str()); std::fflush(stdout); }
void Note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  double idx = p / 100.0 * static_cast<double>(v.size() - 1);
  std::size_t lo = static_cast<std::size_t>(std::floor(idx));
  std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (idx - static_cast<double>(lo));
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

sim::LinkOptions Paced() {
  sim::LinkOptions o;
  o.pace = true;
  o.latencyMs = kLatencyMs;
  return o;
}

[[noreturn]] void Die(const std::string& what, ProgramPty* p = nullptr) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  if (p) {
    std::fprintf(stderr, "%s", p->Dump().c_str());
    if (!p->Alive()) std::fprintf(stderr, "(the program ended, wait status %d)\n", p->ExitStatus());
  }
  std::exit(1);
}

// --------------------------------------------------------------- start-ups

std::string gOnly;  // run only this program's measurements

bool Have(const std::string& program) {
  if (!gOnly.empty() && gOnly != program) return false;
  if (access((gBinDir + "/" + program).c_str(), X_OK) == 0) return true;
  ResultText(program + ".status", "not-built");
  return false;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A memory file of 110 cleared entries with their labels.
std::string ClearedMemoryFile() {
  std::string f;
  for (int i = 0; i < 110; ++i) {
    char label[4];
    if (i < 90) {
      std::snprintf(label, sizeof label, "%02df", i);
    } else {
      int ch = 90 + (i - 90) / 2;
      std::snprintf(label, sizeof label, "%02d%c", ch, (i - 90) % 2 ? 't' : 'r');
    }
    f += std::string(label) + " " + " 0.000.00" + " " + "   ";
  }
  return f;
}

bool VantrelMain(ProgramPty& p) { return p.Row(25).find("SELECT") != std::string::npos; }

// Starts vantrel in dir; with firstUse the configuration names no memory
// file, so the program reads all memories from the transceiver. `device`
// (default: the simulator's pseudo-terminal) is what --device names.
std::unique_ptr<ProgramPty> StartVantrel(const ScratchDir& dir, SerialSim& serial, bool firstUse,
                                         const std::string& device = "",
                                         const std::vector<std::string>& extraArgs = {}) {
  if (firstUse) {
    bench::WriteFile(dir.File("vantrel.def"), Blanks(12) + "1");
  } else {
    bench::WriteFile(dir.File("vantrel.def"), "DEFAULT.MRY " + std::string("1"));
    bench::WriteFile(dir.File("DEFAULT.MRY"), ClearedMemoryFile());
  }
  std::vector<std::string> argv{gBinDir + "/vantrel", "--device", device.empty() ? serial.Path() : device};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  auto p = std::make_unique<ProgramPty>(argv, dir.Path());
  if (!RunUntil(*p, &serial, [&] { return p->Shows("Press any key"); }, firstUse ? 30000 : 10000))
    Die("vantrel did not reach \"Press any key\"", p.get());
  p->Send(" ");
  if (!RunUntil(*p, &serial, [&] { return VantrelMain(*p); }, 5000)) Die("vantrel main screen not shown", p.get());
  RunFor(*p, &serial, 1500);  // first status update
  return p;
}

// The read-out ending in column 36: " 14.195.00" (10 characters).
std::string Ts940Text(std::int64_t hz) { return kenwood::ReadoutFrequency(hz); }

bool Ts940Shows(ProgramPty& p, std::int64_t hz) { return p.Text(5, 27, 10) == Ts940Text(hz); }

// `deviceArgs` (default: --device and the simulator's pseudo-terminal).
std::unique_ptr<ProgramPty> StartTs940(const ScratchDir& dir, SerialSim& serial,
                                       std::vector<std::string> deviceArgs = {}) {
  if (deviceArgs.empty()) deviceArgs = {"--device", serial.Path()};
  std::vector<std::string> argv{gBinDir + "/ts940ctl"};
  argv.insert(argv.end(), deviceArgs.begin(), deviceArgs.end());
  auto p = std::make_unique<ProgramPty>(argv, dir.Path());
  std::int64_t hz = serial.Link().ts940()->state().vfoAFreq;
  // The opening screen waits up to 5 s for a key; a key skips it.
  RunFor(*p, &serial, 1500);
  p->Send(" ");
  if (!RunUntil(*p, &serial, [&] { return Ts940Shows(*p, hz); }, 15000))
    Die("ts940ctl did not show the frequency read-out", p.get());
  RunFor(*p, &serial, 2000);  // keyboard unlocked, status decoded
  return p;
}

// ------------------------------------------------------------------ idle

double IdleShare(ProgramPty& p, SerialSim& serial, int seconds) {
  // BENCH_TRACE=1: strace -c the idle program (for finding where its time goes).
  std::string traceOut;
  if (getenv("BENCH_TRACE")) {
    traceOut = "/tmp/bench-trace-" + std::to_string(p.Pid()) + ".txt";
    std::string cmd = getenv("BENCH_TRACE")[0] == 'p'
        ? "timeout -s INT " + std::to_string(seconds) + " perf record -g -o " + traceOut + ".perf -p " + std::to_string(p.Pid()) + " >/dev/null 2>&1 & "
        : "timeout " + std::to_string(seconds) + " strace " + (getenv("BENCH_TRACE")[0] == 'r' ? "-tt" : "-c") + " -f -p " + std::to_string(p.Pid()) +
                      " -o " + traceOut + " & ";
    if (getenv("BENCH_TRACE")[0] == 'p') cmd = cmd.substr(0, cmd.find(" & ") + 3);
    if (system(cmd.c_str()) != 0) Note("strace did not start");
    Note("tracing pid %d into %s", p.Pid(), traceOut.c_str());
  }
  std::int64_t cpu0 = p.CpuNs();
  std::int64_t t0 = bench::NowUs();
  RunFor(p, &serial, seconds * 1000);
  std::int64_t cpu1 = p.CpuNs();
  std::int64_t t1 = bench::NowUs();
  return 100.0 * static_cast<double>(cpu1 - cpu0) / (static_cast<double>(t1 - t0) * 1000.0);
}

void Idle() {
  int seconds = gQuick ? 10 : 30;
  ResultText("idle.seconds", std::to_string(seconds));
  if (Have("vantrel")) {
    ScratchDir dir("bench-vantrel");
    SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
    auto p = StartVantrel(dir, serial, false);
    double share = IdleShare(*p, serial, seconds);
    Note("vantrel idle: %.4f %% of a core", share);
    Result("idle.vantrel.percent", share);
  }
  if (Have("ts940ctl")) {
    ScratchDir dir("bench-ts940");
    SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
    auto p = StartTs940(dir, serial);
    serial.record = true;
    serial.traffic.clear();
    double share = IdleShare(*p, serial, seconds);
    int polls = 0;
    for (const auto& c : serial.traffic) {
      if (!c.fromProgram) continue;
      for (std::size_t at = c.bytes.find(kenwood::kTs940PollCommand); at != std::string::npos;
           at = c.bytes.find(kenwood::kTs940PollCommand, at + 1))
        ++polls;
    }
    Note("ts940ctl idle: %.4f %% of a core, %d polls in %d s", share, polls, seconds);
    Result("idle.ts940ctl.percent", share);
    Result("idle.ts940ctl.polls_per_s", polls / static_cast<double>(seconds));
  }
}

// --------------------------------------------------------------- key to wire

// Presses `key` n times; each time measures from the write of the key to the
// first chunk the program writes that contains `command` (case-insensitive),
// then lets the exchanges that follow settle.
std::vector<double> KeyToWire(ProgramPty& p, SerialSim& serial, const std::string& key,
                              const std::string& command, int n, int settleMs) {
  std::vector<double> ms;
  std::int64_t t0 = 0, t1 = 0;
  bool verbose = getenv("BENCH_VERBOSE") != nullptr;
  serial.onChunk = [&](const SerialSim::Chunk& c) {
    if (verbose) Note("%lld %s %s", static_cast<long long>(c.us / 1000), c.fromProgram ? "prog" : "radio", c.bytes.c_str());
    if (c.fromProgram && t0 && !t1 && Lower(c.bytes).find(Lower(command)) != std::string::npos) t1 = c.us;
  };
  for (int i = 0; i < n; ++i) {
    t1 = 0;
    t0 = bench::NowUs();
    if (verbose) Note("%lld key", static_cast<long long>(t0 / 1000));
    p.Send(key);
    if (!RunUntil(p, &serial, [&] { return t1 != 0; }, 3000)) Die("no \"" + command + "\" after the key", &p);
    ms.push_back(static_cast<double>(t1 - t0) / 1000.0);
    t0 = 0;
    RunFor(p, &serial, settleMs);
  }
  serial.onChunk = nullptr;
  return ms;
}

// n presses of cursor right in vantrel, each timed to its "ru;": the offset
// steps up, then the status update it causes runs; cursor left between two
// of them ("rd;") keeps the offset away from its limit of +1.27 kHz, where
// cursor right sends nothing.
std::vector<double> VantrelOffsetSteps(ProgramPty& p, SerialSim& serial, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    auto right = KeyToWire(p, serial, bench::keys::kRight, "ru;", 1, 400);
    v.insert(v.end(), right.begin(), right.end());
    KeyToWire(p, serial, bench::keys::kLeft, "rd;", 1, 400);
  }
  return v;
}

// A note and the figures GROUP.KEY.{median,p99,max}_ms of key-to-wire times.
void ReportKeyToWire(const std::string& group, const std::string& key, const std::vector<double>& v) {
  Note("%s key->wire: median %.3f ms, p99 %.3f ms, max %.3f ms", key.c_str(), Percentile(v, 50),
       Percentile(v, 99), Percentile(v, 100));
  Result(group + "." + key + ".median_ms", Percentile(v, 50));
  Result(group + "." + key + ".p99_ms", Percentile(v, 99));
  Result(group + "." + key + ".max_ms", Percentile(v, 100));
}

void KeyWire() {
  int n = gQuick ? 50 : 200;
  ResultText("keywire.presses", std::to_string(n));
  if (Have("vantrel")) {
    ScratchDir dir("bench-vantrel");
    SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
    auto p = StartVantrel(dir, serial, false);
    ReportKeyToWire("keywire", "vantrel", VantrelOffsetSteps(*p, serial, n));
  }
  if (Have("ts940ctl")) {
    ScratchDir dir("bench-ts940");
    SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
    auto p = StartTs940(dir, serial);
    // Each press from idle: after the five-pass repeat window of the previous one.
    ReportKeyToWire("keywire", "ts940ctl", KeyToWire(*p, serial, bench::keys::kRight, "FA", n, 1000));
  }
}

// ------------------------------------------------- key to wire through ser2net

// The key-to-wire measurement with the program reaching the simulated line
// through ser2net on 127.0.0.1, as raw TCP and with RFC 2217, beside the
// program on the line's pseudo-terminal itself, all in one run. ser2net
// serves the same pseudo-terminal, so the bytes are timed where they reach
// the line.
void Remote() {
  using e2e::Ser2netServer;
  if (Ser2netServer::Program().empty()) {
    ResultText("remote.status", "no-ser2net");
    Note("ser2net is not installed");
    return;
  }
  const int n = gQuick ? 30 : 100;
  ResultText("remote.presses", std::to_string(n));
  struct Way {
    const char* name;
    bool network;
    Ser2netServer::Accepter accepter;
  } const ways[] = {{"pty", false, Ser2netServer::Accepter::kRawTcp},
                    {"raw", true, Ser2netServer::Accepter::kRawTcp},
                    {"rfc2217", true, Ser2netServer::Accepter::kRfc2217}};
  auto serve = [](const ScratchDir& dir, SerialSim& serial, const Way& way, const char* line) {
    auto server = std::make_unique<Ser2netServer>(serial.Path(), way.accepter, line, dir.Path());
    if (!server->Start()) Die("ser2net did not start: " + server->error());
    return server;
  };
  for (const Way& way : ways) {
    if (Have("vantrel")) {
      ScratchDir dir("bench-vantrel");
      SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
      std::unique_ptr<Ser2netServer> server;
      if (way.network) server = serve(dir, serial, way, "4800n81");
      auto p = StartVantrel(dir, serial, false, server ? server->Url() : "");
      ReportKeyToWire("remote", std::string("vantrel.") + way.name, VantrelOffsetSteps(*p, serial, n));
    }
    if (Have("ts940ctl")) {
      ScratchDir dir("bench-ts940");
      SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
      std::unique_ptr<Ser2netServer> server;
      std::vector<std::string> deviceArgs;
      if (way.network) {
        server = serve(dir, serial, way, "4800n82");
        deviceArgs = {"--device", server->Url()};
        // ser2net reports CTS and DSR off for a pseudo-terminal.
        if (way.accepter == Ser2netServer::Accepter::kRfc2217) deviceArgs.push_back("--no-handshake");
      }
      auto p = StartTs940(dir, serial, deviceArgs);
      ReportKeyToWire("remote", std::string("ts940ctl.") + way.name,
                      KeyToWire(*p, serial, bench::keys::kRight, "FA", n, 1000));
    }
  }
}

// --------------------------------------------------------- wire efficiency

// Commands (text up to ";") written by the program in the chunks.
std::vector<std::string> Commands(const std::vector<SerialSim::Chunk>& chunks) {
  std::vector<std::string> out;
  std::string cur;
  for (const auto& c : chunks) {
    if (!c.fromProgram) continue;
    for (char ch : c.bytes) {
      if (ch == '\r' || ch == '\n') continue;
      cur += ch;
      if (ch == ';') {
        out.push_back(cur);
        cur.clear();
      }
    }
  }
  return out;
}

struct Window {
  double wallMs = 0;
  double lineMs = 0;  // bytes on the line plus the answer latency
  double ratio = 0;
  std::size_t bytes = 0;
  int answers = 0;
};

// The exchange from chunk index `first` to `last` (inclusive).
Window Measure(const std::vector<SerialSim::Chunk>& t, std::size_t first, std::size_t last, double charMs,
               int answers, std::int64_t startUs) {
  Window w;
  for (std::size_t i = first; i <= last; ++i) w.bytes += t[i].bytes.size();
  w.answers = answers;
  w.wallMs = static_cast<double>(t[last].us - startUs) / 1000.0;
  w.lineMs = static_cast<double>(w.bytes) * charMs + answers * kLatencyMs;
  w.ratio = w.wallMs / w.lineMs;
  return w;
}

void Wire() {
  if (!Have("vantrel")) return;
  // (a) first start: all 110 memory halves.
  {
    ScratchDir dir("bench-vantrel");
    SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
    serial.record = true;
    auto p = std::make_unique<ProgramPty>(
        std::vector<std::string>{gBinDir + "/vantrel", "--device", serial.Path()}, dir.Path());
    bench::WriteFile(dir.File("vantrel.def"), Blanks(12) + "1");
    if (!RunUntil(*p, &serial, [&] { return p->Shows("Press any key"); }, 30000))
      Die("vantrel first start did not finish", p.get());
    const auto& t = serial.traffic;
    std::size_t first = t.size(), last = 0;
    std::size_t toProgramAfterLast = 0;
    int reads = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      std::string b = Lower(t[i].bytes);
      if (t[i].fromProgram && b.find("mr") != std::string::npos) {
        if (first == t.size()) first = i;
        last = i;
        reads += static_cast<int>(std::count(b.begin(), b.end(), ';'));
      }
    }
    if (first == t.size()) Die("no memory reads seen", p.get());
    // The window ends with the last byte of the last answer.
    std::size_t got = 0;
    for (std::size_t i = last + 1; i < t.size() && got < 24; ++i) {
      if (!t[i].fromProgram) {
        got += t[i].bytes.size();
        toProgramAfterLast = i;
      }
    }
    Window w = Measure(t, first, toProgramAfterLast, serial.Link().CharMs(), reads, t[first].us);
    Note("vantrel memory read: %d reads, %zu bytes, %.1f ms wall, %.1f ms line -> ratio %.4f", reads, w.bytes,
         w.wallMs, w.lineMs, w.ratio);
    Result("wire.memories.reads", reads);
    Result("wire.memories.wall_ms", w.wallMs);
    Result("wire.memories.line_ms", w.lineMs);
    Result("wire.memories.ratio", w.ratio);
  }
  // (b) one StatusUpdate cycle after a knob turn, repeated.
  {
    ScratchDir dir("bench-vantrel");
    SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
    auto p = StartVantrel(dir, serial, false);
    std::vector<double> ratios, walls, lines;
    int cycles = gQuick ? 10 : 30;
    for (int i = 0; i < cycles; ++i) {
      serial.traffic.clear();
      serial.record = true;
      serial.Link().AdvanceTo(serial.NowMs());
      std::int64_t start = bench::NowUs();
      serial.Link().Knob(i % 2 ? -1 : 1);
      // Quiet for 400 ms: the update is over.
      std::int64_t lastUs = start;
      serial.onChunk = [&](const SerialSim::Chunk& c) { lastUs = c.us; };
      RunUntil(*p, &serial, [&] { return bench::NowUs() - lastUs > 400000; }, 5000);
      serial.onChunk = nullptr;
      serial.record = false;
      const auto& t = serial.traffic;
      if (t.empty()) Die("no status update after a knob turn", p.get());
      int answers = static_cast<int>(Commands(t).size());
      Window w = Measure(t, 0, t.size() - 1, serial.Link().CharMs(), answers, start);
      ratios.push_back(w.ratio);
      walls.push_back(w.wallMs);
      lines.push_back(w.lineMs);
      if (i == 0) {
        std::string cmds;
        for (const auto& c : Commands(t)) cmds += c;
        Note("status update: commands %s, %zu bytes", cmds.c_str(), w.bytes);
      }
    }
    Note("vantrel status update: median %.1f ms wall, %.1f ms line -> ratio %.4f (worst %.4f)",
         Percentile(walls, 50), Percentile(lines, 50), Percentile(ratios, 50), Percentile(ratios, 100));
    Result("wire.status.wall_ms", Percentile(walls, 50));
    Result("wire.status.line_ms", Percentile(lines, 50));
    Result("wire.status.ratio", Percentile(ratios, 50));
    Result("wire.status.ratio_worst", Percentile(ratios, 100));
  }
}

// ------------------------------------------------------------------ rigctl

// Runs rigctl with `commands` on its standard input against the simulator,
// returning its output; the simulator's traffic is recorded.
std::string RunRigctl(SerialSim& serial, const std::string& model, const std::string& commands, int timeoutMs) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) Die("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[1]);
    close(out[0]);
    execlp("rigctl", "rigctl", "-m", model.c_str(), "-r", serial.Path().c_str(), "-s", "4800", "-", nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  ssize_t wr = write(in[1], commands.data(), commands.size());
  (void)wr;
  close(in[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  std::int64_t end = bench::NowUs() + timeoutMs * 1000LL;
  bool done = false;
  while (!done && bench::NowUs() < end) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {serial.Fd(), POLLIN, 0}};
    int t = serial.TimeoutMs();
    poll(fds, 2, t < 0 ? 20 : std::min(t, 20));
    char buf[4096];
    for (;;) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0) {
        text.append(buf, static_cast<std::size_t>(n));
      } else {
        if (n == 0) done = true;
        break;
      }
    }
    serial.Service();
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  return text;
}

void Rigctl() {
  if (system("command -v rigctl >/dev/null 2>&1") != 0) {
    ResultText("rigctl.status", "not-installed");
    return;
  }
  ScratchDir dir("bench-rigctl");
  SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
  // Hamlib 4.5's TS-440S memory read ("h N 1" sends "MR00nn;") gets its
  // answer and then aborts rigctl itself, so every channel is read by its own
  // rigctl run, and the figure is taken over the memory exchanges alone.
  int channels = gQuick ? 20 : 100;
  double wall = 0, line = 0;
  int exchanges = 0, crashes = 0;
  double openMs = 0;
  for (int ch = 0; ch < channels; ++ch) {
    serial.traffic.clear();
    serial.record = true;
    std::int64_t start = bench::NowUs();
    std::string out = RunRigctl(serial, "2002", "h " + std::to_string(ch) + " 1\n", 15000);
    if (out.find("stack smashing") != std::string::npos || out.find("terminated") != std::string::npos) ++crashes;
    if (getenv("BENCH_VERBOSE") && ch == 0) Note("rigctl said:\n%s", out.c_str());
    serial.record = false;
    const auto& t = serial.traffic;
    std::size_t first = t.size();
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i].fromProgram && Lower(t[i].bytes).find("mr") != std::string::npos) first = i;
    if (first == t.size()) continue;
    std::size_t got = 0, last = first;
    for (std::size_t i = first + 1; i < t.size() && got < 24; ++i)
      if (!t[i].fromProgram) {
        got += t[i].bytes.size();
        last = i;
      }
    if (got < 24) continue;
    Window w = Measure(t, first, last, serial.Link().CharMs(), 1, t[first].us);
    wall += w.wallMs;
    line += w.lineMs;
    openMs += static_cast<double>(t[first].us - start) / 1000.0;
    ++exchanges;
  }
  Note("rigctl -m 2002: %d of %d channel reads completed (%d runs aborted), exchanges %.1f ms wall, %.1f ms line "
       "-> ratio %.4f; each run spent %.0f ms opening the rig first",
       exchanges, channels, crashes, wall, line, exchanges ? wall / line : NAN, exchanges ? openMs / exchanges : NAN);
  ResultText("rigctl.status", "ok");
  Result("rigctl.channels", channels);
  Result("rigctl.exchanges", exchanges);
  Result("rigctl.aborted_runs", crashes);
  Result("rigctl.wall_ms", wall);
  Result("rigctl.line_ms", line);
  Result("rigctl.ratio", exchanges ? wall / line : NAN);
  Result("rigctl.open_ms_per_run", exchanges ? openMs / exchanges : NAN);
}

// ----------------------------------------------------------------- display

void Display() {
  if (!Have("ts940ctl")) return;
  ScratchDir dir("bench-ts940");
  SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
  auto p = StartTs940(dir, serial);
  int n = gQuick ? 30 : 100;
  std::vector<double> ms;
  std::vector<std::int64_t> polls;
  serial.onChunk = [&](const SerialSim::Chunk& c) {
    if (c.fromProgram && c.bytes.find(kenwood::kTs940PollCommand) != std::string::npos) polls.push_back(c.us);
  };
  for (int i = 0; i < n; ++i) {
    std::int64_t hz = 14100000 + (i % 50) * 1000 + (i / 50) * 10;
    serial.Link().AdvanceTo(serial.NowMs());
    std::int64_t t0 = bench::NowUs();
    serial.Link().SetVfoFrequency(0, hz);
    if (!RunUntil(*p, &serial, [&] { return Ts940Shows(*p, hz); }, 5000)) Die("new frequency not shown", p.get());
    ms.push_back(static_cast<double>(bench::NowUs() - t0) / 1000.0);
    // A random phase against the poll for the next change.
    RunFor(*p, &serial, 150 + (i * 37) % 200);
  }
  serial.onChunk = nullptr;
  std::vector<double> gaps;
  for (std::size_t i = 1; i < polls.size(); ++i) gaps.push_back(static_cast<double>(polls[i] - polls[i - 1]) / 1000.0);
  double replyMs = 50 * serial.Link().CharMs();
  Note("ts940ctl display latency: median %.1f ms, worst %.1f ms; poll period median %.1f ms; 50-char reply %.1f ms",
       Percentile(ms, 50), Percentile(ms, 100), Percentile(gaps, 50), replyMs);
  ResultText("display.changes", std::to_string(n));
  Result("display.median_ms", Percentile(ms, 50));
  Result("display.worst_ms", Percentile(ms, 100));
  Result("display.poll_period_ms", Percentile(gaps, 50));
  Result("display.reply_line_ms", replyMs);
}

// ------------------------------------------------------------------ memory

void Memory() {
  if (!Have("vantrel") || !Have("ts940ctl")) return;
  int seconds = gQuick ? 60 : 600;
  ResultText("memory.seconds", std::to_string(seconds));
  ScratchDir dirV("bench-vantrel"), dirT("bench-ts940");
  sim::LinkOptions demo = Paced();
  demo.demoMotion = true;  // the knob moves now and then, so both programs keep working
  SerialSim serialV(sim::Model::kTs440, demo, dirV.File("ttyCAT"));
  SerialSim serialT(sim::Model::kTs940, demo, dirT.File("ttyCAT"));
  auto v = StartVantrel(dirV, serialV, false);
  auto t = StartTs940(dirT, serialT);
  long v0 = v->RssKb(), t0 = t->RssKb();
  std::int64_t end = bench::NowUs() + seconds * 1000000LL;
  // Both programs are serviced in turns of 50 ms.
  while (bench::NowUs() < end) {
    RunFor(*v, &serialV, 25);
    RunFor(*t, &serialT, 25);
    if (!v->Alive() || !t->Alive()) Die("a program ended during the memory run");
  }
  Note("vantrel: RSS %ld -> %ld KiB, peak %ld KiB", v0, v->RssKb(), v->PeakRssKb());
  Note("ts940ctl: RSS %ld -> %ld KiB, peak %ld KiB", t0, t->RssKb(), t->PeakRssKb());
  Result("memory.vantrel.peak_kib", static_cast<double>(v->PeakRssKb()));
  Result("memory.vantrel.growth_kib", static_cast<double>(v->RssKb() - v0));
  Result("memory.ts940ctl.peak_kib", static_cast<double>(t->PeakRssKb()));
  Result("memory.ts940ctl.growth_kib", static_cast<double>(t->RssKb() - t0));
}

// ------------------------------------------------------------------- flood

// Random bytes at full pseudo-terminal speed on the program's serial device,
// in place of the simulator's output, for up to ms or until `until` holds;
// what the program writes meanwhile is read and dropped. Returns the bytes
// sent.
std::uint64_t FloodFor(ProgramPty& p, SerialSim& serial, int ms, std::mt19937& random,
                       const std::function<bool()>& until = nullptr) {
  std::string chunk(4096, '\0');
  std::size_t unsent = 0;
  std::uint64_t sent = 0;
  const std::int64_t end = bench::NowUs() + static_cast<std::int64_t>(ms) * 1000;
  while (bench::NowUs() < end && !(until && until())) {
    if (unsent == 0) {
      for (char& c : chunk) c = static_cast<char>(random());
      unsent = chunk.size();
    }
    pollfd fds[2] = {{serial.Fd(), POLLIN | POLLOUT, 0}, {p.Fd(), POLLIN, 0}};
    poll(fds, 2, 10);
    if (fds[0].revents & POLLIN) {
      char buf[4096];
      while (read(serial.Fd(), buf, sizeof buf) > 0) {
      }
    }
    if (fds[0].revents & POLLOUT) {
      ssize_t n = write(serial.Fd(), chunk.data() + chunk.size() - unsent, unsent);
      if (n > 0) {
        unsent -= static_cast<std::size_t>(n);
        sent += static_cast<std::uint64_t>(n);
      }
    }
    if (!p.Drain() && !p.Alive()) break;
  }
  return sent;
}

// One program under a flood: resident size before and after, the CPU it
// spends on the backlog once the flood has ended, and how long its quit key
// takes while a flood runs.
void FloodProgram(const std::string& name, ProgramPty& p, SerialSim& serial, int seconds,
                  const std::string& quitKey) {
  std::mt19937 random(1240);
  const long rss0 = p.RssKb();
  const std::int64_t cpu0 = p.CpuNs();
  const std::uint64_t sent = FloodFor(p, serial, seconds * 1000, random);
  if (!p.Alive()) Die(name + " ended during the flood", &p);
  const long rss1 = p.RssKb(), peak = p.PeakRssKb();
  const std::int64_t cpu1 = p.CpuNs();
  // After the flood: the CPU the program spends until it is back to its idle
  // cost (a second with less than 5 % of a core), at least 10 s, at most 120.
  int afterS = 0;
  for (std::int64_t before = cpu1, now = cpu1; afterS < 120; before = now) {
    RunFor(p, &serial, 1000);
    ++afterS;
    now = p.CpuNs();
    if (afterS >= 10 && now - before < 50'000'000) break;
  }
  const std::int64_t cpu2 = p.CpuNs();
  Note("%s: %.0f MiB flooded in %d s; RSS %ld -> %ld KiB (peak %ld); CPU %.1f s during, %.1f ms in the %d s after",
       name.c_str(), static_cast<double>(sent) / (1 << 20), seconds, rss0, rss1, peak,
       static_cast<double>(cpu1 - cpu0) / 1e9, static_cast<double>(cpu2 - cpu1) / 1e6, afterS);
  Result("flood." + name + ".mib", static_cast<double>(sent) / (1 << 20));
  Result("flood." + name + ".rss_before_kib", static_cast<double>(rss0));
  Result("flood." + name + ".rss_after_kib", static_cast<double>(rss1));
  Result("flood." + name + ".peak_kib", static_cast<double>(peak));
  Result("flood." + name + ".cpu_after_ms", static_cast<double>(cpu2 - cpu1) / 1e6);
  Result("flood." + name + ".after_s", afterS);

  FloodFor(p, serial, 2000, random);
  const std::int64_t t0 = bench::NowUs();
  p.Send(quitKey);
  FloodFor(p, serial, 10000, random, [&] { return !p.Alive(); });
  const bool quit = !p.Alive();
  const double quitMs = static_cast<double>(bench::NowUs() - t0) / 1000.0;
  Note("%s: quit key during the flood: %s after %.0f ms", name.c_str(), quit ? "ended" : "still running", quitMs);
  Result("flood." + name + ".quit_ms", quit ? quitMs : -1);
}

void Flood() {
  int seconds = gQuick ? 10 : 60;
  ResultText("flood.seconds", std::to_string(seconds));
  if (Have("vantrel")) {
    ScratchDir dir("bench-vantrel");
    SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
    auto p = StartVantrel(dir, serial, false);
    FloodProgram("vantrel", *p, serial, seconds, bench::keys::F(10));
  }
  if (Have("ts940ctl")) {
    ScratchDir dir("bench-ts940");
    SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
    auto p = StartTs940(dir, serial);
    FloodProgram("ts940ctl", *p, serial, seconds, "Q");
  }
}

// ------------------------------------------------------------------ server

int FreePort() {
  const int port = e2e::FreeLoopbackPort();
  if (port == 0) Die("no free port on 127.0.0.1");
  return port;
}

// Moves the simulator's bytes (and the program's screen, when there is one)
// for up to waitMs.
void ServiceOnce(ProgramPty* p, SerialSim& serial, int extraFd, int waitMs) {
  pollfd fds[3];
  nfds_t n = 0;
  if (extraFd >= 0) fds[n++] = {extraFd, POLLIN, 0};
  if (serial.Fd() >= 0) fds[n++] = {serial.Fd(), POLLIN, 0};
  if (p) fds[n++] = {p->Fd(), POLLIN, 0};
  int t = serial.TimeoutMs();
  poll(fds, n, t < 0 ? waitMs : std::min(t, waitMs));
  if (p) p->Drain();
  serial.Service();
}

// What the program wrote to the transceiver, without its own status polls
// (ts940ctl ends each command line with a carriage return; a poll's bytes
// may come in more than one chunk).
std::string WrittenBesidesPolls(const std::vector<SerialSim::Chunk>& traffic) {
  static const std::string kPoll = std::string(kenwood::kTs940PollCommand) + "\r";
  std::string written;
  for (const auto& c : traffic)
    if (c.fromProgram) written += c.bytes;
  for (std::size_t at; (at = written.find(kPoll)) != std::string::npos;) written.erase(at, kPoll.size());
  return written;
}

// The server's share of a core over `seconds` with no client connected.
void UnpolledShare(ProgramPty* p, SerialSim& serial, pid_t serverPid, const std::string& label, int seconds) {
  const std::int64_t cpu0 = bench::ProcessCpuNs(serverPid), t0 = bench::NowUs();
  const std::int64_t end = t0 + seconds * 1'000'000LL;
  while (bench::NowUs() < end) ServiceOnce(p, serial, -1, 50);
  const double share = 100.0 * static_cast<double>(bench::ProcessCpuNs(serverPid) - cpu0) /
                       (static_cast<double>(bench::NowUs() - t0) * 1000.0);
  Result("server." + label + ".unpolled_percent", share);
}

// Runs server_bench against 127.0.0.1:port while the simulator (and the
// program) are served, passing its RESULT lines on; adds the serial bytes
// per query of its timed queries (the 1000 "f" and the 10 before them) and
// the serial bytes per second while the client polls.
void ServerQueries(ProgramPty* p, SerialSim& serial, int port, const std::string& label, pid_t serverPid,
                   int queries, int idleSeconds) {
  int out[2];
  if (pipe(out) != 0) Die("pipe");
  serial.traffic.clear();
  serial.record = true;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string q = std::to_string(queries), pidText = std::to_string(serverPid),
                      idle = std::to_string(idleSeconds), sets = std::to_string(gQuick ? 5 : 10);
    execl((gBinDir + "/server_bench").c_str(), "server_bench", address.c_str(), label.c_str(), "--queries",
          q.c_str(), "--pid", pidText.c_str(), "--idle", idle.c_str(), "--sets", sets.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text, line;
  bool ended = false;
  // The sets come last: up to three minutes more.
  const std::int64_t end = bench::NowUs() + (180 + idleSeconds) * 1'000'000LL;
  while (!ended && bench::NowUs() < end) {
    ServiceOnce(p, serial, out[0], 20);
    char buf[4096];
    for (;;) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) {
        ended = n == 0;
        break;
      }
      text.append(buf, static_cast<std::size_t>(n));
    }
    for (std::size_t nl; (nl = text.find('\n')) != std::string::npos; text.erase(0, nl + 1)) {
      line = text.substr(0, nl);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      // The timed queries are over when their figures come.
      if (line.find(".max_ms ") != std::string::npos) {
        const std::string written = WrittenBesidesPolls(serial.traffic);
        if (!written.empty()) Note("%s wrote during the queries: %s", label.c_str(), written.substr(0, 200).c_str());
        Result("server." + label + ".bytes_per_query", static_cast<double>(written.size()) / (queries + 10));
        serial.traffic.clear();
      }
      // The polling client's figures come when its time is over.
      if (line.find(".idle_percent ") != std::string::npos) {
        const std::string written = WrittenBesidesPolls(serial.traffic);
        if (!written.empty()) Note("%s wrote while polled (%zu bytes): %s", label.c_str(), written.size(), written.substr(0, 200).c_str());
        Result("server." + label + ".polled_bytes_per_s", static_cast<double>(written.size()) / idleSeconds);
      }
    }
  }
  serial.record = false;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Note("server_bench for %s failed", label.c_str());
}

// Debian's rigctld for `model` on the simulator's line, serving port.
void RigctldQueries(sim::Model model, const char* hamlibModel, const std::string& label, int queries,
                    int idleSeconds) {
  ScratchDir dir("bench-rigctld");
  SerialSim serial(model, Paced(), dir.File("ttyCAT"));
  const int port = FreePort();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string portText = std::to_string(port);
    execlp("rigctld", "rigctld", "-m", hamlibModel, "-r", serial.Path().c_str(), "-s", "4800", "-T", "127.0.0.1",
           "-t", portText.c_str(), nullptr);
    _exit(127);
  }
  const std::int64_t end = bench::NowUs() + 20'000'000;
  bool up = false;
  while (!(up = e2e::LoopbackClient(port).connected()) && bench::NowUs() < end) ServiceOnce(nullptr, serial, -1, 50);
  if (up) {
    UnpolledShare(nullptr, serial, pid, label, idleSeconds);
    ServerQueries(nullptr, serial, port, label, pid, queries, idleSeconds);
  } else {
    Note("rigctld -m %s did not listen", hamlibModel);
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) ServiceOnce(nullptr, serial, -1, 20);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The network server: answer time of "f" and serial bytes per query, ours
// beside Debian's rigctld serving the same simulated transceiver, and the
// server's CPU while one client polls "f", "m", "t" every 100 ms.
void Server() {
  const int queries = gQuick ? 300 : 1000;
  const int idleSeconds = gQuick ? 10 : 30;
  ResultText("server.queries", std::to_string(queries));
  ResultText("server.idle_seconds", std::to_string(idleSeconds));
  const bool haveRigctld = system("command -v rigctld >/dev/null 2>&1") == 0;
  if (Have("vantrel")) {
    ScratchDir dir("bench-vantrel");
    SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
    const int port = FreePort();
    auto p = StartVantrel(dir, serial, false, "", {"--listen", "127.0.0.1:" + std::to_string(port)});
    UnpolledShare(p.get(), serial, p->Pid(), "vantrel", idleSeconds);
    ServerQueries(p.get(), serial, port, "vantrel", p->Pid(), queries, idleSeconds);
  }
  if (haveRigctld) RigctldQueries(sim::Model::kTs440, "2002", "rigctld2002", queries, idleSeconds);
  if (Have("ts940ctl")) {
    ScratchDir dir("bench-ts940");
    SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
    const int port = FreePort();
    auto p = StartTs940(dir, serial, {"--device", serial.Path(), "--listen", "127.0.0.1:" + std::to_string(port)});
    UnpolledShare(p.get(), serial, p->Pid(), "ts940ctl", idleSeconds);
    ServerQueries(p.get(), serial, port, "ts940ctl", p->Pid(), queries, idleSeconds);
  }
  if (haveRigctld) RigctldQueries(sim::Model::kTs940, "2011", "rigctld2011", queries, idleSeconds);
  if (!haveRigctld) ResultText("server.rigctld", "not-installed");
}


// ------------------------------------------- ts940ctl memory backup as CSV

// 40 channels, every mode in turn, all different from the simulator's.
std::string FortyChannelCsv() {
  static const char* const kModes[] = {"LSB", "USB", "CW", "FM", "AM", "RTTY"};
  std::string csv = "Location,Frequency,Mode\n";
  for (int i = 0; i < 40; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%d,%d.%06d,%s\n", i, 1 + i % 29, 12340 + i * 10, kModes[i % 6]);
    csv += row;
  }
  return csv;
}

// One batch run to its end; the window runs from the first command byte to
// the last answer byte.
void MemoryCsvRun(const std::string& what, const std::vector<std::string>& args, const std::string& csv) {
  ScratchDir dir("bench-memcsv");
  SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
  serial.record = true;
  if (!csv.empty()) bench::WriteFile(dir.File("in.csv"), csv);
  std::vector<std::string> argv = {gBinDir + "/ts940ctl", "--device", serial.Path()};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::int64_t startUs = bench::NowUs();
  ProgramPty p(argv, dir.Path());
  if (!RunUntil(p, &serial, [&] { return !p.Alive(); }, 60000)) Die("ts940ctl " + what + " did not end", &p);
  const double processMs = static_cast<double>(bench::NowUs() - startUs) / 1000.0;
  if (!WIFEXITED(p.ExitStatus()) || WEXITSTATUS(p.ExitStatus()) != 0) Die("ts940ctl " + what + " failed", &p);
  const auto& t = serial.traffic;
  std::size_t first = t.size(), last = 0;
  int answers = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].fromProgram && first == t.size()) first = i;
    if (!t[i].fromProgram) last = i;
    if (t[i].fromProgram)
      for (std::size_t at = t[i].bytes.find("MR"); at != std::string::npos; at = t[i].bytes.find("MR", at + 1)) ++answers;
  }
  if (first == t.size() || last <= first) Die("no exchange seen in ts940ctl " + what);
  const Window w = Measure(t, first, last, serial.Link().CharMs(), answers, t[first].us);
  Note("ts940ctl %s: %d answers, %zu bytes, %.1f ms wall, %.1f ms line -> ratio %.4f; %.1f ms from start to exit",
       what.c_str(), answers, w.bytes, w.wallMs, w.lineMs, w.ratio, processMs);
  Result("memcsv." + what + ".answers", answers);
  Result("memcsv." + what + ".bytes", static_cast<double>(w.bytes));
  Result("memcsv." + what + ".wall_ms", w.wallMs);
  Result("memcsv." + what + ".line_ms", w.lineMs);
  Result("memcsv." + what + ".ratio", w.ratio);
  Result("memcsv." + what + ".process_ms", processMs);
}

void MemoryCsv() {
  if (!Have("ts940ctl")) return;
  MemoryCsvRun("save", {"--save-memory", "out.csv"}, "");
  MemoryCsvRun("load", {"--load-memory", "in.csv"}, FortyChannelCsv());
}

// ------------------------------------------------- keys beside a set flood

// `clients` network clients sending set commands back to back: Debian's
// rigctl fed from a pipe, each set sent as soon as the last is answered.
// Ended, with their shells, when this goes out of scope.
struct SetFlood {
  std::vector<pid_t> groups;
  SetFlood(int clients, int port, const std::string& a, const std::string& b) {
    const std::string script = "while :; do echo '" + a + "'; echo '" + b + "'; done | rigctl -m 2 -r 127.0.0.1:" +
                               std::to_string(port) + " - >/dev/null 2>&1";
    for (int i = 0; i < clients; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", script.c_str(), nullptr);
        _exit(127);
      }
      if (pid > 0) {
        setpgid(pid, pid);
        groups.push_back(pid);
      }
    }
  }
  ~SetFlood() {
    for (pid_t g : groups) kill(-g, SIGKILL);
    for (pid_t g : groups) waitpid(g, nullptr, 0);
  }
};

// n presses, each timed to its command; the pause after each varies by up
// to 300 ms, so that the presses fall at every point of the program's work.
// With `back`, a press of it follows each timed one (untimed), as vantrel's
// offset steps go up and down.
std::vector<double> PressesAtRandom(ProgramPty& p, SerialSim& serial, int n, const std::string& key,
                                    const std::string& command, int settleMs, const std::string& back = "",
                                    const std::string& backCommand = "") {
  std::mt19937 random(25);
  std::uniform_int_distribution<int> extra(0, 300);
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    auto one = KeyToWire(p, serial, key, command, 1, settleMs + extra(random));
    v.insert(v.end(), one.begin(), one.end());
    if (!back.empty()) KeyToWire(p, serial, back, backCommand, 1, settleMs + extra(random));
  }
  return v;
}

// ts940ctl: n presses of V, each timed from the key to the status display's
// VFO line (row 4, from the decoded poll) naming the VFO it selected; a press
// not shown within 5 s counts as 5 s. The number not shown goes to `missed`.
std::vector<double> Ts940VfoShown(ProgramPty& p, SerialSim& serial, int n, int& missed) {
  std::mt19937 random(940);
  std::uniform_int_distribution<int> extra(0, 300);
  std::vector<double> v;
  missed = 0;
  for (int i = 0; i < n; ++i) {
    const bool onA = p.Text(4, 1, 80).find("VFO-A") != std::string::npos;
    const std::string wanted = onA ? "VFO-B" : "VFO-A";
    const std::int64_t t0 = bench::NowUs();
    p.Send("V");
    const bool shown = RunUntil(p, &serial, [&] { return p.Text(4, 1, 80).find(wanted) != std::string::npos; }, 5000);
    if (!shown) ++missed;
    v.push_back(shown ? static_cast<double>(bench::NowUs() - t0) / 1000.0 : 5000.0);
    RunFor(p, &serial, 700 + extra(random));
  }
  return v;
}

// How often `command` went from the program to the line in the traffic
// recorded, per second of that traffic.
double CommandsPerSecond(const SerialSim& serial, const std::string& command) {
  const auto& t = serial.traffic;
  if (t.empty()) return 0;
  int count = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!t[i].fromProgram) continue;
    for (auto at = t[i].bytes.find(command); at != std::string::npos; at = t[i].bytes.find(command, at + 1)) ++count;
  }
  const double seconds = static_cast<double>(t.back().us - t.front().us) / 1e6;
  return seconds > 0 ? count / seconds : 0;
}

// One of the flooding clients is this tool's own: it sends the same sets
// on a socket, each as soon as the last is answered, and times each answer
// (the server answers a set not carried out in 3 s with "RPRT -5").
class TimedSetClient {
 public:
  explicit TimedSetClient(int port) : thread_([this, port] { Run(port); }) {}
  ~TimedSetClient() { Stop(); }
  // Ends it once its last set is answered (the program served meanwhile)
  // and gives its figures as PROGRAM.set_answer.
  void Finish(ProgramPty& p, SerialSim& serial, const std::string& program) {
    stop_ = true;
    RunUntil(p, &serial, [&] { return false; }, 500);
    Stop();
    Note("%s.set_answer under the flood: %zu sets, median %.1f ms, p99 %.1f ms, max %.1f ms, %d not RPRT 0",
         program.c_str(), answers_.size(), Percentile(answers_, 50), Percentile(answers_, 99),
         Percentile(answers_, 100), notOk_);
    const std::string key = "keyflood." + program + ".set_answer.";
    Result(key + "count", static_cast<double>(answers_.size()));
    Result(key + "median_ms", Percentile(answers_, 50));
    Result(key + "p99_ms", Percentile(answers_, 99));
    Result(key + "max_ms", Percentile(answers_, 100));
    Result(key + "not_ok", notOk_);
  }

 private:
  void Run(int port) {
    e2e::LoopbackClient client(port);
    for (int i = 0; client.connected() && !stop_; ++i) {
      const std::int64_t t0 = bench::NowUs();
      if (!client.Send(i % 2 == 0 ? "F currVFO 14195000\n" : "F currVFO 14196000\n")) break;
      std::string answer;
      while (answer.find('\n') == std::string::npos) {
        const std::string got = client.Read(1, 5000);
        if (got.empty()) break;
        answer += got;
      }
      if (answer.find('\n') == std::string::npos) break;
      answers_.push_back(static_cast<double>(bench::NowUs() - t0) / 1000.0);
      if (answer != "RPRT 0\n") ++notOk_;
    }
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> stop_{false};
  std::vector<double> answers_;
  int notOk_ = 0;
  std::thread thread_;  // last: it starts once the rest is built
};

// Key to wire with the network server on, first with no client, then while
// eight clients send sets back to back: vantrel's offset step ("ru;") beside
// frequency sets, ts940ctl's VFO key ("FN", and the status display showing
// the VFO it selected) beside frequency sets.
void KeyFlood() {
  const int n = gQuick ? 30 : 100;
  constexpr int kClients = 8;
  ResultText("keyflood.presses", std::to_string(n));
  ResultText("keyflood.clients", std::to_string(kClients));
  if (system("command -v rigctl >/dev/null 2>&1") != 0) {
    ResultText("keyflood.rigctl", "not-installed");
    return;
  }
  if (Have("vantrel")) {
    ScratchDir dir("bench-vantrel");
    SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
    const int port = FreePort();
    auto p = StartVantrel(dir, serial, false, "", {"--listen", "127.0.0.1:" + std::to_string(port)});
    auto steps = [&] {
      return PressesAtRandom(*p, serial, n, bench::keys::kRight, "ru;", 400, bench::keys::kLeft, "rd;");
    };
    if (!getenv("BENCH_FLOOD_ONLY")) ReportKeyToWire("keyflood", "vantrel.idle", steps());
    SetFlood flood(kClients - 1, port, "F currVFO 14195000", "F currVFO 14196000");
    TimedSetClient timed(port);
    RunFor(*p, &serial, 3000);  // the clients connected and sending
    serial.record = true;
    ReportKeyToWire("keyflood", "vantrel.flood", steps());
    // The clients are still served meanwhile: their sets on the line.
    Result("keyflood.vantrel.flood.sets_per_s", CommandsPerSecond(serial, "FA0001419"));
    timed.Finish(*p, serial, "vantrel");
  }
  if (Have("ts940ctl")) {
    ScratchDir dir("bench-ts940");
    SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
    const int port = FreePort();
    auto p = StartTs940(dir, serial, {"--device", serial.Path(), "--listen", "127.0.0.1:" + std::to_string(port)});
    // On the line, and what the operator sees: the VFO line following the key.
    int missed = 0;
    ReportKeyToWire("keyflood", "ts940ctl.idle", PressesAtRandom(*p, serial, n, "V", "FN", 700));
    ReportKeyToWire("keyflood", "ts940ctl.shown_idle", Ts940VfoShown(*p, serial, n, missed));
    Result("keyflood.ts940ctl.shown_idle.missed", missed);
    SetFlood flood(kClients - 1, port, "F currVFO 14195000", "F currVFO 14196000");
    TimedSetClient timed(port);
    RunFor(*p, &serial, 3000);
    ReportKeyToWire("keyflood", "ts940ctl.flood", PressesAtRandom(*p, serial, n, "V", "FN", 700));
    ReportKeyToWire("keyflood", "ts940ctl.shown_flood", Ts940VfoShown(*p, serial, n, missed));
    Result("keyflood.ts940ctl.shown_flood.missed", missed);
    timed.Finish(*p, serial, "ts940ctl");
  }
}
// What --trace costs the link: key to wire and the server's "f", each
// program once without and once with the trace, in the same conditions
// (the server listening in both).
void TraceCost() {
  auto kib = [](const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0.0 : static_cast<double>(size) / 1024.0;
  };
  const int n = gQuick ? 50 : 200;
  const int queries = gQuick ? 300 : 1000;
  const int pollSeconds = gQuick ? 2 : 5;
  ResultText("trace.presses", std::to_string(n));
  ResultText("trace.queries", std::to_string(queries));
  for (const bool traced : {false, true}) {
    const std::string way = traced ? "on" : "off";
    if (Have("vantrel")) {
      ScratchDir dir("bench-vantrel");
      SerialSim serial(sim::Model::kTs440, Paced(), dir.File("ttyCAT"));
      const int port = FreePort();
      std::vector<std::string> extra = {"--listen", "127.0.0.1:" + std::to_string(port)};
      if (traced) extra.insert(extra.end(), {"--trace", dir.File("link.trace")});
      auto p = StartVantrel(dir, serial, false, "", extra);
      ReportKeyToWire("trace", "vantrel." + way, VantrelOffsetSteps(*p, serial, n));
      ServerQueries(p.get(), serial, port, "trace_vantrel_" + way, p->Pid(), queries, pollSeconds);
      if (traced) Result("trace.vantrel.file_kib", kib(dir.File("link.trace")));
    }
    if (Have("ts940ctl")) {
      ScratchDir dir("bench-ts940");
      SerialSim serial(sim::Model::kTs940, Paced(), dir.File("ttyCAT"));
      const int port = FreePort();
      std::vector<std::string> args = {"--device", serial.Path(), "--listen", "127.0.0.1:" + std::to_string(port)};
      if (traced) args.insert(args.end(), {"--trace", dir.File("link.trace")});
      auto p = StartTs940(dir, serial, args);
      ReportKeyToWire("trace", "ts940ctl." + way, KeyToWire(*p, serial, bench::keys::kRight, "FA", n, 1000));
      ServerQueries(p.get(), serial, port, "trace_ts940ctl_" + way, p->Pid(), queries, pollSeconds);
      if (traced) Result("trace.ts940ctl.file_kib", kib(dir.File("link.trace")));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_run BIN_DIR idle|keywire|remote|wire|rigctl|display|memory|flood|server|memcsv|keyflood|trace|all [--quick] [--only PROGRAM]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  char* real = realpath(argv[1], nullptr);
  if (!real) {
    std::fprintf(stderr, "bench_run: no directory %s\n", argv[1]);
    return 2;
  }
  gBinDir = real;
  free(real);
  std::string what = argv[2];
  for (int i = 3; i < argc; ++i)
    if (std::strcmp(argv[i], "--quick") == 0) {
      gQuick = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      gOnly = argv[++i];
    }
  bool all = what == "all";
  if (all || what == "idle") Idle();
  if (all || what == "keywire") KeyWire();
  if (all || what == "remote") Remote();
  if (all || what == "wire") Wire();
  if (all || what == "rigctl") Rigctl();
  if (all || what == "display") Display();
  if (all || what == "memory") Memory();
  if (all || what == "flood") Flood();
  if (all || what == "server") Server();
  if (all || what == "memcsv") MemoryCsv();
  if (all || what == "keyflood") KeyFlood();
  if (all || what == "trace") TraceCost();
  return 0;
}
