#include "tests/e2e/support/pty_terminal.h"

#include "common/cp437.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef BIN_DIR
#define BIN_DIR "."
#endif

namespace e2e {
namespace {

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Called in a freshly forked child: it is killed when the test process ends
// (also by a crash or a time-out kill, which run no destructors), so no
// program outlives its test.
void DieWithTheTest(pid_t testPid) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != testPid) _exit(127);  // the test ended before the line above
}

// True once the child has ended; it is left unreaped, so that its pid (and
// process group id) cannot be reused while the group is being ended.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Kills what is left of the ended child's process group (programs it
// started), then reaps the child. Returns its status.
int ReapGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return DecodeStatus(raw);
}

// Ends a child that leads its own process group, with everything in the
// group: SIGTERM, a grace time, then SIGKILL. Returns the child's status.
int EndGroup(pid_t pid, int graceMs) {
  if (!HasEnded(pid)) {
    kill(-pid, SIGTERM);
    std::int64_t deadline = NowMs() + graceMs;
    while (!HasEnded(pid) && NowMs() < deadline) usleep(2000);
  }
  return ReapGroup(pid);
}

std::vector<char*> CArgs(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

int ColourCode(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 0x1000000 | (c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue;
}

// The programs under test read no configuration file of whoever runs the
// tests (a test that wants one names it with --config).
void NoUserConfiguration() { setenv("XDG_CONFIG_HOME", "/nonexistent/kenwood-cat-tests", 1); }

}  // namespace

std::string BinPath(const std::string& name) { return std::string(BIN_DIR) + "/" + name; }

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "e2e-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  std::int64_t deadline = NowMs() + timeoutMs;
  while (!cond()) {
    if (NowMs() >= deadline) return cond();
    usleep(5000);
  }
  return true;
}

RunResult RunProgram(const std::vector<std::string>& argv, int timeoutMs) {
  RunResult result;
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t testPid = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    DieWithTheTest(testPid);
    setpgid(0, 0);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    NoUserConfiguration();
    auto args = CArgs(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    int left = static_cast<int>(deadline - NowMs());
    if (left <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd pfd{out[0], POLLIN, 0};
    if (poll(&pfd, 1, left) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // end of output: the program ended (or closed it)
    result.output.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  if (!result.timedOut) {
    // Output closed; give the process the rest of the time to end.
    while (!HasEnded(pid)) {
      if (NowMs() >= deadline) {
        result.timedOut = true;
        break;
      }
      usleep(2000);
    }
  }
  // Whatever it left running in its group ends with it.
  result.status = ReapGroup(pid);
  return result;
}

// PtyTerminal ---------------------------------------------------------------

PtyTerminal::PtyTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyTerminal::OnVtermOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && status_ < 0) status_ = EndGroup(pid_, 1000);
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

void PtyTerminal::OnVtermOutput(const char* s, std::size_t len, void* user) {
  // Answers of the terminal (to status queries) and generated keys go to the
  // program as if typed.
  auto* self = static_cast<PtyTerminal*>(user);
  if (self->master_ >= 0) self->Send(std::string_view(s, len));
}

void PtyTerminal::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& workDir) {
  if (argv.empty()) throw std::runtime_error("PtyTerminal::Start: no program");
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  int master = -1;
  const pid_t testPid = getpid();
  // The child leads a new session and process group (forkpty), so ending
  // the group ends what the program started too.
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error("forkpty: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    DieWithTheTest(testPid);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C.UTF-8", 1);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLUMNS");
    unsetenv("LINES");
    NoUserConfiguration();
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    auto args = CArgs(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  master_ = master;
  pid_ = pid;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);  // programs started later do not hold this terminal
}

void PtyTerminal::Send(std::string_view bytes) {
  std::int64_t deadline = NowMs() + 2000;
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN && NowMs() < deadline) {
      pollfd pfd{master_, POLLOUT, 0};
      poll(&pfd, 1, 10);
    } else {
      return;
    }
  }
}

