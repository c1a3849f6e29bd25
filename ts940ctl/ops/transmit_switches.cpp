// Transmit, split and frequency lock switches, and the antenna tuner run.
#include "common/crash_unkey.h"
#include "ts940ctl/core/program.h"

namespace ts940ctl {

using common::ColorRole;

namespace {

const char* const kKeysLocked = "Selected keys will be locked out at this time!";

// "TUNING... !!", one character per animation step.
const std::string kTuningText = "TUNING... !!";
constexpr int kAnimationSteps = 91;  // seven cycles of 12 characters and a rest step
constexpr int kCharacterPause = 40;
constexpr int kTunerStartPause = 50;

}  // namespace

void Ts940Ctl::ToggleTransmit() { SetTransmit(!model_.transmitting); }

bool Ts940Ctl::SetTransmit(bool on) {
  model_.transmitting = on;
  // A network client's request in an operation's key wait leaves the
  // operation's prompt on row 15 as it is.
  const bool notice = !promptOpen_;
  if (on && notice) {
    SetColor(ColorRole::kNotice);
    PrintAt(15, 20, kKeysLocked);
  } else if (!on && notice && !model_.lock) {
    PrintAt(15, 20, std::string(47, ' '));
  }
  ShowIndicator(Indicator::kTransmit, on);
  if (on) common::NoteKeyed("RX;\r");
  SendCommand(on ? "TX;" : "RX;");
  if (!on) common::NoteUnkeyed();
  return true;
}

void Ts940Ctl::ToggleSplit() { SetSplit(!model_.split); }

bool Ts940Ctl::SetSplit(bool on) {
  if (model_.onMemory || model_.transmitting) return false;
  SetSwitch(&RadioModel::split, Indicator::kSplit, "SP", on);
  return true;
}

void Ts940Ctl::ToggleLock() { SetLock(!model_.lock); }

bool Ts940Ctl::SetLock(bool on) {
  if (model_.memoryScan || model_.programScan) return false;
  model_.lock = on;
  ShowIndicator(Indicator::kLock, on);
  if (on) {
    SetColor(ColorRole::kNotice);
    PrintAt(15, 20, kKeysLocked);
    SetColor(ColorRole::kNormal);
  }
  if (!model_.transmitting && !on) PrintAt(15, 20, std::string(49, ' '));
  SendCommand(kenwood::SwitchText("LK", on));
  return true;
}

void Ts940Ctl::TuneAntenna() {
  if (model_.programScan || model_.onMemory || model_.transmitting) return;
  // The status decoding leaves send/receive alone while the tuner runs; make
  // sure that ends however the run ends.
  struct TuneGuard {
    bool& tuning;
    explicit TuneGuard(bool& flag) : tuning(flag) { tuning = true; }
    ~TuneGuard() { tuning = false; }
  };
  {
    TuneGuard guard(model_.tuning);
    SetColor(ColorRole::kHighlight);
    PrintAt(7, 26, "Tune");
    PrintAt(12, 60, "AT.T");
    PrintAt(22, 35, "ANT.TUNE");
    ClearSidePanel();
    PrintAt(14, 5, "NOTE!!");
    SetColor(ColorRole::kNotice);
    PrintAt(14, 11, "  Graphics display does not represent the transceiver tuning!!");
    SetColor(ColorRole::kHighlight);
    PrintAt(4, 55, "ANTENNA TUNER");

    SendCommand("AT1;");
    Pause(kTunerStartPause);
    common::NoteKeyed("RX;\r");
    SendCommand("TX;");
    PrintAt(16, 30, "USE \"A\" TO TERMINATE!");
    PrintAt(7, 7, "SEND");
    SetColor(ColorRole::kNormal);
    PrintAt(11, 7, "   ");

    int counter = 0;
    for (int step = 0; step < kAnimationSteps; ++step) {
      ++counter;
      if (counter == 13) {
        counter = 0;
      } else {
        if (counter == 1) PrintAt(5, 56, std::string(12, ' '));
        PrintAt(5, 55 + counter, std::string(1, kTuningText[counter - 1]));
        Pause(kCharacterPause);
      }
      const std::string key = ReadKeyNow();
      if (key == "A" || key == "a") break;
    }
  }

  PrintAt(7, 7, "    ");
  PrintAt(11, 7, "RCV");
  PrintAt(7, 26, std::string(6, ' '));
  PrintAt(12, 60, std::string(4, ' '));
  SetColor(ColorRole::kNormal);
  PrintAt(22, 35, "ANT.TUNE");
  ClearPromptArea();
  ClearSidePanel();
  ShowVfoPanel();
  SendCommand("RX;");
  common::NoteUnkeyed();
}

}  // namespace ts940ctl
