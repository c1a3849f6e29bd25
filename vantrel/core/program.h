// vantrel: the TS-440S controller. One object owns the platform it runs on
// and a few typed parts: the link, the radio model, the status display and
// the memory list. Its routines are grouped into files by what they do
// (core: start-up, link, status, model; ui: screen, menus, field input,
// title; ops: the operations and the memory files).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/keyboard.h"
#include "common/platform.h"
#include "hamlib_net/rig_server.h"
#include "kenwood/messages.h"
#include "kenwood/mode.h"
#include "kenwood/status_report.h"
#include "vantrel/core/link.h"
#include "vantrel/core/radio_model.h"
#include "vantrel/ops/memory_list.h"
#include "vantrel/ui/field_input.h"
#include "vantrel/ui/main_screen.h"
#include "vantrel/ui/menus.h"
#include "vantrel/ui/status_display.h"

namespace vantrel {

// The configuration file of the current directory; while a vantrel runs it
// also holds the lock that keeps a second one out of the directory.
inline constexpr const char* kConfigFile = "vantrel.def";

struct Options {
  std::string device;        // serial device that replaces the configured port
  bool deviceGiven = false;  // --device or --sim
  // The command lines of F7 and F8.
  std::string logCommand = "LOG";
  std::string cntlCommand = "CNTL";
  // The network server this program hosts (--listen); not owned.
  hamlib_net::RigServer* server = nullptr;
};

// A source snapshot for COPY: what a VFO line or a memory entry holds.
struct CopySnapshot {
  std::string text;  // 13 characters: frequency, blank, mode name
  std::int64_t hz = 0;
  kenwood::Mode mode = kenwood::Mode::kNone;
};

class Vantrel {
 public:
  Vantrel(common::Platform& platform, Options options);

  // The whole program: start-up, main loop, restarts; returns the exit code.
  int Run();
  // What the program has to say after the terminal is restored (the way
  // out of a dead link): one line, or "".
  const std::string& ExitMessage() const { return exitMessage_; }

  // What the program knows of the transceiver, what the status display
  // last drew, and the memory list.
  const RadioModel& model() const { return model_; }
  RadioModel& model() { return model_; }
  const StatusDisplay& display() const { return display_; }
  StatusDisplay& display() { return display_; }
  const MemoryList& memory() const { return memory_; }
  MemoryList& memory() { return memory_; }
  const Link& link() const { return link_; }
  common::TrapKeyboard& keyboard() { return keyboard_; }

  // The command paths of the operations. They take their values, prompt
  // for nothing and go by the model, so any caller can use them at a point
  // where the link is idle. A memory rewrite throws LinkFailure.
  void SelectFunction(kenwood::Function function);  // "fn0;" .. "fn2;"
  // Split on or off ("sp1;"/"sp0;"); in memory mode on VFO A and back.
  void SetSplit(bool on);
  void SelectChannel(int channel);                          // "MC0nn;", then memory mode
  void SetVfoFrequency(kenwood::Vfo vfo, std::int64_t hz);  // "FA..."/"FB..."
  // "md" on the VFO, selecting it for the moment when it is not in use.
  void SetVfoMode(kenwood::Vfo vfo, kenwood::Mode mode);
  // Read-change-write of one channel half with a new frequency or mode; its
  // memory list entry, file record and screen line follow.
  void RewriteMemoryFrequency(kenwood::MemoryHalf half, int channel, std::int64_t hz);
  void RewriteMemoryMode(kenwood::MemoryHalf half, int channel, kenwood::Mode mode);
  void SetRit(bool on);  // "rt1;"/"rt0;"
  void SetXit(bool on);  // "xt1;"/"xt0;"
  void ClearOffset();    // "rc;"
  // The offset stepped to `target` (units of 10 Hz) by "ru;"/"rd;";
  // `stepped` hears of each step sent, with the number of steps.
  void StepOffsetTo(long target, const std::function<void(long done, long count)>& stepped = {});

