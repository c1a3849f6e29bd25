// ts940ctl: the TS-940S controller. One object owns the program-wide state
// and the platform; its routines are grouped into files by what they do
// (core: start-up, dispatch, link, poll and display; ops: key operations).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <string>

#include "common/keyboard.h"
#include "common/platform.h"
#include "common/screen.h"
#include "ts940ctl/core/held_keys.h"
#include "ts940ctl/core/link.h"

namespace ts940ctl {

struct Options {
  std::string device = "/dev/ttyS0";
  bool noHandshake = false;  // do not wait for CTS/DSR (cables without those lines)
};

// Program-wide state under the names the routines share.
struct State {
  // Link.
  std::string replyBuffer;
  int receivePause = 0;
  int runPause = 0;

  // Status.
  std::string frequencyField, shownFrequency, frequencyText, modeSuffix;
  std::string flagsReply, shownFlags, ifFlags, shownIfFlags;
  int lockOn = 0, holdOn = 0, memoryScanOn = 0;
  std::string offsetText;
  int ritOn = 0, xitOn = 0, transmitting = 0, modeCode = 0, vfoFunction = 0;
  int programScanOn = 0, splitOn = 0;
  std::string bankDigit, channelDigit;
  int memoryMode = 0;
  std::string vfoAText, vfoAMode, vfoBText, vfoBMode;
  int panelVfo = 0;
  int panelMemoryLayout = 0;
  int panelRefreshBlocked = 0;
  int frequencyChanged = 0;
  int tuneInProgress = 0;
  int startupCount = 0;
  int statusReceived = 0;  // 1 once a whole report of the transceiver has been decoded
  int droppedReplies = 0;  // reports of the right shape dropped for a field that is not digits

  // Operations.
  std::string modeDialogKey;  // key last shown by the mode dialog
  bool modeJoined = false;
  int savedVfo = 0;           // VFO in use when memory operation was entered with F1
  int savedScanMode = 0;      // mode when the programme scan was started
  int vbtLocked = 0, slopeLocked = 0;
  std::string vbtBar, lowSlopeBar, highSlopeBar;
};

// The poll command and the pacing of the poll.
inline constexpr const char* kPollCommand = "LK;HD;MS;IF;";
inline constexpr int kMinPollGapMs = 115;   // one 50-character reply at 4800 baud
inline constexpr int kReplyTimeoutMs = 230;  // twice that: the reply is not coming

class Ts940Ctl {
 public:
  Ts940Ctl(common::Platform& platform, Options options);

  // The whole program; returns the exit code.
  int Run();

  State& state() { return s_; }
  common::LockKeyboard& keyboard() { return keyboard_; }
  common::Screen& screen() { return p_.screen; }
  // Lines to show on the console after the terminal is restored (the texts
  // of the unrecoverable error screen and the failure's detail), or "".
  const std::string& ExitMessage() const { return exitMessage_; }

  // --- core/startup.cpp ---
  void ShowTitleScreen();
  void DrawMainScreen();
  void SetKeyboardLock(bool on);
  void FlushKeyboard();
  std::string WaitKey();  // at most 5 clock seconds; the key, or "" when none came
  void ClearPromptArea();
  void ClearMessageArea();
  void ClearHintLine();
  void ClearStatusLine();
  void ClearSidePanel();

  // --- core/dispatch.cpp ---
  void MainLoop();  // returns when the program is to end
  void DispatchKey(const std::string& key);
  void Quit();

  // --- core/link.cpp ---
  void OpenRadioPort();
  void SendCommand(std::string_view command);  // the command and CR; does not wait for an answer
  void CollectReply(); // service point: runs when characters are waiting
  void Pause(int counts);  // one count is one millisecond; collects meanwhile
  void ClosePort();
  // Returns true to resume at the main screen, false to end (exit code set).
  void Fail(LinkFailure failure);  // the one failure path
  void LinkErrorHandler(const LinkFailure& failure);
  // Reads one key without waiting, running CollectReply first.
  std::string ReadKeyNow();
  // Line input (prompt + "? ") with CollectReply running meanwhile.
  std::string LineInput(const std::string& prompt);
  void Beep();
  void SetColor(common::ColorRole role);
  void PrintAt(int row, int col, const std::string& text, bool lineEnd = false);

  // --- core/status.cpp ---
  void StartupCommands();
  void PollOnce();
  void DecodeFlags();
  void DecodeStatus();
  void FormatFrequency();
  void ShowMode();
  void ShowVfoPanel();
  // The RIT and XIT indicators (status frame, offset box, legend) from ritOn / xitOn.
  void ShowRitIndicator();
  void ShowXitIndicator();

  // --- ops/frequency_mode.cpp ---
  void EnterFrequency();
  void ToggleVfo();
  void SelectMode();
  bool AskMode(bool joined);

  // --- ops/tuning_steps.cpp ---
  // A step run: the first step at once, one more for each repeat of the key
  // (repeatCode: the code of its last character) within the repeat window.
  void StepFrequency(int repeatCode, std::int64_t stepHz);
  void StepOffset(int repeatCode, bool up);
  void ToggleRit();
  void ToggleXit();
  void ClearOffset();

