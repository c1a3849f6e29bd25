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

  // Field input.
  int answerLength = 0;
  std::string answer;

  // Screen: the box rectangle (inclusive frame edges) and the clock row.
  int boxTop = 0, boxBottom = 0, boxLeft = 0, boxRight = 0;
  std::string shownTime, shownDate, shownFileName;
  bool fileNameShown = false;

  // Menus and field input.
  std::string validKeys;
  int choiceIndex = 0;
  int itemCount = 0;  // items of the pull-down last drawn (prompt row = itemCount + 14)
  int fieldRow = 0, fieldColumn = 0, fieldKind = 0;
  int fieldInvalid = 0;

  // Memory list and files.
  std::array<std::string, 110> memoryTable;
  std::string memoryFileName;
  int memoryPage = 0;
  int entryIndex = 0;
  std::string entryText;
};

// The built-in menu table: pull-down rows 1-6 and the menu bar (row 7).
enum MenuRow { kMenuSelect = 1, kMenuFreq, kMenuMode, kMenuIncr, kMenuCopy, kMenuFiles, kMenuBar };
const char* MenuDefinition(int row);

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
  void DrawBox();
  void ClearBox();
  void RestorePanel();
  void DrawMainScreen();
  void RefreshReadouts();
  void ShowMemoryPage();

  // --- ui/title_screen.cpp ---
  void DrawTitleScreen();
  void DrawSmallLogo();

  // --- ui/main_loop.cpp ---
  // Runs passes until QUIT (returns true) or a restart is due (returns false).
  bool MainLoop();
  void ShowMenuKeys();
  void ShowValidKeys();
  void DrawPullDown(int menuRow);
  void MatchKey();
  void DisableKeyTraps();
  void RunExternal(const std::string& commandLine);  // LOG and CNTL

  // --- ui/field_input.cpp ---
  void ReadField();
  // The invalid-entry path of the field just read: two beeps, "Invalid:
  // Press a Key", the field blanked, fieldInvalid 1.
  void RejectField();

  // --- ops/operation_frame.cpp ---
  void OpenOperationMenu(const std::string& letters, int menuRow, bool drawFrame);
  void CloseOperationMenu();

  // --- ops/select_source.cpp ---
  void SelectSource();

  // --- ops/frequency_entry.cpp ---
  void SetFrequency();
  void ReadFrequencyField();
  // Read-change-write of one channel half (index: the memory-list index of
  // its receive half) with a new frequency.
  void RewriteMemoryChannel(kenwood::MemoryHalf half, int channel, int index, std::int64_t hz);

  // --- ops/mode_setting.cpp ---
  void SetSourceMode();
  // The same with a new mode.
  void RewriteMemoryChannelMode(kenwood::MemoryHalf half, int channel, int index, kenwood::Mode mode);

  // --- ops/increment_tuning.cpp ---
  void IncrementTune();
  void OffsetStepUp();
  void OffsetStepDown();
  void VfoStepUp();
  void VfoStepDown();
  // The read-out part of VfoStepUp/VfoStepDown (step +1 or -1).
  void StepVfoReadout(int step);

  // --- ops/copy_exchange.cpp ---
  void CopyExchange();
  // None for a source whose values cannot go into a command (a damaged
  // memory entry, a VFO line not filled yet).
  std::optional<CopySnapshot> ResolveCopySource(const std::string& source);
  void CopyToVfo(const CopySnapshot& from, const std::string& to);
  void CopyToMemory(const CopySnapshot& from, const std::string& to);

  // --- ops/memory_list.cpp, ops/memory_files.cpp ---
  void OpenMemoryFile();  // memoryFileName as file 2, for reading and writing; it must exist
  // Reads a memory file into `table`; false when it does not exist or is
  // empty. Throws common::FileError when it cannot be read.
  bool ReadMemoryFile(const std::string& name, std::array<std::string, 110>& table);
  void LoadMemoryFile();
  void SaveMemoryFile();  // throws common::FileError; the old file stays then
  void UpdateMemoryEntry();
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
  bool restarted_ = false;  // a start-up after the first
  std::string exitMessage_;

  // Files by number: 2 memory file, 3 configuration.
  common::RecordFile memoryFile_;
  common::RecordFile configFile_;

  friend class VantrelTestAccess;
};

// BASIC-style number conversions: text to number reads blanks, a sign,
// digits and one point up to the first other character (0 when none);
// number to text gives a leading blank or "-" and the shortest decimal form.
double TextToNumber(std::string_view text);
std::string NumberToText(double value);

}  // namespace vantrel
