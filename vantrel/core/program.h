// vantrel: the TS-440S controller. One object owns the program-wide state
// and the platform it runs on; its routines are grouped into files by what
// they do (core: start-up, link, status; ui: screen, menus, field input,
// title; ops: the operations and the memory files).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/keyboard.h"
#include "common/platform.h"
#include "kenwood/mode.h"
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
};

// Program-wide state, under the names the routines share. Numbers start at
// 0, texts empty.
struct State {
  // Start-up and configuration ("vantrel.def": configName 12 bytes, configPort 1).
  std::string configName;
  std::string configPort;
  int portNumber = 0;
  int quitRequested = 0;
  int shellReturned = 0;
  int startupPhase = 0;

  // Screen: the clock row.
  std::string shownTime, shownDate, shownFileName;
  bool fileNameShown = false;

  // Memory list and files.
  std::array<std::string, 110> memoryTable;
  std::string memoryFileName;
  int memoryPage = 0;
};

// Where an operation's selection prompt goes: two rows below the last item
// of its pull-down, at column 12.
struct MenuPrompt {
  int row = 0;
  int column = 0;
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

  State& state() { return s_; }
  const State& state() const { return s_; }
  common::TrapKeyboard& keyboard() { return keyboard_; }
  const Link& link() const { return link_; }
  // What the program knows of the transceiver, and what the status display
  // last drew.
  RadioModel& model() { return model_; }
  const RadioModel& model() const { return model_; }
  StatusDisplay& display() { return display_; }
  const StatusDisplay& display() const { return display_; }

  // --- core/startup.cpp ---
  void ProgramStart();  // ends with the main screen; throws LinkFailure
  void RestartProgram();  // closes the port and open files; Run() starts again
  void OpenConfig();      // "vantrel.def" as record file 3, 13-byte records
  void InstallationPrompt();
  // Waits for one key (any key text, label characters one by one).
  std::string WaitForKey();

  // The restart point's part of a link failure, and the exchanges that go
  // with the traps off.
  // An exchange of an operation or of the start-up: the key traps go off
  // (the function and cursor keys are ordinary keys until the next pass of
  // the main loop), then the link's exchange. Throws LinkFailure.
  template <class Message>
  Message SendCommand(std::string_view command) {
    DisableKeyTraps();
    return link_.Ask<Message>(command);
  }
  // The "I/O Error" box, centred during the start-up, else in the
  // lower-left panel.
  void DrawLinkErrorBox();
  // Waits for the key at that box; true for Esc or F10, which end the
  // program (exit status 1, `reason` in the exit message).
  bool AwaitRestartOrQuit(const std::string& reason);
  void SendPlain(std::string_view command) { link_.SendPlain(command); }
  void SendWithLineEnd(std::string_view command) { link_.SendWithLineEnd(command); }

  // --- core/status.cpp ---
  void StatusUpdate();

  // --- ui/main_screen.cpp ---
  void RestorePanel();  // the lower-left panel blank, with the small logo
  void DrawMainScreen();
  void RefreshReadouts();
  void ShowMemoryPage();

  // --- ui/title_screen.cpp ---
  void DrawTitleScreen();
  void DrawSmallLogo();

  // --- ui/main_loop.cpp ---
  // Runs passes until QUIT (returns true) or a restart is due (returns false).
  bool MainLoop();
  void DisableKeyTraps();
  void RunExternal(const std::string& commandLine);  // LOG and CNTL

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
  // That invalid-entry path, for an entry the caller refuses.
  void RejectField(const Field& field);

  // --- ops/operation_frame.cpp ---
  // Key traps and auto-information off, the letters on the label line, the
  // panel's frame (unless drawFrame is false) and the pull-down.
  MenuPrompt OpenOperationMenu(std::string_view letters, MenuRow menuRow, bool drawFrame);
  void CloseOperationMenu();

  // The operations' command paths below take their values as parameters and
  // prompt for nothing, so that any caller can use them.

  // --- ops/select_source.cpp ---
  void SelectSource();
  void SelectFunction(kenwood::Function function);  // "fn0;" .. "fn2;"
  // Split on or off ("sp1;"/"sp0;"); in memory mode on VFO A and back.
  void SetSplit(bool on);
  void SelectChannel(int channel);  // "MC0nn;" and memory mode

