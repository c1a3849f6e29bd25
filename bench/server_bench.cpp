// The measuring side of the network server's benchmark: a client of a
// Hamlib NET rigctl server (ours inside a program or the stand-in host, or
// Debian's rigctld in front of radiosim) that times "f" and, given the
// server's process id, the CPU the server spends while a client polls as
// WSJT-X does.
//
//   server_bench HOST:PORT LABEL [--queries N] [--pid PID --idle SECONDS] [--sets N]
//
// Prints "RESULT server.LABEL.<figure> <value>" lines as bench_run does:
// median_ms, p99_ms, max_ms of the answer time of "f" over N queries sent
// one after the other (default 1000), and idle_percent: the server's CPU
// time over SECONDS of wall time while one client asks "f", "m" and "t"
// every 100 ms. With --sets, last, the answer time of each set command
// (F, M, V, T, S, J) sent on an idle link (0.4 s after the last answer),
// N times one that changes the transceiver (between two values) and N times
// one that changes nothing (the value it has):
// set_<C>_changing_p50_ms, ..._p99_ms, set_<C>_unchanged_p50_ms, ...,
// and set_failed, the sets not answered "RPRT 0" (or not at all).
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/harness.h"

namespace {

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void Result(const std::string& label, const char* figure, double value) {
  std::printf("RESULT server.%s.%s %.4f\n", label.c_str(), figure, value);
  std::fflush(stdout);
}

int Connect(const std::string& address) {
  std::string host = address.substr(0, address.rfind(':'));
  const std::string port = address.substr(address.rfind(':') + 1);
  if (host.size() > 1 && host.front() == '[') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (fd >= 0 && connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  return fd;
}

// Sends `command` and reads the answer's `lines` lines; false on failure.
bool Ask(int fd, const char* command, int lines) {
  const std::size_t length = std::strlen(command);
  if (send(fd, command, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) return false;
  char c;
  while (lines > 0) {
    if (recv(fd, &c, 1, 0) != 1) return false;
    if (c == '\n') --lines;
  }
  return true;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

// Lets the link go idle: the program has finished reading the transceiver
// after the last set.
void Idle() {
  timespec ts{0, 400'000'000};
  nanosleep(&ts, nullptr);
}

// One set on an idle link and the time until its answer line; false when
// it did not come. A non-zero RPRT counts in `failed`.
bool TimeSet(int fd, const std::string& command, std::vector<double>& ms, int& failed) {
  Idle();
  const std::int64_t start = NowNs();
  if (send(fd, command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size())) return false;
  std::string line;
  for (char c; line.empty() || line.back() != '\n';) {
    if (recv(fd, &c, 1, 0) != 1) return false;
    line += c;
  }
  ms.push_back(static_cast<double>(NowNs() - start) / 1e6);
  if (line != "RPRT 0\n") {
    std::fprintf(stderr, "server_bench: %s answered %s", command.c_str(), line.c_str());
    ++failed;
  }
  return true;
}

// Each set command between two values (the second is what the transceiver
// has at the start, VFO A 14.195 MHz USB, and after each pair), then
// repeating the second; each on a connection of its own, so that a command
// a server does not answer costs only its own figures.
void TimeSets(const std::string& address, const std::string& label, int count) {
  struct SetCommand {
    const char* name;
    const char* changed;
    const char* start;
  } const kSets[] = {
      {"F", "F 7074000\n", "F 14195000\n"}, {"M", "M LSB 0\n", "M USB 0\n"},
      {"V", "V VFOB\n", "V VFOA\n"},        {"T", "T 1\n", "T 0\n"},
      {"S", "S 1 VFOB\n", "S 0 VFOA\n"},    {"J", "J 100\n", "J 0\n"},
  };
  int failed = 0;
  for (const SetCommand& set : kSets) {
    const int fd = Connect(address);
    if (fd < 0) continue;
    std::vector<double> changing, unchanged;
    bool answered = true;
    for (int i = 0; i < count && answered; ++i) {
      answered = TimeSet(fd, set.changed, changing, failed) && TimeSet(fd, set.start, changing, failed);
    }
    for (int i = 0; i < count && answered; ++i) answered = TimeSet(fd, set.start, unchanged, failed);
    close(fd);
    if (!answered) {
      std::fprintf(stderr, "server_bench: %s: a \"%s\" set was not answered within 5 s\n", label.c_str(), set.name);
      ++failed;
      continue;
    }
    const std::string k = std::string("set_") + set.name;
    Result(label, (k + "_changing_p50_ms").c_str(), Percentile(changing, 0.5));
    Result(label, (k + "_changing_p99_ms").c_str(), Percentile(changing, 0.99));
    Result(label, (k + "_unchanged_p50_ms").c_str(), Percentile(unchanged, 0.5));
    Result(label, (k + "_unchanged_p99_ms").c_str(), Percentile(unchanged, 0.99));
  }
  Result(label, "set_failed", failed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: server_bench HOST:PORT LABEL [--queries N] [--pid PID --idle SECONDS] [--sets N]\n");
    return 2;
  }
  const std::string address = argv[1];
  const std::string label = argv[2];
  int queries = 1000, pid = 0, idleSeconds = 0, sets = 0;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--queries") == 0) queries = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--pid") == 0) pid = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--idle") == 0) idleSeconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--sets") == 0) sets = std::atoi(argv[i + 1]);
  }
  const int fd = Connect(address);
  if (fd < 0) {
    std::fprintf(stderr, "server_bench: cannot connect to %s\n", address.c_str());
    return 1;
  }
  // Warm up as a client opening would, then time each answer.
  for (int i = 0; i < 10; ++i) Ask(fd, "f\n", 1);
  std::vector<double> ms;
  for (int i = 0; i < queries; ++i) {
    const std::int64_t start = NowNs();
    if (!Ask(fd, "f\n", 1)) {
      std::fprintf(stderr, "server_bench: query %d failed\n", i);
      return 1;
    }
    ms.push_back(static_cast<double>(NowNs() - start) / 1e6);
  }
  Result(label, "queries", queries);
  Result(label, "median_ms", Percentile(ms, 0.5));
  Result(label, "p99_ms", Percentile(ms, 0.99));
  Result(label, "max_ms", Percentile(ms, 1.0));

  if (pid > 0 && idleSeconds > 0) {
    const std::int64_t cpuStart = bench::ProcessCpuNs(pid);
    const std::int64_t wallStart = NowNs();
    std::int64_t next = wallStart;
    while (NowNs() - wallStart < idleSeconds * 1'000'000'000LL) {
      if (!Ask(fd, "f\n", 1) || !Ask(fd, "m\n", 2) || !Ask(fd, "t\n", 1)) return 1;
      next += 100'000'000;
      const std::int64_t sleepNs = next - NowNs();
      if (sleepNs > 0) {
        timespec ts{static_cast<time_t>(sleepNs / 1'000'000'000), static_cast<long>(sleepNs % 1'000'000'000)};
        nanosleep(&ts, nullptr);
      }
    }
    const double wall = static_cast<double>(NowNs() - wallStart);
    Result(label, "idle_percent", 100.0 * static_cast<double>(bench::ProcessCpuNs(pid) - cpuStart) / wall);
  }
  Ask(fd, "q\n", 1);
  close(fd);
  if (sets > 0) TimeSets(address, label, sets);
  return 0;
}