  // --- core/status.cpp ---
  // The serial-arrival action: report, answers, model, display; drawn
  // unless `draw` is false (an external program has the terminal).
  void StatusUpdate(bool draw = true);
  // The rest of an update that gave way to a key.
  void ResumeStatusUpdate(bool draw);
  // A status update in steps: the report awaited (or asked for with "if;"),
  // then the answers it leads to, one exchange each. It gives way to a key
  // between its steps and while an answer arrives, and is owed meanwhile.
  struct OwedStatus {
    enum class Stage { kReport, kReadBack, kAnswers };
    Stage stage = Stage::kAnswers;
    kenwood::IfReport report{};  // kAnswers: the report read
    RadioModel::Change change{};
    int step = 0;        // kAnswers: the next answer to read
    bool asked = false;  // the step's query is on its way
    // kReadBack: the rest is read only when the answer differs from the
    // last report.
    bool onlyWhenChanged = false;
    // The awaited sets overdue by then are answered when the update ends.
    std::optional<std::int64_t> setsDueByMs;
  };
  void HoldKeyTrapsForStatus();
  // Carries the update on; false when it gave way to a key and is owed.
  bool ReadStatus(OwedStatus update, bool draw);
  // The answer to `command` for the owed update, asked again while a
  // command of the operator's overtakes it; none when it gave way to a key
  // (the update owed then).
  std::optional<std::string> StatusAnswer(OwedStatus& update, std::string_view command, std::size_t length, bool draw);
  // Whether the status update gives way to a key now.
  bool StatusGivesWay(bool draw);

  // A change the program made that no report will tell of (the mode of the
  // VFO not in use, split set from memory mode): the layout chosen again,
  // the server told, and the status drawn unless LOG or CNTL has the
  // terminal; the cursor stays where it was.
  void ShowOwnChange();
  // The same for an answer to "if;" asked now (a set that brought no
  // report, a link that has been quiet: onlyWhenChanged, the rest is read
  // only when the answer differs from the last report). Throws LinkFailure.
  // False when it gave way to a key: the rest is owed.
  bool ReadBack(bool draw, bool onlyWhenChanged = false, std::optional<std::int64_t> setsDueByMs = {});
  // The rest of a status update, for a report in hand.
  bool TakeStatus(const kenwood::IfReport& report, bool draw, std::optional<std::int64_t> setsDueByMs = {});

  // --- core/rig_hosting.cpp: the network server's side of the program ---
  // The model to the server: known once a status update has read the
  // transceiver, unknown again while the link is lost.
  void PublishModel() { Publish(model_); }
  void Publish(const RadioModel& model);
  // The link failed: the server says so, and the sets waiting for their
  // report are answered with an I/O error.
  void LinkLost();
  // Carries out the server's waiting set requests at an idle point of the
  // link. With the transceiver's reports on, a set is answered once a
  // status update has brought it into the model (or no report of it has
  // come for a while); with them off (a pull-down is open) once the
  // transceiver has been asked for its state.
  // keysFirst: stops before the next request while a key waits (not while
  // LOG or CNTL has the keyboard).
  void CarryOutSetRequests(bool reportsOn, bool keysFirst = true);
  bool OperatorKeyWaiting();
  // The server is shown what "if;", "fa;" and "fb;" answer now, the model
  // left as it is (but at the start-up's key wait, before anything is drawn
  // from it). Throws LinkFailure.
  void PublishAsked();
  // Answers the sets the model shows done (after a status update), and
  // those whose report has not come in time, once the transceiver has been
  // asked for its state (drawn on the screen unless `draw` is false).
  // Throws LinkFailure.
  void FinishShownSets();
  void FinishOverdueSets(bool draw = true);
  // When the waits of the main loop must end for the sets awaiting a report.
  std::int64_t NextSetDeadline() const;
  // One set request through the command paths of the keys; kOk, or why the
  // transceiver cannot do it now.
  hamlib_net::RigError CarryOut(const hamlib_net::SetRequest& request);
  // Before the program ends: a transmitter a client keyed is unkeyed.
  void UnkeyForClients();
  // What the server did by itself (an HTTP connection refused, a transmit
  // time-out), shown in the status box under the increment line while that
  // row is free, and kept there when the status is drawn again.
  void ShowServerNotices();

  // --- ui/main_screen.cpp ---
  void DrawMainScreen();
  void RestorePanel();  // the lower-left panel blank, with the small logo
  // The TRANSMIT label of the status box, in inverse while the transceiver
  // reports transmit: "ON THE AIR", or "TX" and the address of the network
  // client whose keying stands.
  void ShowTransmitSign();
  // M TOG: the other page of the memory list.
  void ShowMemoryPage();

  // --- ui/menus.cpp ---
  void ShowMenuKeys();
  // The letters on the label line, the last one (Quit) on F10.
  void ShowValidKeys(std::string_view letters);
  // A pull-down in the lower-left panel; returns its item count.
  int DrawPullDown(MenuRow menuRow);

  // --- ui/field_input.cpp ---
  // Edits the field and checks it; none after the invalid-entry path (two
  // beeps, "Invalid: Press a Key" on the row below, a key, the field
  // blanked), so that the caller asks again.
  std::optional<FieldEntry> ReadField(const Field& field);

