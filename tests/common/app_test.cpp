#include "common/app.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tests/common/parse_args.h"

namespace common {
namespace {

const AppInfo kInfo{"ts940ctl", "Operates a Kenwood TS-940S.", "/dev/ttyS0", true};
const AppInfo kNoHandshakeInfo{"vantrel", "Operates a Kenwood TS-440S.",
                               "port 1 = /dev/ttyS0, port 2 = /dev/ttyS1", false};

using testing::ParseArgs;
using Parse = testing::ParsedArgs;

TEST(CommandLineTest, OptionsToRun) {
  Parse p = ParseArgs(kInfo, {"--device", "/dev/ttyUSB0", "--no-handshake"});
  EXPECT_FALSE(p.code.has_value());
  EXPECT_EQ(p.options.device, "/dev/ttyUSB0");
  EXPECT_TRUE(p.options.deviceGiven);
  EXPECT_FALSE(p.options.sim);
  EXPECT_TRUE(p.options.noHandshake);
  EXPECT_EQ(p.out + p.err, "");
  p = ParseArgs(kInfo, {"--sim"});
  EXPECT_TRUE(p.options.sim);

  p = ParseArgs(kInfo, {"--device=/dev/ttyS3"});
  EXPECT_FALSE(p.code.has_value());
  EXPECT_EQ(p.options.device, "/dev/ttyS3");
  p = ParseArgs(kInfo, {});
  EXPECT_FALSE(p.code.has_value());
  EXPECT_FALSE(p.options.deviceGiven);
  EXPECT_FALSE(p.options.sim);
}

TEST(CommandLineTest, HelpAndVersionStopWithZero) {
  Parse p = ParseArgs(kNoHandshakeInfo, {"--help"});
  EXPECT_EQ(p.code, 0);
  EXPECT_NE(p.out.find("Usage: vantrel [options]"), std::string::npos);
  EXPECT_NE(p.out.find("port 1 = /dev/ttyS0, port 2 = /dev/ttyS1"), std::string::npos);
  EXPECT_EQ(p.out.find("--no-handshake"), std::string::npos);
  EXPECT_EQ(p.err, "");
  p = ParseArgs(kInfo, {"--help"});
  EXPECT_NE(p.out.find("--no-handshake"), std::string::npos);
  p = ParseArgs(kInfo, {"--version"});
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.out, std::string("ts940ctl (" PACKAGE_NAME ") ") + PROJECT_VERSION + "\n");
}

TEST(CommandLineTest, BadInputStopsWithTwoAndAPointerToTheHelp) {
  struct Case {
    const AppInfo* info;
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {&kInfo, {"--bogus"}, "ts940ctl: unknown option --bogus"},
      {&kNoHandshakeInfo, {"--no-handshake"}, "vantrel: unknown option --no-handshake"},
      {&kInfo, {"--device"}, "ts940ctl: option --device needs a path"},
      {&kInfo, {"--device="}, "ts940ctl: option --device needs a path"},
      {&kInfo, {"extra"}, "ts940ctl: unexpected argument extra"},
      {&kInfo, {"--sim", "--device", "/dev/ttyS0"}, "ts940ctl: --sim and --device cannot be used together"},
      {&kInfo, {"--config"}, "ts940ctl: option --config needs FILE"},
      {&kInfo, {"--trace="}, "ts940ctl: option --trace needs FILE"},
  };
  for (const auto& c : cases) {
    Parse p = ParseArgs(*c.info, c.args);
    EXPECT_EQ(p.code, 2) << c.firstLine;
    EXPECT_EQ(p.out, "");
    const std::string program = c.info->name;
    EXPECT_EQ(p.err, c.firstLine + "\nTry '" + program + " --help'.\n");
  }
}

TEST(CommandLineTest, AProgramsOwnValueOptions) {
  AppInfo info = kNoHandshakeInfo;
  info.valueOptions = {{"--log-command", "CMD", "command line of F7", "LOG"},
                       {"--cntl-command", "CMD", "command line of F8", "CNTL"}};
  Parse p = ParseArgs(info, {"--log-command", "tlf -n", "--sim"});
  ASSERT_FALSE(p.code.has_value()) << p.err;
  EXPECT_EQ(p.options.values["--log-command"], "tlf -n");
  EXPECT_EQ(p.options.values["--cntl-command"], "CNTL");  // the default
  EXPECT_TRUE(p.options.sim);
  p = ParseArgs(info, {"--cntl-command=flrig", "--cntl-command", "true"});
  EXPECT_EQ(p.options.values["--cntl-command"], "true");  // the last one counts

  p = ParseArgs(info, {"--help"});
  EXPECT_NE(p.out.find("  --log-command CMD\n                  command line of F7\n"), std::string::npos)
      << p.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--log-command"}, std::vector<std::string>{"--log-command="}}) {
    p = ParseArgs(info, args);
    EXPECT_EQ(p.code, 2);
    EXPECT_EQ(p.err.substr(0, p.err.find('\n')), "vantrel: option --log-command needs CMD");
  }
  // Another program does not know them.
  p = ParseArgs(kNoHandshakeInfo, {"--log-command", "tlf"});
  EXPECT_EQ(p.err.substr(0, p.err.find('\n')), "vantrel: unknown option --log-command");
}

