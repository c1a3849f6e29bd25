// radiosim: a simulated TS-440S or TS-940S on a pseudo-terminal, for trying
// the programs (or other CAT software) without a transceiver.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/sim_link.h"

namespace {

volatile sig_atomic_t stopSignal = 0;
void OnSignal(int sig) { stopSignal = sig; }

const char kUsage[] =
    "usage: radiosim ts440|ts940 [--pty] [--link PATH] [--pace] [--latency MS] [--log FILE]\n"
    "                [--demo]\n"
    "       radiosim --help | --version\n"
    "\n"
    "Simulates a Kenwood TS-440S or TS-940S on a pseudo-terminal and prints the\n"
    "device path to connect to on the first line. Runs until interrupted.\n"
    "  --pty          serve on a pseudo-terminal (the default and only way)\n"
    "  --link PATH    make PATH a symbolic link to the pseudo-terminal while it\n"
    "                 runs: a device name that stays the same from run to run\n"
    "  --pace         send at the line speed of 4800 baud\n"
    "  --latency MS   delay before an answer, in ms (default 5)\n"
    "  --log FILE     write every chunk received (\"recv\") and sent (\"send\")\n"
    "                 with its time in ms since start\n"
    "  --demo         turn the tuning knob now and then by itself\n"
    "  --version      print the version and exit\n"
    "  --help         print this help and exit\n";

const char kTryHelp[] = "Try 'radiosim --help'.\n";

const char kVersion[] = "radiosim (" PACKAGE_NAME ") " PROJECT_VERSION "\n";

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string Escape(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Log(FILE* log, std::int64_t ms, const char* direction, std::string_view bytes) {
  if (!log || bytes.empty()) return;
  std::fprintf(log, "%10lld %s %s\n", static_cast<long long>(ms), direction, Escape(bytes).c_str());
  std::fflush(log);
}

bool ParseInt(const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < 0 || v > 60000) return false;
  value = static_cast<int>(v);
  return true;
}

// Points `link` at the pseudo-terminal: a new link, or one left by an
// earlier run (replaced in one step, so it never dangles for a reader).
// Anything else by that name is the user's and stays.
bool MakeLink(const char* pty, const char* link) {
  struct stat st{};
  if (lstat(link, &st) == 0 && !S_ISLNK(st.st_mode)) {
    std::fprintf(stderr, "radiosim: %s exists and is not a symbolic link; it is left as it is\n", link);
    return false;
  }
  const std::string temp = std::string(link) + ".radiosim-" + std::to_string(getpid());
  unlink(temp.c_str());
  if (symlink(pty, temp.c_str()) != 0 || rename(temp.c_str(), link) != 0) {
    std::fprintf(stderr, "radiosim: cannot make the link %s: %s\n", link, std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// Removes the link unless another radiosim has taken the name meanwhile.
void RemoveLink(const char* pty, const char* link) {
  char target[4096];
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return;
  target[n] = '\0';
  if (std::strcmp(target, pty) == 0) unlink(link);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "radiosim: which transceiver? (ts440 or ts940)\n%s", kTryHelp);
    return 2;
  }
  std::string modelName = argv[1];
  if (modelName == "--help" || modelName == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (modelName == "--version") {
    std::fputs(kVersion, stdout);
    return 0;
  }
  sim::Model model;
  if (modelName == "ts440") {
    model = sim::Model::kTs440;
  } else if (modelName == "ts940") {
    model = sim::Model::kTs940;
  } else {
    std::fprintf(stderr, "radiosim: unknown transceiver \"%s\" (ts440 or ts940)\n%s", argv[1], kTryHelp);
    return 2;
  }
  sim::LinkOptions options;
  const char* logPath = nullptr;
  const char* linkPath = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::fputs(kVersion, stdout);
      return 0;
    } else if (a == "--pty") {
    } else if (a == "--pace") {
      options.pace = true;
    } else if (a == "--demo") {
      options.demoMotion = true;
    } else if (a == "--latency" && i + 1 < argc) {
      if (!ParseInt(argv[++i], options.latencyMs)) {
        std::fprintf(stderr, "radiosim: --latency needs a number of ms (0-60000)\n%s", kTryHelp);
        return 2;
      }
    } else if (a == "--log" && i + 1 < argc) {
      logPath = argv[++i];
    } else if (a == "--link" && i + 1 < argc && argv[i + 1][0] != '\0') {
      linkPath = argv[++i];
    } else {
      std::fprintf(stderr, "radiosim: unknown or incomplete option \"%s\"\n%s", argv[i], kTryHelp);
      return 2;
    }
  }

  FILE* log = nullptr;
  if (logPath) {
    log = std::fopen(logPath, "w");
    if (!log) {
      std::fprintf(stderr, "radiosim: cannot write %s: %s\n", logPath, std::strerror(errno));
      return 1;
    }
  }

  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "radiosim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  // Raw slave: no echo, no CR/LF translation. Holding the slave open keeps the
  // master usable while a client closes and reopens the device.
  termios tio{};
  tcgetattr(slave, &tio);
  cfmakeraw(&tio);
  cfsetispeed(&tio, B4800);
  cfsetospeed(&tio, B4800);
  tcsetattr(slave, TCSANOW, &tio);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const char* path = ttyname(slave);
  if (!path) {
    std::fprintf(stderr, "radiosim: no name for the pseudo-terminal\n");
    return 1;
  }
  if (linkPath && !MakeLink(path, linkPath)) return 1;
  // Whoever reads the path may stop the simulator at once: the handlers are
  // in place before it is printed, so that it still ends cleanly.
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::printf("%s\n", path);
  std::fflush(stdout);

  auto link = sim::MakeSimulatedLink(model, options);
  const std::int64_t start = MonotonicMs();
  std::string unsent;
  while (!stopSignal) {
    std::int64_t now = MonotonicMs() - start;
    std::string out = link->Transmit(now);
    if (!out.empty()) {
      Log(log, now, "send", out);
      unsent += out;
    }
    if (!unsent.empty()) {
      ssize_t n = write(master, unsent.data(), unsent.size());
      if (n > 0) unsent.erase(0, static_cast<std::size_t>(n));
    }
    std::int64_t next = link->NextTransmitMs();
    int timeout = 1000;
    if (!unsent.empty()) timeout = 10;
    if (next != common::kNever) timeout = static_cast<int>(std::clamp<std::int64_t>(next - now, 0, timeout));
    pollfd pfd{master, POLLIN, 0};
    int r = poll(&pfd, 1, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "radiosim: poll: %s\n", std::strerror(errno));
      break;
    }
    if (r > 0 && (pfd.revents & POLLIN)) {
      char buf[512];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        now = MonotonicMs() - start;
        std::string_view bytes(buf, static_cast<std::size_t>(n));
        Log(log, now, "recv", bytes);
        link->Receive(bytes, now);
      }
    }
  }
  if (log) std::fclose(log);
  if (linkPath) RemoveLink(path, linkPath);
  close(slave);
  close(master);
  return 0;
}