  // --- ops/memory_list.cpp ---
  // The current memory file into the list (a cleared list when it is
  // missing or empty), and the list into the file.
  void LoadMemoryFile();
  void SaveMemoryFile();  // throws common::FileError; the old file stays then
  // Entry `index` (0-109) takes the 13 characters of `text` after its
  // label; its file record is rewritten and its screen line too, when on
  // the page shown. A file that cannot be written is reported in the box.
  void UpdateMemoryEntry(int index, const std::string& text);

 private:
  // --- core/startup.cpp ---
  void ProgramStart();    // ends with the main screen; throws LinkFailure
  void RestartProgram();  // closes the port and open files; Run() starts again
  void OpenConfig();      // "vantrel.def": 13-byte records, record 1 read
  void InstallationPrompt();
  // The I/O Error box of the restart point, centred during the start-up,
  // else in the lower-left panel; then the key that decides: true for Esc
  // or F10, which end the program (exit status 1, `reason` in the exit
  // message).
  void DrawLinkErrorBox(const LinkFailure& failure);
  bool AwaitRestartOrQuit(const std::string& reason);
  // Waits for one key (any key text, label characters one by one).
  std::string WaitForKey();
  // The same, given up at deadlineMs (monotonic): "" then.
  std::string WaitForKeyUntil(std::int64_t deadlineMs);
  // A screen that asks for a key to go on: with the network server it goes
  // on by itself after `pauseMs` (nobody need be at the keyboard), else it
  // waits for the key. Returns the key, or "".
  std::string WaitForKeyOrGoOn(std::int64_t pauseMs);
  // Answers every waiting set request with `result` (nothing carried out).
  void RefuseSetRequests(hamlib_net::RigError result);
  // Counted pause: one count is one millisecond.
  void Pause(int counts);
  // An exchange of an operation or of the start-up: the key traps go off
  // (the function and cursor keys are ordinary keys until the next pass of
  // the main loop), then the link's exchange. Throws LinkFailure.
  template <class Message>
  Message SendCommand(std::string_view command) {
    DisableKeyTraps();
    return link_.Ask<Message>(command);
  }
  void SendPlain(std::string_view command) { link_.SendPlain(command); }
  void SendWithLineEnd(std::string_view command) { link_.SendWithLineEnd(command); }
  // One memory channel half read, changed by `edit` and written back as a
  // memory write ("Mw"); returns the record as written. Throws LinkFailure.
  kenwood::MemoryRecord RewriteMemory(kenwood::MemoryHalf half, int channel,
                                      const std::function<void(kenwood::MemoryRecord&)>& edit);

  // --- ui/main_loop.cpp ---
  // Runs passes until QUIT (returns true) or a restart is due (returns false).
  bool MainLoop();
  void DisableKeyTraps();
  void RunExternal(const std::string& commandLine);  // LOG and CNTL
  // One wait while LOG or CNTL runs: for its end (endFd), the transceiver's
  // reports (read into the model, not drawn) and the server's set requests.
  void WaitForExternal(int endFd);
  // The step both of them take after a wait: a status update when the serial
  // input changed (drawn or only read into the model), a report kept during
  // an exchange made pending, then the server's sets.
  void ServeReportsAndSets(bool draw);

  // --- ui/main_screen.cpp, ui/title_screen.cpp ---
  void RefreshReadouts();  // the clock row
  void DrawTitleScreen();
  void DrawSmallLogo();

  // --- ui/field_input.cpp ---
  // The invalid-entry path of ReadField, for an entry the caller refuses.
  void RejectField(const Field& field);

  // --- ops/operation_frame.cpp ---
  // Key traps and auto-information off, the letters on the label line, the
  // panel's frame (unless drawFrame is false) and the pull-down.
  MenuPrompt OpenOperationMenu(std::string_view letters, MenuRow menuRow, bool drawFrame);
  // The selection prompt of SELECT and FREQ: a letter or a channel, a beep
  // and two blanks before every try.
  FieldEntry AskChoiceOrChannel(const MenuPrompt& at, std::string_view letters);
  void CloseOperationMenu();