// Runs `body` through RunOnTerminal in a child on a pseudo-terminal of the
// given size. The test talks to it through the master side.
class TerminalChild {
 public:
  TerminalChild(int rows, int cols, std::function<int(Platform&)> body,
                const char* term = "xterm-256color") {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    const pid_t testPid = ::getpid();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
      if (::getppid() != testPid) ::_exit(127);
      ::prctl(PR_SET_DUMPABLE, 0);  // signals that dump core leave no core file
      ::setenv("TERM", term, 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      AppOptions opts;
      opts.programName = "testprog";
      int code = RunOnTerminal(opts, nullptr, body);
      std::fflush(nullptr);
      ::_exit(code);
    }
  }
  ~TerminalChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool Started() const { return pid_ > 0; }
  // Reads output until it contains `text` (true) or 5 s pass.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      if (output_.find(text) != std::string::npos) return true;
      Drain(10);
    }
    return output_.find(text) != std::string::npos;
  }
  void Type(const std::string& bytes) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    (void)n;
  }
  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }
  void Signal(int sig) { ::kill(pid_, sig); }
  // The line settings of the terminal as the child left them.
  termios Settings() const {
    termios tio{};
    ::tcgetattr(master_, &tio);
    return tio;
  }
  // Exit status (or 1000 + signal), reading output meanwhile.
  int Wait() {
    for (int i = 0; i < 1000; ++i) {  // up to 10 s
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        Drain(50);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      if (!Drain(10)) ::usleep(10'000);  // the pty is closed: poll would not wait
    }
    return -1;
  }
  const std::string& Output() const { return output_; }

 private:
  // Reads what is there within ms; false when the other side is closed.
  bool Drain(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
    return n > 0;
  }
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// Shows a greeting, then collects keys until "q"; the exit code tells whether
// F1, Ctrl-Left and Ctrl-C arrived as keys.
int GreetAndReadKeys(Platform& p) {
  p.screen.PrintAt(1, 1, "Hello \xC4\xB3\xDB\xF1");
  std::string keys;
  for (;;) {
    std::string k = p.keys.ReadKey();
    if (k == "q") break;
    if (k.empty()) {
      p.clock.WaitUntil(p.clock.NowMs() + 1000);
      continue;
    }
    keys += k;
    p.screen.PrintAt(2, 1, "got " + std::to_string(keys.size()));
  }
  return keys == FunctionKey(1) + ExtendedKey(115) + "\x03" ? 7 : 8;
}

TEST(RunOnTerminalTest, RendersUnicodeReadsKeysAndRestores) {
  TerminalChild child(25, 80, GreetAndReadKeys);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.WaitFor("Hello \u2500\u2502\u2588\u00b1")) << child.Output();
  child.Type("\x1bOP");
  ASSERT_TRUE(child.WaitFor("got 2"));
  child.Type("\x1b[1;5D\x03q");
  EXPECT_EQ(child.Wait(), 7);
  EXPECT_NE(child.Output().find("\x1b[?1049l"), std::string::npos) << "alternate screen left";
}

TEST(RunOnTerminalTest, SmallTerminalAsksForMoreRoomUntilResized) {
  TerminalChild child(20, 60, GreetAndReadKeys);
  ASSERT_TRUE(child.WaitFor("Please enlarge the terminal to 80 x 25 (now 60 x 20)")) << child.Output();
  EXPECT_EQ(child.Output().find("Hello"), std::string::npos);
  child.Resize(30, 100);
  ASSERT_TRUE(child.WaitFor("Hello")) << child.Output();
  child.Type("q");
  EXPECT_EQ(child.Wait(), 8);
}

