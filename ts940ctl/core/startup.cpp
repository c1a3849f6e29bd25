// Program start, the opening screen, the fixed parts of the main screen and
// the small console routines every operation shares.
#include <algorithm>
#include <exception>
#include <string>

#include "ts940ctl/core/program.h"

namespace ts940ctl {

namespace {

constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0',
               kBottomRight = '\xD9', kHorizontal = '\xC4', kVertical = '\xB3', kTee = '\xC2';

// Function-key legend, rows 19 to 23.
constexpr const char* kLegend[5] = {
    "F1 - MEMORY    F2 - SLOPE T.  V - VFO-       R - RIT     A| RT  - INC. FREQUENCY",
    "F3 - M. CHNL+  F4 - VBT       F - FREQUENCY  X - XIT     R| LFT - DEC. FREQUENCY",
    "F5 - M. BANK+  F6 - PG. SCAN  M - MODE       L - F.LOCK  R| UP  - INC. OFF SET",
    "F7 - M. SCAN   F8 - S. HOLD   A - ANT.TUNE   S - SPLIT   O| DWN - DEC. OFF SET",
    "F9 - M. WRITE  F10- SEND      Q - QUIT       * - SEND    W|  C  - CLR. OFF SET",
};
constexpr int kLegendJoints[4] = {15, 30, 45, 57};

// With the network server nobody need be at the keyboard: the title goes on
// by itself after this pause.
constexpr std::int64_t kUnattendedPauseMs = 2000;

// A box from (top, left) to (bottom, right) whose inside is blanked.
void DrawBox(common::Screen& screen, int top, int left, int bottom, int right) {
  const std::string rule(static_cast<std::size_t>(right - left - 1), kHorizontal);
  const std::string inside(static_cast<std::size_t>(right - left - 1), ' ');
  screen.PrintAt(top, left, std::string(1, kTopLeft) + rule + kTopRight, true);
  for (int row = top + 1; row < bottom; ++row) {
    screen.PrintAt(row, left, std::string(1, kVertical) + inside + kVertical, true);
  }
  screen.PrintAt(bottom, left, std::string(1, kBottomLeft) + rule + kBottomRight, true);
}

}  // namespace

Ts940Ctl::Ts940Ctl(common::Platform& platform, Options options)
    : p_(platform), options_(std::move(options)), heldKeys_(platform.keys), keyboard_(heldKeys_) {}

int Ts940Ctl::Run() {
  SetKeyboardLock(true);
  SetColor(common::ColorRole::kNormal);
  p_.screen.Clear();
  // Function keys arrive as extended keys, never as label texts.
  for (int key = 1; key <= 10; ++key) p_.screen.SetKeyLabel(key, "");
  p_.screen.SetLabelLineVisible(false);
  p_.screen.SetCursorVisible(false);
  FlushKeyboard();
  ShowTitleScreen();
  // Each pass runs from the main screen until the program is to end or a
  // failure abandons it (see Fail). However it ends (also by a signal that
  // unwinds it), a transmitter a network client keyed is unkeyed first.
  try {
    while (!exitCode_) {
      try {
        StartUp();
      } catch (const OpenAbandoned& abandoned) {
        exitMessage_ = "ts940ctl: " + abandoned.detail + "\n";
        exitCode_ = 1;
      } catch (const LinkFailure& failure) {
        LinkErrorHandler(failure);
      } catch (const common::SerialError& e) {
        LinkErrorHandler(FailureOf(e));
      } catch (const std::exception& e) {
        LinkErrorHandler({kOtherFailure, e.what()});
      }
    }
  } catch (...) {
    UnkeyForExit();
    throw;
  }
  UnkeyForExit();
  return *exitCode_;
}

void Ts940Ctl::StartUp() {
  DrawMainScreen();
  // The fresh main screen shows no status: forget what was shown, so that
  // the first accepted poll reply redraws every field (also after a resumed
  // link error, where the rest of the state keeps its values).
  shown_.frequencyHz.reset();
  shown_.flags.reset();
  shown_.status.reset();
  link_.silentSinceMs = -1;
  model_.silent = false;
  // The server already answers that the status is not known: its start
  // state, and what ClosePort published before a resumed link error.
  OpenRadioPort();
  StartupCommands();
  SetKeyboardLock(false);
  link_.receivePause = LinkState::kRunPause;
  MainLoop();
}

void Ts940Ctl::ShowTitleScreen() {
  SetColor(common::ColorRole::kNormal);
  PrintAt(6, 24, "KENWOOD TS940S CONTROLLER PROGRAM", true);
  SetColor(common::ColorRole::kWarning);
  PrintAt(12, 3, "BE SURE BOTH THE TRANSCEIVER AND INTERFACE ARE POWERED UP BEFORE CONTINUING.",
          true);
  SetColor(common::ColorRole::kInverse);
  PrintAt(25, 23, "        Hit any key to continue.     ");
  SetColor(common::ColorRole::kNormal);
  PrintAt(25, 70, "Vers. 1.2");
  const std::int64_t goOnAt = server_ != nullptr ? p_.clock.NowMs() + kUnattendedPauseMs : common::kNever;
  for (;;) {
    SetKeyboardLock(false);
    if (!ReadKeyNow().empty() || p_.clock.NowMs() >= goOnAt) break;
    RefuseRequests();  // the port is not open yet
    p_.clock.WaitUntil(std::min(goOnAt, p_.clock.NowMs() + 1000));
  }
  SetKeyboardLock(true);
  p_.screen.Clear();
}

void Ts940Ctl::DrawMainScreen() {
  common::Screen& screen = p_.screen;
  SetColor(common::ColorRole::kHeader);
  PrintAt(1, 22, "Kenwood TS940S Controller");
  PrintAt(1, 65, "Vers. 1.2", true);
  SetColor(common::ColorRole::kNormal);
  DrawBox(screen, 2, 5, 13, 74);   // main frame
  DrawBox(screen, 3, 15, 6, 51);   // frequency box
  DrawBox(screen, 3, 52, 6, 70);   // VFO panel
  screen.PrintAt(8, 8, std::string(1, kTopLeft) + kTopRight);  // small box
  screen.PrintAt(9, 8, std::string(1, kVertical) + kVertical);
  screen.PrintAt(10, 8, std::string(1, kBottomLeft) + kBottomRight, true);
  PrintAt(5, 17, "Frequency               kHz", true);
  PrintAt(18, 1, std::string(80, kHorizontal));
  for (int i = 0; i < 5; ++i) PrintAt(19 + i, 1, kLegend[i]);
  for (int col : kLegendJoints) {
    PrintAt(18, col, std::string(1, kTee));
    for (int row = 19; row <= 23; ++row) PrintAt(row, col, std::string(1, kVertical));
  }
  SetColor(common::ColorRole::kNormal);
}

void Ts940Ctl::SetKeyboardLock(bool on) { keyboard_.SetLocked(on); }

void Ts940Ctl::FlushKeyboard() { keyboard_.Flush(); }

std::string Ts940Ctl::WaitKey() {
  // The wait ends when the clock's seconds have changed five times, at the
  // fifth second boundary from now: after 4 to 5 seconds. The boundary comes
  // from one reading of the precise wall clock and the wait is timed on the
  // monotonic clock, so a seconds reading that trails the precise one (as
  // time(2) does just after a boundary) or a step of the wall clock cannot
  // lengthen it.
  const std::int64_t end = p_.clock.NowMs() + (1000 - p_.clock.WallMillis()) + 4000;
  for (;;) {
    std::string key = ReadKeyNow();
    if (!key.empty() || p_.clock.NowMs() >= end) return key;
    ServeRequestsInKeyWait();
    p_.clock.WaitUntil(std::min(end, ServeDueMs()));
  }
}

void Ts940Ctl::ClearPromptArea() {
  for (int row = 14; row <= 16; ++row) PrintAt(row, 1, std::string(80, ' '), true);
}

void Ts940Ctl::ClearMessageArea() {
  for (int row = 14; row <= 17; ++row) PrintAt(row, 1, std::string(79, ' '), true);
}

void Ts940Ctl::ClearHintLine() { PrintAt(17, 1, std::string(79, ' '), true); }

void Ts940Ctl::ClearStatusLine() { PrintAt(25, 1, std::string(80, ' ')); }

void Ts940Ctl::ClearSidePanel() {
  PrintAt(4, 53, std::string(17, ' '), true);
  PrintAt(5, 53, std::string(17, ' '), true);
}

}  // namespace ts940ctl
