// The terminal back end: renders a Screen through ncursesw (CP437 glyphs as
// Unicode, 16 colours and blink, only changed cells), and reads keys from the
// terminal through KeyDecoder. Restores the terminal on exit, on a fatal
// error and on every signal that ends the process.
#pragma once

#include <memory>
#include <string>

#include "common/clock.h"
#include "common/key_decoder.h"
#include "common/keyboard.h"
#include "common/screen.h"

namespace common {

// Thrown out of a wait when a signal that ends the program arrived (SIGTERM,
// SIGHUP, SIGINT, SIGUSR1, ...); RunOnTerminal catches it, restores the
// terminal and exits with 128 + the signal.
struct TerminationRequested {
  int signal;
};

class Terminal : public KeySource {
 public:
  // Takes over the controlling terminal (stdin/stdout).
  Terminal(Screen& screen, Clock& clock);
  ~Terminal() override;

  // Sends the changed cells (or the whole screen after a resize).
  void Render();
  // Leaves curses mode so that another program can use the terminal, and
  // takes it back.
  void Suspend();
  void Resume();

  // KeySource
  std::string ReadKey() override;
  // WakeSource: stdin for keys (until it closes), the key decoder's
  // deadline for a lone Escape.
  bool InputReady() override;
  void WatchFds(std::vector<WatchedFd>& fds) override;
  std::int64_t NextWakeMs() const override;
  bool FdsReady(std::span<const WatchedFd> fds) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace common