void PtyTerminal::Press(Key key) {
  VTermModifier none = VTERM_MOD_NONE;
  switch (key) {
    case Key::kF1: case Key::kF2: case Key::kF3: case Key::kF4: case Key::kF5:
    case Key::kF6: case Key::kF7: case Key::kF8: case Key::kF9: case Key::kF10:
      vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(
                                  1 + static_cast<int>(key) - static_cast<int>(Key::kF1))),
                         none);
      break;
    case Key::kUp: vterm_keyboard_key(vt_, VTERM_KEY_UP, none); break;
    case Key::kDown: vterm_keyboard_key(vt_, VTERM_KEY_DOWN, none); break;
    case Key::kLeft: vterm_keyboard_key(vt_, VTERM_KEY_LEFT, none); break;
    case Key::kRight: vterm_keyboard_key(vt_, VTERM_KEY_RIGHT, none); break;
    case Key::kCtrlLeft: vterm_keyboard_key(vt_, VTERM_KEY_LEFT, VTERM_MOD_CTRL); break;
    case Key::kCtrlRight: vterm_keyboard_key(vt_, VTERM_KEY_RIGHT, VTERM_MOD_CTRL); break;
    case Key::kAltM: vterm_keyboard_unichar(vt_, 'm', VTERM_MOD_ALT); break;
    case Key::kEnter: vterm_keyboard_key(vt_, VTERM_KEY_ENTER, none); break;
    case Key::kEsc: vterm_keyboard_key(vt_, VTERM_KEY_ESCAPE, none); break;
  }
}

void PtyTerminal::Pump(int waitMs) {
  if (master_ < 0) return;
  std::int64_t deadline = NowMs() + waitMs;
  bool gotAny = false;
  for (;;) {
    char buf[8192];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      gotAny = true;
      output_.append(buf, static_cast<std::size_t>(n));
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EAGAIN && !gotAny) {
      int left = static_cast<int>(deadline - NowMs());
      if (left <= 0) break;
      pollfd pfd{master_, POLLIN, 0};
      poll(&pfd, 1, left);
      if (!(pfd.revents & (POLLIN | POLLHUP))) break;
      continue;
    }
    break;  // nothing more now, or EIO once the program has gone
  }
  Reap();
}

void PtyTerminal::Reap() {
  if (pid_ <= 0 || status_ >= 0) return;
  if (!HasEnded(pid_)) return;
  status_ = ReapGroup(pid_);
  // What the program wrote just before it ended may not have been read yet:
  // it is on the screen once the program is seen to have ended. With nobody
  // left on the terminal, the master reads the rest and then fails with EIO.
  for (;;) {
    char buf[8192];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<std::size_t>(n));
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      continue;
    }
    pollfd pfd{master_, POLLIN, 0};
    // EAGAIN: something outside the program's group still holds the terminal.
    if (n < 0 && errno == EAGAIN && poll(&pfd, 1, 100) > 0) continue;
    break;
  }
}

bool PtyTerminal::Running() {
  Reap();
  return pid_ > 0 && status_ < 0;
}

