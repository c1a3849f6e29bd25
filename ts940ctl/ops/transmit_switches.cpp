// Transmit, split and frequency lock switches, and the antenna tuner run.
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

namespace {

const char* const kKeysLocked = "Selected keys will be locked out at this time!";

// "TUNING... !!", one character per animation step.
const std::string kTuningText = "TUNING... !!";
constexpr int kAnimationSteps = 91;  // seven cycles of 12 characters and a rest step
constexpr int kCharacterPause = 40;
constexpr int kTunerStartPause = 50;

}  // namespace

void Ts940Ctl::ToggleTransmit() {
  s_.transmitting = s_.transmitting ? 0 : 1;
  if (s_.transmitting) {
    SetColor(common::ColorRole::kNotice);
    PrintAt(15, 20, kKeysLocked);
    PrintAt(11, 7, "   ");
    SetColor(common::ColorRole::kHighlight);
    PrintAt(7, 7, "SEND");
    PrintAt(23, 50, "RECEIVE");
    PrintAt(23, 21, "RECEIVE");
    SetColor(common::ColorRole::kNormal);
  } else {
    PrintAt(7, 7, "    ");
    PrintAt(11, 7, "RCV");
    PrintAt(23, 21, "SEND   ");
    PrintAt(23, 50, "SEND   ");
    if (!s_.lockOn) PrintAt(15, 20, std::string(47, ' '));
  }
  SendCommand(s_.transmitting ? "TX;" : "RX;");
}

void Ts940Ctl::ToggleSplit() {
  if (s_.memoryMode || s_.transmitting) return;
  s_.splitOn = s_.splitOn ? 0 : 1;
  if (s_.splitOn) {
    SetColor(common::ColorRole::kHighlight);
    PrintAt(7, 34, "Split");
    PrintAt(10, 40, "SPLIT");
    PrintAt(22, 50, "SPLIT");
    SetColor(common::ColorRole::kNormal);
  } else {
    PrintAt(7, 34, std::string(6, ' '));
    PrintAt(10, 40, std::string(5, ' '));
    PrintAt(22, 50, "SPLIT");
  }
  SendCommand(s_.splitOn ? "SP1;" : "SP0;");
}

void Ts940Ctl::ToggleLock() {
  if (s_.memoryScanOn || s_.programScanOn) return;
  s_.lockOn = s_.lockOn ? 0 : 1;
  if (s_.lockOn) {
    SetColor(common::ColorRole::kHighlight);
    PrintAt(4, 17, "F.LOCK");
    PrintAt(11, 40, "F.LOCK");
    PrintAt(21, 50, "F.LOCK");
    SetColor(common::ColorRole::kNotice);
    PrintAt(15, 20, kKeysLocked);
    SetColor(common::ColorRole::kNormal);
  } else {
    PrintAt(4, 17, std::string(6, ' '));
    PrintAt(11, 40, std::string(6, ' '));
    PrintAt(21, 50, "F.LOCK");
  }
  if (!s_.transmitting && !s_.lockOn) PrintAt(15, 20, std::string(49, ' '));
  SendCommand(s_.lockOn ? "LK1;" : "LK0;");
}

void Ts940Ctl::TuneAntenna() {
  if (s_.programScanOn || s_.memoryMode || s_.transmitting) return;
  // The status decoding leaves send/receive alone while the tuner runs; make
  // sure that ends however the run ends.
  struct TuneGuard {
    State& s;
    explicit TuneGuard(State& state) : s(state) { s.tuneInProgress = 1; }
    ~TuneGuard() { s.tuneInProgress = 0; }
  };
  {
    TuneGuard guard(s_);
    SetColor(common::ColorRole::kHighlight);
    PrintAt(7, 26, "Tune");
    PrintAt(12, 60, "AT.T");
    PrintAt(22, 35, "ANT.TUNE");
    ClearSidePanel();
    PrintAt(14, 5, "NOTE!!");
    SetColor(common::ColorRole::kNotice);
    PrintAt(14, 11, "  Graphics display does not represent the transceiver tuning!!");
    SetColor(common::ColorRole::kHighlight);
    PrintAt(4, 55, "ANTENNA TUNER");

    SendCommand("AT1;");
    Pause(kTunerStartPause);
    SendCommand("TX;");
    PrintAt(16, 30, "USE \"A\" TO TERMINATE!");
    PrintAt(7, 7, "SEND");
    SetColor(common::ColorRole::kNormal);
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
  SetColor(common::ColorRole::kNormal);
  PrintAt(22, 35, "ANT.TUNE");
  ClearPromptArea();
  ClearSidePanel();
  ShowVfoPanel();
  SendCommand("RX;");
}

}  // namespace ts940ctl