// The terminal as a user finds it after the program: line editing, echo and
// the other settings a new pseudo-terminal starts with back, the normal
// screen, the cursor shown.
void ExpectRestored(const TerminalChild& child) {
  const termios after = child.Settings();
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  EXPECT_EQ(after.c_iflag & (ICRNL | IXON), static_cast<tcflag_t>(ICRNL | IXON));
  EXPECT_EQ(after.c_oflag & OPOST, static_cast<tcflag_t>(OPOST));
  const std::string& out = child.Output();
  const auto entered = out.rfind("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l", entered), std::string::npos) << "alternate screen left";
  EXPECT_GT(out.rfind("\x1b[?25h"), out.rfind("\x1b[?25l")) << "cursor shown";
}

TEST(RunOnTerminalTest, EverySignalThatEndsTheProcessRestoresTheTerminal) {
  enum Outcome { kExitCode, kKilledBySignal, kKeepsRunning };
  const struct {
    int signal;
    Outcome outcome;
  } cases[] = {
      // Requests to end and the other signals that end a process without a
      // core dump: the program leaves at its wait with 128 + the signal.
      {SIGTERM, kExitCode}, {SIGHUP, kExitCode}, {SIGINT, kExitCode}, {SIGUSR1, kExitCode},
      {SIGUSR2, kExitCode}, {SIGALRM, kExitCode}, {SIGVTALRM, kExitCode}, {SIGPROF, kExitCode},
      {SIGIO, kExitCode}, {SIGPWR, kExitCode}, {SIGSTKFLT, kExitCode}, {SIGRTMIN, kExitCode},
      {SIGRTMAX, kExitCode},
      // Signals that dump core by default keep their default action.
      {SIGQUIT, kKilledBySignal}, {SIGXCPU, kKilledBySignal}, {SIGSYS, kKilledBySignal},
      {SIGTRAP, kKilledBySignal},
      // A closed pipe or socket, a file size limit: failed writes, not an end.
      {SIGPIPE, kKeepsRunning}, {SIGXFSZ, kKeepsRunning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    TerminalChild child(25, 80, [](Platform& p) {
      p.screen.SetCursorVisible(false);
      return GreetAndReadKeys(p);
    });
    ASSERT_TRUE(child.WaitFor("Hello")) << child.Output();
    child.Signal(c.signal);
    switch (c.outcome) {
      case kExitCode:
        EXPECT_EQ(child.Wait(), 128 + c.signal);
        break;
      case kKilledBySignal:
        EXPECT_EQ(child.Wait(), 1000 + c.signal);
        break;
      case kKeepsRunning:
        child.Type("x");
        ASSERT_TRUE(child.WaitFor("got 1")) << child.Output();
        child.Type("q");
        EXPECT_EQ(child.Wait(), 8);
        break;
    }
    ExpectRestored(child);
  }
}

// A terminal that cannot put the cursor anywhere is refused as an unknown
// one is, before anything is drawn.
TEST(RunOnTerminalTest, TerminalWithoutCursorAddressingIsRefused) {
  for (const char* term : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    TerminalChild child(25, 80, GreetAndReadKeys, term);
    EXPECT_EQ(child.Wait(), 1);
    EXPECT_EQ(child.Output(), std::string("testprog: cannot use the terminal type \"") + term +
                                  "\"\r\n");
  }
}

TEST(RunOnTerminalTest, ExceptionIsReportedAfterRestoring) {
  TerminalChild child(25, 80, [](Platform& p) -> int {
    p.screen.PrintAt(1, 1, "working");
    p.clock.WaitUntil(p.clock.NowMs() + 50);
    throw std::runtime_error("/dev/ttyS0: no such device");
  });
  EXPECT_EQ(child.Wait(), 1);
  const std::string& out = child.Output();
  auto restored = out.find("\x1b[?1049l");
  auto message = out.find("testprog: /dev/ttyS0: no such device");
  ASSERT_NE(message, std::string::npos) << out;
  EXPECT_LT(restored, message);
}

TEST(RunOnTerminalTest, CrashRestoresTheTerminalAndKeepsTheSignal) {
  TerminalChild child(25, 80, [](Platform& p) -> int {
    p.screen.PrintAt(1, 1, "working");
    p.clock.WaitUntil(p.clock.NowMs() + 50);
    std::abort();
  });
  EXPECT_EQ(child.Wait(), 1000 + SIGABRT);
  EXPECT_NE(child.Output().find("\x1b[?1049l"), std::string::npos) << child.Output();
}

}  // namespace
}  // namespace common