  // --- ops/memory_channels.cpp ---
  void ToggleMemory();
  void NextChannel();
  void NextBank();
  void WriteMemory();
  void MemoryToVfo();
  void StepMemoryDigit(bool bank);  // NextBank (true) and NextChannel (false)
  // One single-key question at (row, col), repeated with a beep until a key
  // passes `accept`: the key, or none when cancelled (no key in time, or Esc).
  std::optional<std::string> AskKey(int row, int col, const std::string& question,
                                    const std::function<bool(const std::string&)>& accept);

  // --- ops/scans.cpp ---
  void ToggleProgramScan();
  void ToggleMemoryScan();
  void ToggleScanHold();
  void DiscardPendingReply();  // lets a poll reply still arriving finish, then drops it
  // One memory read ("MR0" + bank + channel + ";"): its 24-character reply, or "".
  std::string ReadMemoryChannel(const std::string& channel);

  // --- ops/passband.cpp ---
  void SetVbt();
  void SetSlope();
  void ReleasePassband();
  void DrawPassbandPicture(const std::string& title, const std::string& left,
                           const std::string& right, common::ColorRole leftRole,
                           common::ColorRole rightRole);
  // Percentage line input at (16, 10) with the retry notices; "" on an empty line.
  std::string AskPercentage(const std::string& prompt, bool slope);

  // --- ops/transmit_switches.cpp ---
  void ToggleTransmit();
  void ToggleSplit();
  void ToggleLock();
  void TuneAntenna();

 private:
  // Core helpers (core/*.cpp).
  bool KeyRepeated(int repeatCode, int passPause);  // the repeat window of a step run
  void StartUp();           // the sequence from the main screen to MainLoop
  void HoldKeys();          // drains the key source: kept, or thrown away while locked
  void PlainPause(int ms);  // waits without collecting or waking for serial input
  void WaitDeaf(std::int64_t deadlineMs);  // one wait that serial input does not end
  bool PauseUntilKey(int ms);  // like PlainPause, but ends early (true) on a key
  bool PollReplyComplete() const;  // replyBuffer ends with a whole poll reply
  void WaitForPollOrKey();  // the idle wait of MainLoop
  int TakeReceived();       // reads what is waiting: its count, or -1 on a line error
  void WaitModemLines();    // CTS and DSR, or a device time-out
  void NotePollSent();      // the poll command has just gone out
  // After each poll pass: replied or not; shows the silence notice on row 24
  // after 2 s of polls without a whole reply and clears it at the next one.
  void TrackReplies(bool replied);
  // The transceiver has VFO vfo (0 A, 1 B) on `tens` (units of 10 Hz) as of
  // command line asOfLine: kept unless something newer is known.
  void NoteVfoFrequency(int vfo, long long tens, std::uint64_t asOfLine);

  common::Platform& p_;
  Options options_;
  State s_;
  HeldKeys heldKeys_;
  common::LockKeyboard keyboard_;
  bool portOpen_ = false;
  bool portWasOpen_ = false;  // the device has been open in this run
  bool collecting_ = false;  // CollectReply never re-enters
  std::optional<int> exitCode_;  // set when the program is to end
  std::string exitMessage_;
  std::int64_t lastPollMs_ = -1;  // when the last poll command went out (-1: none yet)
  bool replyCollected_ = false;   // a reply burst ended since then
  std::uint64_t linesSent_ = 0;   // command lines written so far
  std::uint64_t pollLine_ = 0;    // linesSent_ just after the last poll command
  // Each VFO's frequency as the transceiver has it once it has carried out
  // the lines sent so far: the last value sent to it, until a poll asked
  // after that line reports otherwise. A step starts from it, because the
  // polled frequency lags behind the steps just sent.
  struct VfoFrequency {
    long long tens = -1;         // units of 10 Hz; -1: not known
    std::uint64_t asOfLine = 0;  // linesSent_ it is true for
  };
  VfoFrequency vfoFrequency_[2];
  std::int64_t silentSinceMs_ = -1;  // first poll since the last whole reply (-1: none)
  bool silenceNoticeShown_ = false;
};

// Megahertz text (no leading blank, at most one point) to the 11-digit hertz
// field of the "F" command.
std::string FrequencyToWire(const std::string& mhz);
// A typed frequency in megahertz, checked and cut to 10 Hz on its decimal text
// (never through binary floating point): only digits and at most one decimal
// point, 0.15 to 29.99999; `text` is the shortest form of the cut value
// ("14.2", "14", "0.15", "14.12345"), empty when refused.
enum class FrequencyCheck { kAccepted, kBadCharacter, kOutOfRange };
struct CheckedFrequency {
  FrequencyCheck result = FrequencyCheck::kBadCharacter;
  std::string text;
};
CheckedFrequency CheckFrequencyText(const std::string& typed);

}  // namespace ts940ctl