  // --- ops/frequency_entry.cpp ---
  void SetFrequency();
  // A frequency field (beep first); none after an invalid entry.
  std::optional<FieldEntry> ReadFrequencyField(int row, int column);
  void SetVfoFrequency(kenwood::Vfo vfo, std::int64_t hz);  // "FA..."/"FB..."
  // Read-change-write of one channel half with a new frequency; its memory
  // list entry, file record and screen line follow. Throws LinkFailure.
  void RewriteMemoryFrequency(kenwood::MemoryHalf half, int channel, std::int64_t hz);

  // --- ops/mode_setting.cpp ---
  void SetSourceMode();
  // "md" on the VFO, selecting it for the moment when it is not in use.
  void SetVfoMode(kenwood::Vfo vfo, kenwood::Mode mode);
  // The same as RewriteMemoryFrequency with a new mode.
  void RewriteMemoryMode(kenwood::MemoryHalf half, int channel, kenwood::Mode mode);

  // --- ops/increment_tuning.cpp ---
  void IncrementTune();
  void SetRit(bool on);  // "rt1;"/"rt0;"
  void SetXit(bool on);  // "xt1;"/"xt0;"
  void ClearOffset();    // "rc;"
  // The offset stepped to `target` (units of 10 Hz) by "ru;"/"rd;".
  void StepOffsetTo(long target);
  void OffsetStepUp();
  void OffsetStepDown();
  void VfoStepUp();
  void VfoStepDown();
  // The read-out part of VfoStepUp/VfoStepDown (step +1 or -1).
  void StepVfoReadout(int step);

  // --- ops/copy_exchange.cpp ---
  void CopyExchange();
  // A copy source (a VFO letter or a memory-list index); none for one whose
  // values cannot go into a command (a damaged memory entry, a VFO line not
  // filled yet).
  std::optional<CopySnapshot> ResolveCopySource(const FieldEntry& source);
  void CopyToVfo(const CopySnapshot& from, kenwood::Vfo to);
  void CopyToMemory(const CopySnapshot& from, int index);

  // --- ops/memory_list.cpp, ops/memory_files.cpp ---
  void OpenMemoryFile();  // memoryFileName as file 2, for reading and writing; it must exist
  // Reads a memory file into `table`; false when it does not exist or is
  // empty. Throws common::FileError when it cannot be read.
  bool ReadMemoryFile(const std::string& name, std::array<std::string, 110>& table);
  void LoadMemoryFile();
  void SaveMemoryFile();  // throws common::FileError; the old file stays then
  // Entry `index` (0-109) takes the 13 characters of `text` after its
  // label; its file record is rewritten and its screen line too, when on
  // the page shown. A file that cannot be written is reported in the box.
  void UpdateMemoryEntry(int index, const std::string& text);
  void ReadRadioMemories();
  void FirstUseMemoryFile();
  // Start-up: the stored memory file, or the first use when there is none
  // (or it is empty).
  void LoadStartupMemoryList();
  // memoryFileName into the configuration record; throws common::FileError.
  void StoreMemoryFileName();
  void MemoryFiles();
  void ListMemoryFiles();
  void LoadTableIntoRadio();

  // --- ops/file_messages.cpp ---
  // A file that could not be used, shown in the operation's box on the two
  // rows below the last field: "<file> not <notDone>" and why, with two
  // beeps and a key to go on, as an invalid entry is shown.
  void ReportFileError(const common::FileError& error, const std::string& notDone);
  // At start-up: two beeps and one line at the cursor, above "Press any key".
  void StartupFileNotice(const std::string& text);

  // Counted pause: one count is one millisecond.
  void Pause(int counts);

 private:
  common::Platform& p_;
  Options options_;
  State s_;
  common::TrapKeyboard keyboard_;
  Link link_;
  RadioModel model_;
  StatusDisplay display_;
  int lastFieldRow_ = 0;  // an operation's messages go below its last field
  bool restarted_ = false;  // a start-up after the first
  std::string exitMessage_;

  // Files by number: 2 memory file, 3 configuration.
  common::RecordFile memoryFile_;
  common::RecordFile configFile_;

  friend class VantrelTestAccess;
};

// A number from text as BASIC's VAL reads it: blanks, a sign, digits and
// one point up to the first other character; 0 when there is none.
double TextToNumber(std::string_view text);

}  // namespace vantrel
