// ts940ctl: the TS-940S controller. One object owns the platform it runs on
// and the program's typed parts: the radio model (what the transceiver has
// reported, and what the operations have commanded since), the status screen
// (what the display shows), the link (the port and the replies collected
// from it) and what the operations keep between two keys. Its routines are
// grouped into files by what they do: core/ start-up, key dispatch, the link,
// the status poll and the status display; ops/ the key operations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/keyboard.h"
#include "common/platform.h"
#include "common/screen.h"
#include "hamlib_net/radio_snapshot.h"
#include "hamlib_net/set_request.h"
#include "kenwood/messages.h"
#include "kenwood/mode.h"
#include "kenwood/status_report.h"
#include "ts940ctl/core/held_keys.h"
#include "ts940ctl/core/link.h"
#include "ts940ctl/core/radio_model.h"
#include "ts940ctl/core/status_display.h"
#include "ts940ctl/ops/op_support.h"
#include "ts940ctl/ops/operation_state.h"

namespace hamlib_net {
class RigServer;
}

namespace ts940ctl {

struct Options {
  std::string device = "/dev/ttyS0";
  bool noHandshake = false;  // do not wait for CTS/DSR (cables without those lines)
};

class Ts940Ctl {
 public:
  Ts940Ctl(common::Platform& platform, Options options);

  // The whole program; returns the exit code.
  int Run();

  // What the program knows of the transceiver, current after every poll.
  const RadioModel& model() const { return model_; }
  const StatusScreen& statusScreen() const { return shown_; }
  const LinkState& link() const { return link_; }
  const OperationState& operations() const { return ops_; }
  common::LockKeyboard& keyboard() { return keyboard_; }
  common::Screen& screen() { return p_.screen; }
  // Lines to show on the console after the terminal is restored (the texts
  // of the unrecoverable error screen and the failure's detail), or "".
  const std::string& ExitMessage() const { return exitMessage_; }
  // For tests and the fuzz target, which set up a situation directly.
  RadioModel& TestModel() { return model_; }
  StatusScreen& TestStatusScreen() { return shown_; }

  // The network server that shares the transceiver with other programs
  // (none without --listen). It reads the model as Snapshot() gives it after
  // each poll, and its set requests are carried out by CarryOut at the
  // points where the link is idle: between polls in the main loop, and in
  // the key waits of operations.
  void SetServer(hamlib_net::RigServer* server) { server_ = server; }
  // --- core/network.cpp ---
  hamlib_net::RadioSnapshot Snapshot() const;
  // One set request through the routines the keys use; kRejected when the
  // transceiver's present state (or the key's own rule) does not allow it.
  hamlib_net::RigError CarryOut(const hamlib_net::SetRequest& request);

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
  void CollectReply();  // service point: runs when characters are waiting
  void Pause(int counts);  // one count is one millisecond; collects meanwhile
  void ClosePort();
  void Fail(LinkFailure failure);  // the one failure path; returns only for a line error
  void LinkErrorHandler(const LinkFailure& failure);
  // Reads one key without waiting, running CollectReply first.
  std::string ReadKeyNow();
  // Line input (prompt + "? ") with CollectReply running meanwhile.
  std::string LineInput(const std::string& prompt);
  void Beep();
  void SetColor(common::ColorRole role);
  void PrintAt(int row, int col, const std::string& text, bool lineEnd = false);

  // --- core/status_poll.cpp ---
  void StartupCommands();
  void PollOnce();
  void DecodeFlags(const kenwood::Ts940PollReply& reply);
  // No report: a start-up read that brought no whole answer.
  void DecodeStatus(const std::optional<kenwood::IfReport>& report);

  // --- core/status_display.cpp ---
  void ShowIndicator(Indicator indicator, bool on);
  void ShowReadout();  // the frequency read-out in the frequency box
  void ShowMode();
  void ShowVfoPanel();

  // The operations. A key's routine asks what it needs and has it carried
  // out by a routine that takes the answers as parameters (Set..., Select...,
  // ...), which returns false when it refuses and then sends nothing.

  // --- ops/frequency_mode.cpp ---
  void EnterFrequency();
  void ToggleVfo();
  void SelectMode();
  // The mode menu: the mode chosen, or none when cancelled.
  std::optional<kenwood::Mode> AskMode();
  // What "F" sends once its dialog is done: the frequency of vfo, and with a
  // mode for the VFO in use both in one line. Refused in memory operation
  // and while transmitting.
  bool SetVfoFrequency(kenwood::Vfo vfo, std::int64_t hz, std::optional<kenwood::Mode> mode = {});
  bool SelectVfo(kenwood::Vfo vfo);
  bool SetMode(kenwood::Mode mode);
  // The mode of the VFO not in use: that VFO selected for the moment, "MD"
  // and back, in one command line ("FN1;MD2;FN0;"); nothing when it has the
  // mode already. False in memory operation and while transmitting.
  bool SetOtherVfoMode(kenwood::Mode mode);

  // --- ops/tuning_steps.cpp ---
  // A step run: the first step at once, one more for each repeat of the key
  // (repeatCode: the code of its last character) within the repeat window.
  void StepFrequency(int repeatCode, std::int64_t stepHz);
  void StepOffset(int repeatCode, bool up);
  void ToggleRit();
  void ToggleXit();
  bool SetRit(bool on);
  bool SetXit(bool on);
  bool ClearOffset();