std::string PtyTerminal::Row(int row) {
  std::string text;
  for (int col = 1; col <= cols_; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    if (cell.width == 0) continue;  // right half of a wide character
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
      common::AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  return text;
}

std::string PtyTerminal::Screen() {
  std::string all;
  for (int r = 1; r <= rows_; ++r) all += Row(r) + "\n";
  return all;
}

CellInfo PtyTerminal::Cell(int row, int col) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  CellInfo info;
  if (cell.chars[0] == 0) {
    info.text = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
      common::AppendUtf8(info.text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  info.fg = ColourCode(cell.fg, true);
  info.bg = ColourCode(cell.bg, false);
  info.bold = cell.attrs.bold;
  info.blink = cell.attrs.blink;
  info.reverse = cell.attrs.reverse;
  info.underline = cell.attrs.underline != 0;
  return info;
}

bool PtyTerminal::ScreenContains(std::string_view text) {
  return Screen().find(text) != std::string::npos;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& cond, int timeoutMs) {
  std::int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    Pump(0);
    if (cond()) return true;
    int left = static_cast<int>(deadline - NowMs());
    if (left <= 0) return false;
    Pump(std::min(left, 20));
  }
}

bool PtyTerminal::WaitForText(std::string_view text, int timeoutMs) {
  return WaitFor([&] { return ScreenContains(text); }, timeoutMs);
}

bool PtyTerminal::WaitExit(int timeoutMs) {
  return WaitFor([&] { return !Running(); }, timeoutMs);
}

// RadioSim --------------------------------------------------------------------

bool RadioSim::Start(const std::string& model, const std::vector<std::string>& extraArgs,
                     int timeoutMs) {
  logPath_ = dir_.File("radiosim.log");
  std::vector<std::string> argv = {BinPath("radiosim"), model, "--pty", "--log", logPath_};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  int out[2];
  if (pipe(out) != 0) {
    error_ = "pipe failed";
    return false;
  }
  const pid_t testPid = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    error_ = "fork failed";
    return false;
  }
  if (pid == 0) {
    DieWithTheTest(testPid);
    setpgid(0, 0);
    // Whatever it might write by a relative name lands in its own directory.
    if (chdir(dir_.path().c_str()) != 0) _exit(126);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    auto args = CArgs(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  pid_ = pid;
  std::string line;
  std::int64_t deadline = NowMs() + timeoutMs;
  while (line.find('\n') == std::string::npos) {
    int left = static_cast<int>(deadline - NowMs());
    pollfd pfd{out[0], POLLIN, 0};
    if (left <= 0 || poll(&pfd, 1, left) <= 0) break;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  auto nl = line.find('\n');
  if (nl == std::string::npos) {
    error_ = "radiosim printed no device path: \"" + line + "\"";
    Stop(500);
    return false;
  }
  ptyPath_ = line.substr(0, nl);
  // Programs get a name of this test's own: once the simulator has stopped,
  // a program that reopens its device finds nothing, even when the kernel
  // has given the pseudo-terminal's number to another test meanwhile.
  const std::string link = dir_.File("ttyRADIO");
  if (symlink(ptyPath_.c_str(), link.c_str()) != 0) {
    error_ = "symlink " + link + ": " + std::strerror(errno);
    Stop(500);
    return false;
  }
  device_ = link;
  return true;
}

int RadioSim::Stop(int timeoutMs) {
  if (!device_.empty()) unlink(device_.c_str());
  if (pid_ <= 0) return -1;
  int status = EndGroup(pid_, timeoutMs);
  pid_ = -1;
  return status;
}

RadioSim::~RadioSim() { Stop(1000); }

std::string RadioSim::Log() const {
  std::ifstream in(logPath_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool RadioSim::WaitForLog(std::string_view text, int timeoutMs) const {
  return WaitUntil([&] { return Log().find(text) != std::string::npos; }, timeoutMs);
}

std::string RadioSim::Received() const {
  // Log lines: "<ms> recv <bytes>", with \r, \n, \\ and \xHH escaped.
  std::istringstream log(Log());
  std::string line, bytes;
  while (std::getline(log, line)) {
    std::size_t at = line.find(" recv ");
    if (at == std::string::npos) continue;
    for (std::size_t i = at + 6; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 >= line.size()) {
        bytes += line[i];
        continue;
      }
      char e = line[++i];
      if (e == 'r') {
        bytes += '\r';
      } else if (e == 'n') {
        bytes += '\n';
      } else if (e == 'x' && i + 2 < line.size()) {
        bytes += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        bytes += e;
      }
    }
  }
  return bytes;
}

bool RadioSim::WaitForReceived(const std::function<bool(const std::string&)>& cond,
                               int timeoutMs) const {
  return WaitUntil([&] { return cond(Received()); }, timeoutMs);
}

// ProgramSession --------------------------------------------------------------

bool ProgramSession::Start(const std::vector<std::string>& programArgv, const std::string& model,
                           const std::vector<std::string>& simArgs) {
  if (!radio_.Start(model, simArgs)) return false;
  std::vector<std::string> argv = programArgv;
  argv.push_back("--device");
  argv.push_back(radio_.device());
  terminal_.Start(argv, {}, workDir_.path());
  return true;
}

// SerialClient ----------------------------------------------------------------

SerialClient::SerialClient(const std::string& device) {
  fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw std::runtime_error(device + ": " + std::strerror(errno));
  termios tio{};
  if (tcgetattr(fd_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
}

SerialClient::~SerialClient() {
  if (fd_ >= 0) close(fd_);
}

void SerialClient::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      usleep(1000);
    } else {
      throw std::runtime_error("write failed");
    }
  }
}

std::string SerialClient::Read(std::size_t count, int timeoutMs) {
  std::string got;
  std::int64_t deadline = NowMs() + timeoutMs;
  while (got.size() < count) {
    int left = static_cast<int>(deadline - NowMs());
    if (left <= 0) break;
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, left) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd_, buf, std::min(sizeof buf, count - got.size()));
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace e2e
