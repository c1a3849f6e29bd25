#include "common/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>

#include "common/cp437.h"
#include "common/crash_unkey.h"

// Last: curses defines macros with common names.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#undef move  // std::move is meant below

namespace common {

namespace {

// ------------------------------------------------------------------ signals
// Everything here is touched by signal handlers: plain data only.

int gPipe[2] = {-1, -1};                       // self-pipe: a handler wakes the wait
volatile sig_atomic_t gTermSignal = 0;         // an ending signal received
volatile sig_atomic_t gResized = 0;            // SIGWINCH received
volatile sig_atomic_t gCursesActive = 0;       // the terminal is in our mode
termios gSavedTermios{};                       // the terminal as we found it
bool gHaveSavedTermios = false;
std::terminate_handler gPreviousTerminate = nullptr;

// Leaves the alternate screen, resets attributes, shows the cursor.
constexpr char kResetSequence[] = "\033[0m\033[?25h\033[?1049l\r\n";

// Every signal whose default action ends a process is handled, so that the
// terminal is never left raw, on the alternate screen, with the cursor hidden.
// Requests to end, and the other signals that end a process without a core
// dump (the real-time signals too, see ForEachEndingSignal): the wait in
// progress ends, the terminal is restored, the program exits with 128 + the
// signal. Acted on at a wait, never in the middle of writing a file.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT};
// Faults, and the signals that dump core by default (SIGQUIT among them): the
// terminal is restored at once, then the default action ends the process.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE, SIGILL,
                                 SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU};
// Not an end at all: a write to a closed pipe or socket fails with EPIPE, a
// write beyond the file size limit with EFBIG, and the program reports it like
// any failed write. Caught rather than ignored, so that the commands run
// through the shell start with their default actions.
constexpr int kHarmlessSignals[] = {SIGPIPE, SIGXFSZ};

template <typename F>
void ForEachEndingSignal(F f) {
  for (int sig : kEndingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

struct sigaction gOldActions[NSIG];

void WakePipe() {
  if (gPipe[1] >= 0) {
    char b = 1;
    ssize_t r = ::write(gPipe[1], &b, 1);
    (void)r;
  }
}

void OnSignal(int sig) {
  int savedErrno = errno;
  if (sig == SIGWINCH) {
    gResized = 1;
  } else if (gTermSignal == 0) {
    gTermSignal = sig;
  }
  WakePipe();
  errno = savedErrno;
}

// Async-signal-safe restore of the terminal for a crash.
void EmergencyRestore() {
  if (!gCursesActive) return;
  gCursesActive = 0;
  ssize_t r = ::write(STDOUT_FILENO, kResetSequence, sizeof kResetSequence - 1);
  (void)r;
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

void OnFatalSignal(int sig) {
  CrashUnkey();  // first: a keyed transmitter matters more than the screen
  EmergencyRestore();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnHarmlessSignal(int) {}

void RestoreTerminal() {
  if (!gCursesActive) return;
  gCursesActive = 0;
  endwin();
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

void OnTerminate() {
  CrashUnkey();
  RestoreTerminal();
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

void InstallHandlers() {
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal ends the poll of a wait
  ForEachEndingSignal([&](int sig) { ::sigaction(sig, &sa, &gOldActions[sig]); });
  ::sigaction(SIGWINCH, &sa, &gOldActions[SIGWINCH]);
  struct sigaction fatal{};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kFatalSignals) ::sigaction(sig, &fatal, &gOldActions[sig]);
  struct sigaction harmless{};
  harmless.sa_handler = OnHarmlessSignal;
  sigemptyset(&harmless.sa_mask);
  harmless.sa_flags = SA_RESTART;
  for (int sig : kHarmlessSignals) ::sigaction(sig, &harmless, &gOldActions[sig]);
  gPreviousTerminate = std::set_terminate(OnTerminate);
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreTerminal);  // exit() from anywhere leaves a usable terminal
    atExitRegistered = true;
  }
}

void RemoveHandlers() {
  ForEachEndingSignal([](int sig) { ::sigaction(sig, &gOldActions[sig], nullptr); });
  ::sigaction(SIGWINCH, &gOldActions[SIGWINCH], nullptr);
  for (int sig : kFatalSignals) ::sigaction(sig, &gOldActions[sig], nullptr);
  for (int sig : kHarmlessSignals) ::sigaction(sig, &gOldActions[sig], nullptr);
  std::set_terminate(gPreviousTerminate);
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A stand-in for a CP437 glyph when the terminal cannot show Unicode.
char AsciiFallback(unsigned char ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  if (ch == 0xB3 || ch == 0xBA) return '|';
  if (ch == 0xC4 || ch == 0xCD) return '-';
  if ((ch >= 0xB0 && ch <= 0xB2) || (ch >= 0xDB && ch <= 0xDF)) return '#';
  if (ch >= 0xB4 && ch <= 0xDA) return '+';
  if (ch == 0xF1) return '+';
  if (ch == 0x00) return ' ';
  return '?';
}

// Whether the terminal type is one this program can draw on: known to
// terminfo and able to put the cursor anywhere. A "dumb" terminal or a
// printer is known but would show one unusable line.
bool UsableTerminalType() {
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
  char* cup = tigetstr("cup");
  const bool usable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);  // newterm sets the terminal up again
  return usable;
}

// PC colour number (0-7) to curses colour.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

// Wakes a wait for SIGWINCH and the ending signals through the self-pipe.
struct SignalSource : WakeSource {
  void WatchFds(std::vector<WatchedFd>& fds) override { fds.push_back({.fd = gPipe[0], .read = true}); }
  bool InputReady() override;
  std::function<void()> onResize;
};

struct Terminal::Impl {
  Screen& screen;
  Clock& clock;
  KeyDecoder decoder;
  std::deque<std::string> keys;
  bool freshKeys = false;  // keys came in since the program last looked
  // Input may be waiting on stdin: set when a wait saw it readable, cleared
  // once it has been read dry, so that idle passes cost no system call.
  bool maybeInput = true;
  bool inputClosed = false;
  SignalSource signals;

  SCREEN* term = nullptr;
  bool utf8 = false;
  bool sixteenColors = false;
  bool colors = false;
  bool suspended = false;
  bool tooSmall = false;
  bool fullRedraw = true;
  int shownCursor = -1;  // curs_set state last sent
  int beepsSent = 0;
  std::uint64_t versionSent = 0;  // Screen::Version() at the last render
  std::array<std::array<Cell, Screen::kCols>, Screen::kRows> shown{};
  std::array<std::uint64_t, Screen::kRows> rowsSeen{};

  Impl(Screen& s, Clock& c) : screen(s), clock(c) {}

  void Pump();
  void TakeKeys();
  void HandleResize();
  void Draw(int row, int col, const Cell& cell);
  void RenderNow();
  int PairOf(int fg, int bg) const;
};

bool SignalSource::InputReady() {
  // The pipe only ever holds bytes after a flag was set, so the common case
  // costs no system call.
  if (gTermSignal == 0 && gResized == 0) return false;
  char buf[64];
  while (::read(gPipe[0], buf, sizeof buf) > 0) {
  }
  if (gTermSignal != 0) throw TerminationRequested{gTermSignal};
  if (gResized) {
    gResized = 0;
    if (onResize) onResize();
  }
  return false;
}

Terminal::Terminal(Screen& screen, Clock& clock) : impl_(std::make_unique<Impl>(screen, clock)) {
  if (gCursesActive) throw std::runtime_error("the terminal is already in use by this program");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw std::runtime_error("this program needs a terminal (standard input and output)");
  }
  std::setlocale(LC_ALL, "");
  if (!Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");  // box drawing needs Unicode
  impl_->utf8 = Utf8Locale();

  if (::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveSavedTermios = true;
  if (::pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  gTermSignal = 0;
  gResized = 0;
  // Our SIGWINCH handler goes in first, so curses does not install its own.
  InstallHandlers();

  if (UsableTerminalType()) impl_->term = newterm(nullptr, stdout, stdin);
  if (!impl_->term) {
    RemoveHandlers();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
    const char* t = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type \"") + (t ? t : "") + "\"");
  }
  gCursesActive = 1;
  set_term(impl_->term);
  raw();  // Ctrl-C arrives as a key, no flow control
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are decoded here, from the bytes themselves
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    impl_->colors = true;
    impl_->sixteenColors = COLORS >= 16 && COLOR_PAIRS >= 128;
    const int fgCount = impl_->sixteenColors ? 16 : 8;
    for (int fg = 0; fg < fgCount; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        int pair = impl_->PairOf(fg, bg);
        if (pair == 0) continue;  // pair 0 is light grey on black already
        short f = static_cast<short>(kCursesColor[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(static_cast<short>(pair), f, kCursesColor[bg]);
      }
    }
  }
  // While suspended the terminal is a command's; Resume takes the new size.
  impl_->signals.onResize = [impl = impl_.get()] {
    if (!impl->suspended) impl->HandleResize();
  };
  clock.AddWakeSource(&impl_->signals);
  impl_->HandleResize();
}

Terminal::~Terminal() {
  impl_->clock.RemoveWakeSource(&impl_->signals);
  RestoreTerminal();
  if (impl_->term) delscreen(impl_->term);
  RemoveHandlers();
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int Terminal::Impl::PairOf(int fg, int bg) const {
  if (!sixteenColors) fg &= 7;
  int pair = fg * 8 + bg;
  // Pair 0 is fixed as light grey on black; black on black takes its place.
  if (pair == 7 * 8) return 0;
  if (pair == 0) return 7 * 8;
  return pair;
}

void Terminal::Impl::HandleResize() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  tooSmall = LINES < Screen::kRows || COLS < Screen::kCols;
  fullRedraw = true;
  clearok(curscr, TRUE);
}

void Terminal::Impl::Draw(int row, int col, const Cell& cell) {
  attr_t attrs = A_NORMAL;
  int fg = cell.fg & 15;
  int bg = cell.bg & 7;
  if (fg >= 8 && !sixteenColors) attrs |= A_BOLD;
  if (cell.blink) attrs |= A_BLINK;
  short pair = 0;
  if (colors) {
    pair = static_cast<short>(PairOf(fg, bg));
  } else if (bg != 0) {
    attrs |= A_REVERSE;
  }
  wchar_t text[2] = {0, 0};
  if (utf8) {
    text[0] = static_cast<wchar_t>(Cp437ToUnicode(cell.ch));
  } else {
    text[0] = static_cast<wchar_t>(static_cast<unsigned char>(AsciiFallback(cell.ch)));
  }
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvadd_wch(row - 1, col - 1, &cc);  // the last cell of the screen gives ERR but is drawn
}

void Terminal::Impl::RenderNow() {
  if (suspended) return;
  if (tooSmall) {
    if (fullRedraw) {
      erase();
      char msg[96];
      std::snprintf(msg, sizeof msg, "Please enlarge the terminal to 80 x 25 (now %d x %d)", COLS,
                    LINES);
      int len = static_cast<int>(std::strlen(msg));
      int y = LINES / 2;
      int x = COLS > len ? (COLS - len) / 2 : 0;
      mvaddnstr(y, x, msg, COLS);
      curs_set(0);
      shownCursor = 0;
      fullRedraw = false;
      refresh();
    }
    return;
  }
  // Nothing changed since the last render: nothing to send.
  if (!fullRedraw && screen.Version() == versionSent && screen.BeepCount() == beepsSent) return;
  versionSent = screen.Version();
  if (fullRedraw) erase();
  for (int r = 1; r <= Screen::kRows; ++r) {
    if (!fullRedraw && rowsSeen[r - 1] == screen.RowVersion(r)) continue;
    rowsSeen[r - 1] = screen.RowVersion(r);
    for (int c = 1; c <= Screen::kCols; ++c) {
      const Cell& cell = screen.At(r, c);
      Cell& old = shown[r - 1][c - 1];
      if (!fullRedraw && cell == old) continue;
      Draw(r, c, cell);
      old = cell;
    }
  }
  fullRedraw = false;
  int wantCursor = screen.CursorVisible() ? 1 : 0;
  if (wantCursor != shownCursor) {
    curs_set(wantCursor);
    shownCursor = wantCursor;
  }
  if (wantCursor) wmove(stdscr, screen.CursorRow() - 1, screen.CursorCol() - 1);
  // Each beep is heard, but a burst is not dragged out.
  int beeps = screen.BeepCount() - beepsSent;
  beepsSent = screen.BeepCount();
  for (int i = 0; i < beeps && i < 3; ++i) beep();
  refresh();
}

void Terminal::Render() { impl_->RenderNow(); }

void Terminal::Suspend() {
  if (impl_->suspended || !gCursesActive) return;
  def_prog_mode();
  endwin();
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
  // The command starts on a cleared terminal, not below (or over) what an
  // earlier one left on the ordinary screen.
  const char* clear = tigetstr("clear");
  if (clear != nullptr && clear != reinterpret_cast<char*>(-1)) {
    putp(clear);
    std::fflush(stdout);
  }
  impl_->suspended = true;
}

void Terminal::Resume() {
  if (!impl_->suspended) return;
  impl_->suspended = false;
  reset_prog_mode();
  impl_->HandleResize();  // the size may have changed meanwhile; redraws everything
  impl_->shownCursor = -1;
  impl_->maybeInput = true;
  impl_->RenderNow();
}

// ------------------------------------------------------------------ input

void Terminal::Impl::Pump() {
  if (inputClosed || suspended) return;
  if (!maybeInput) {
    TakeKeys();  // a pending Escape may have become a key
    return;
  }
  char buf[256];
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) {
      maybeInput = false;
      break;
    }
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        inputClosed = true;
        if (gTermSignal == 0) gTermSignal = SIGHUP;  // the terminal went away
      }
      break;
    }
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) {
      inputClosed = true;
      if (gTermSignal == 0) gTermSignal = SIGHUP;
      WakePipe();
      break;
    }
    decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), clock.NowMs());
  }
  TakeKeys();
}

void Terminal::Impl::TakeKeys() {
  const std::int64_t now = clock.NowMs();
  for (std::string k = decoder.Next(now); !k.empty(); k = decoder.Next(now)) {
    keys.push_back(std::move(k));
    freshKeys = true;
  }
}

std::string Terminal::ReadKey() {
  impl_->Pump();
  impl_->freshKeys = false;
  if (impl_->keys.empty()) return "";
  std::string key = std::move(impl_->keys.front());
  impl_->keys.pop_front();
  return key;
}

void Terminal::WatchFds(std::vector<WatchedFd>& fds) {
  // While suspended the keys belong to the command that has the terminal.
  if (!impl_->inputClosed && !impl_->suspended) fds.push_back({.fd = STDIN_FILENO, .read = true});
}

bool Terminal::FdsReady(std::span<const WatchedFd> /*fds*/) {
  impl_->maybeInput = true;
  return true;
}

std::int64_t Terminal::NextWakeMs() const { return impl_->decoder.Deadline(); }

bool Terminal::InputReady() {
  impl_->Pump();
  bool fresh = impl_->freshKeys;
  impl_->freshKeys = false;
  return fresh;
}

}  // namespace common