  // --- the key actions: ops/select_source.cpp, frequency_entry.cpp,
  // mode_setting.cpp, increment_tuning.cpp, copy_exchange.cpp,
  // memory_files.cpp ---
  void SelectSource();
  void SetFrequency();
  // A frequency field (beep first); none after an invalid entry.
  std::optional<FieldEntry> ReadFrequencyField(int row, int column);
  void SetSourceMode();
  void IncrementTune();
  void OffsetStepUp();
  void OffsetStepDown();
  void VfoStepUp();
  void VfoStepDown();
  // The read-out part of VfoStepUp/VfoStepDown (step +1 or -1).
  void StepVfoReadout(int step);
  void CopyExchange();
  // A copy source (a VFO letter or a memory-list index); none for one whose
  // values cannot go into a command (a damaged memory entry, a VFO line not
  // filled yet).
  std::optional<CopySnapshot> ResolveCopySource(const FieldEntry& source);
  void CopyToVfo(const CopySnapshot& from, kenwood::Vfo to);
  void CopyToMemory(const CopySnapshot& from, int index);
  void MemoryFiles();
  void ListMemoryFiles();
  void LoadTableIntoRadio();
  // True when saving `table` as `name` loses no records, or the operator
  // agreed to replace the file's records.
  bool MayReplaceMemoryFile(const std::string& name, const std::array<std::string, kMemoryEntries>& table);
  // The memory writes of Open and Clear XCVR, with their progress in the
  // panel; returns when the last one has gone out on the line.
  void SendMemoryWrites(const std::vector<kenwood::MemoryRecord>& records);

  // --- ops/memory_list.cpp ---
  void OpenMemoryFile();  // the current memory file, to read and write; it must exist
  // Reads a memory file into `table`; false when it does not exist or is
  // empty. Throws common::FileError when it cannot be read.
  bool ReadMemoryFile(const std::string& name, std::array<std::string, kMemoryEntries>& table);
  void ReadRadioMemories();
  void FirstUseMemoryFile();
  // Start-up: the stored memory file, or the first use when there is none
  // (or it is empty).
  void LoadStartupMemoryList();
  // The memory file's name into the configuration record; throws
  // common::FileError.
  void StoreMemoryFileName();

  // --- ops/file_messages.cpp ---
  // A file that could not be used, shown in the operation's box on the two
  // rows below the last field: "<file> not <notDone>" and why, with two
  // beeps and a key to go on, as an invalid entry is shown.
  void ReportFileError(const common::FileError& error, const std::string& notDone);
  // At start-up: two beeps and one line at the cursor, above "Press any key".
  void StartupFileNotice(const std::string& text);
  // A message or a question in the operation's box below its last field,
  // wrapped at the box's width, with two beeps. The message waits for a
  // key; the question for Y (true), or N or Esc (false). The rows are
  // blank again afterwards.
  void ShowBoxMessage(const std::string& text);
  bool AskInBox(const std::string& question);
  // Both: `text` shown so, and the first key `accepts` takes.
  std::string KeyInBox(const std::string& text, bool (*accepts)(const std::string& key));

  common::Platform& p_;
  Options options_;
  common::TrapKeyboard keyboard_;
  Link link_;
  RadioModel model_;
  StatusDisplay display_;
  MemoryList memory_;

  // "vantrel.def": the memory file's name (12 bytes) and the port digit.
  std::string configName_;
  std::string configPort_;
  int portNumber_ = 0;  // 1 or 2 from configPort_, 0 without one

  bool restarted_ = false;      // a start-up after the first
  bool startingUp_ = false;     // before the main screen: where the I/O Error box goes
  bool quitRequested_ = false;  // QUIT
  bool shellReturned_ = false;  // LOG or CNTL ran: restart once, without the title
  bool operationOpen_ = false;  // a pull-down operation waits for keys
  bool externalRunning_ = false;  // LOG or CNTL has the terminal
  bool startWaits_ = false;     // the start-up waits for its key, the link idle and reports off
  std::string serverNotice_;  // the server's last notice, drawn again over status redraws
  bool linkLive_ = false;       // a status update read the transceiver since the link was lost
  // Sets carried out that wait for the status update of their report.
  struct AwaitedSet {
    std::uint64_t id;
    hamlib_net::SetRequest request;
    std::int64_t deadlineMs;
  };
  std::vector<AwaitedSet> awaitedSets_;
  std::optional<OwedStatus> statusOwed_;  // an update that gave way to a key
  // Since when keys have put the status update off (none: since one last
  // ended); after kStatusPutOffMs it no longer gives way until it ends.
  static constexpr std::int64_t kStatusPutOffMs = 500;
  std::optional<std::int64_t> statusPutOffSinceMs_;
  // Answers with `result` the awaited sets that `done` picks, and drops them.
  void FinishAwaitedSets(const std::function<bool(const AwaitedSet&)>& done, hamlib_net::RigError result);
  int lastFieldRow_ = 0;        // an operation's messages go below its last field
  std::string exitMessage_;

  // The clock row as last shown.
  std::string shownTime_;
  std::string shownDate_;
  std::optional<std::string> shownFileName_;

  // The memory file and the configuration while a routine has them open.
  common::RecordFile memoryFile_;
  common::RecordFile configFile_;
};

}  // namespace vantrel