  // --- ops/memory_channels.cpp ---
  void ToggleMemory();
  bool EnterMemory();
  bool LeaveMemory();
  void NextChannel();
  void NextBank();
  void WriteMemory();
  void MemoryToVfo();
  bool CopyMemoryToVfo(kenwood::Vfo vfo);

  // --- ops/scans.cpp ---
  void ToggleProgramScan();
  void ToggleMemoryScan();
  void ToggleScanHold();

  // --- ops/passband.cpp ---
  void SetVbt();
  void SetSlope();
  void ReleasePassband();

  // --- ops/transmit_switches.cpp ---
  void ToggleTransmit();
  void ToggleSplit();
  void ToggleLock();
  void TuneAntenna();
  bool SetTransmit(bool on);
  bool SetSplit(bool on);
  bool SetLock(bool on);

 private:
  // core/
  void StartUp();           // the sequence from the main screen to MainLoop
  void HoldKeys();          // drains the key source: kept, or thrown away while locked
  void PlainPause(int ms);  // waits without collecting or waking for serial input
  void WaitDeaf(std::int64_t deadlineMs);  // one wait that serial input does not end
  bool PauseUntilKey(int ms);  // like PlainPause, but ends early (true) on a key
  void WaitForPollOrKey();  // the idle wait of MainLoop
  int TakeReceived();       // reads what is waiting: its count, or -1 on a line error
  void WaitModemLines();    // CTS and DSR, or a device time-out
  common::SerialSettings PortSettings() const;  // the port as the TS-940S needs it
  void NotePollSent();      // the poll command has just gone out
  // After each poll pass: replied or not; shows the silence notice on row 24
  // after 2 s of polls without a whole reply and clears it at the next one.
  void TrackReplies(bool replied);
  void ShowMode(bool onMemory);  // with the suffix in the live line unless on a memory
  // core/network.cpp
  // The VFO in use, or on a memory the one the program returns to.
  kenwood::Vfo VfoInUse() const;
  void PublishStatus();      // the model to the server, when there is one
  bool LinkIdle() const;     // no poll reply is under way
  void ServeRequests();      // carries out waiting set requests when the link is idle
  std::int64_t ServeDueMs() const;  // when a waiting request can be carried out, or never
  // The VFO a frequency set request would change now, or none for any other
  // request (and on a memory, where each is refused on its own).
  std::optional<kenwood::Vfo> FrequencyTarget(const hamlib_net::SetRequest& request) const;
  void ServeRequestsInKeyWait();
  // With the port closed (an error screen, the title): every waiting set
  // request answered with an I/O error at once.
  void RefuseRequests();
  // A client keyed the transmitter and no unkey has followed: "RX;" before
  // the program ends, on whatever way it ends.
  void UnkeyForExit();
  // What the server did by itself (an HTTP connection refused, a transmit
  // time-out), shown on row 12 in the status box, right of the mode column; not over an open prompt.
  void ShowServerNotices();
  hamlib_net::RigError MoveOffset(int hz);
  hamlib_net::RigError SwitchOffset(bool rit, int hz);
  // ops/
  bool KeyRepeated(int repeatCode, int passPause);  // the repeat window of a step run
  // A frequency in megahertz, asked again with a beep until it passes the
  // check: its hertz, or none on an empty line.
  std::optional<std::int64_t> AskFrequency(const ops::FrequencyQuestion& question);
  // A switch the program shows and commands: the model's flag, its
  // indicator and its command.
  void SetSwitch(bool RadioModel::*flag, Indicator indicator, std::string_view letters, bool on);
  // A passband control the mode does not allow: the notice for a moment.
  void RefuseForMode(int row, int col, const std::string& notice);
  void StepMemoryDigit(bool bank);  // NextBank (true) and NextChannel (false)
  // One single-key question at (row, col), repeated with a beep until a key
  // passes `accept`: the key, or none when cancelled (no key in time, or Esc).
  std::optional<std::string> AskKey(int row, int col, const std::string& question,
                                    const std::function<bool(const std::string&)>& accept);
  void DiscardPendingReply();  // lets a poll reply still arriving finish, then drops it
  // One memory read of the current bank: its 24-character answer, or "".
  std::string ReadMemoryChannel(int channel);
  void DrawPassbandPicture(const std::string& title, const std::string& left, const std::string& right,
                           common::ColorRole leftRole, common::ColorRole rightRole);
  // Percentage line input at (16, 10) with the retry notices; none on an empty line.
  std::optional<int> AskPercentage(const std::string& prompt, bool slope);

  common::Platform& p_;
  Options options_;
  RadioModel model_;
  StatusScreen shown_;
  LinkState link_;
  OperationState ops_;
  HeldKeys heldKeys_;
  common::LockKeyboard keyboard_;
  hamlib_net::RigServer* server_ = nullptr;
  bool promptOpen_ = false;       // requests are carried out in an operation's key wait
  bool unkeyedForExit_ = false;   // QUIT has sent the unkey a client owed
  std::optional<int> exitCode_;  // set when the program is to end
  std::string exitMessage_;
};

}  // namespace ts940ctl
