// FILES (F6): lists the memory files of the current directory, opens one
// (and loads it into the transceiver), saves the list under a new name, or
// clears every channel of the transceiver and starts an empty file.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "kenwood/messages.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"
#include "vantrel/ui/progress_line.h"

namespace vantrel {

namespace {

bool HasMemoryExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  return ext == ".MRY";
}

// The listing of the memory files, built in memory (it needs no disk): one
// line per regular file whose first eight characters are its name without
// the extension, then a summary line that begins with a blank. Links are
// left out, since Open does not follow them.
std::vector<std::string> MemoryFileListing() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) continue;
    std::string name = entry.path().filename().string();
    if (!HasMemoryExtension(name)) continue;
    std::string stem = name.substr(0, name.size() - 4);
    // A leading blank would read as the end of the list, a control
    // character would break the lines.
    if (stem.empty() || stem[0] == ' ') continue;
    if (std::any_of(stem.begin(), stem.end(), [](unsigned char c) { return c < 0x20; })) continue;
    names.push_back(stem);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> lines;
  for (const auto& stem : names) lines.push_back(Padded(stem, 8) + " MRY");
  lines.push_back("        " + std::to_string(names.size()) + " file(s)");
  return lines;
}

// The listing shows memory files whatever the letter case of their names;
// the name typed (upper case) opens such a file too.
std::string ExistingMemoryFile(const std::string& name) {
  if (common::FileExists(name)) return name;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    std::string found = entry.path().filename().string();
    std::string upper = found;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper == name) return found;
  }
  return name;
}

// The records a memory file list writes, for comparing two lists.
std::array<std::string, kMemoryEntries> AsRecords(std::array<std::string, kMemoryEntries> table) {
  for (std::string& entry : table) {
    entry.resize(17, ' ');
    entry[3] = entry[13] = ' ';
  }
  return table;
}

}  // namespace

bool Vantrel::MayReplaceMemoryFile(const std::string& name, const std::array<std::string, kMemoryEntries>& table) {
  std::array<std::string, kMemoryEntries> held;
  try {
    // Missing or empty: nothing to lose.
    if (!ReadMemoryFile(name, held)) return true;
    if (AsRecords(held) == AsRecords(table)) return true;
  } catch (const common::FileError& e) {
    // A link or a file that is not a regular one is refused by the save.
    if (e.code() == common::FileError::kLink || e.code() == common::FileError::kNotRegular) return true;
  }
  return AskInBox(name + " exists: overwrite? (Y/N)");
}

void Vantrel::ListMemoryFiles() {
  const std::vector<std::string> listing = MemoryFileListing();
  ClearBox(p_.screen, kPanelBox);
  std::size_t next = 0;
  for (;;) {
    p_.screen.PrintAt(13, 7, "List of Files");
    int row = 14;
    int column = 10;
    while (next < listing.size() && row != 23) {
      std::string text = listing[next++].substr(0, 8);
      if (!text.empty() && text[0] == ' ') {
        column = 3;
        text = "End of MRY file list";
      }
      p_.screen.PrintAt(row, column, text);
      ++row;
    }
    p_.screen.PrintAt(row, 3, "Press a key . . .");
    WaitForKey();
    if (next >= listing.size()) break;
    ClearBox(p_.screen, kPanelBox);
  }
}

void Vantrel::SendMemoryWrites(const std::vector<kenwood::MemoryRecord>& records) {
  // 110 writes of 24 characters are about 6 seconds of line time. Each goes
  // to the port while the one before is still on the line, so the line
  // never idles between them, and the count follows what has gone out (a
  // port that cannot tell takes them all at once). The operation ends when
  // the last one has left.
  constexpr std::size_t kLength = kenwood::MemoryRecord::kLength;
  ProgressLine progress(p_.screen, kPanelProgressPlace, "Writing", static_cast<int>(records.size()));
  int written = 0;
  const auto showGone = [&] {
    progress.Show(written - static_cast<int>((link_.Unsent() + kLength - 1) / kLength));
  };
  for (const kenwood::MemoryRecord& record : records) {
    link_.AwaitSent(kLength);
    SendPlain(record.Encode("mw"));
    ++written;
    showGone();
  }
  link_.AwaitSent(kLength);
  showGone();
  link_.AwaitSent(0);
  showGone();
}

void Vantrel::LoadTableIntoRadio() {
  std::vector<kenwood::MemoryRecord> records;
  for (int i = 0; i < kMemoryEntries; ++i) {
    const std::string text = ops::Mid(memory_.table[static_cast<std::size_t>(i)], 5, 13);
    // Channel and half follow from the entry's place in the list (for a
    // sound file they are what its label says).
    const EntryPlace place = EntryChannel(i);
    kenwood::MemoryRecord record{.half = place.half, .channel = {0, place.channel}};
    // A damaged entry (no frequency, or a mode name that is none of the
    // six nor blank) goes to the transceiver as an empty channel, as does
    // a frequency outside 30 kHz to 30 MHz.
    const auto hz = EntryFrequency(text);
    const auto mode = EntryMode(text);
    if (hz && mode && *hz >= 30000 && *hz <= 30000000) {
      record.hz = *hz;
      record.mode = *mode;
    }
    records.push_back(record);
  }
  SendMemoryWrites(records);
}

void Vantrel::MemoryFiles() {
  constexpr std::string_view kLetters = "LONCQ";
  const MenuPrompt at = OpenOperationMenu(kLetters, kMenuFiles, false);
  const Field choiceField = ops::SelectionField(at, kLetters, 1, FieldKind::kLetter);
  const Field nameField{.row = at.row + 1, .column = kPanelBox.left + 11, .width = 8, .kind = FieldKind::kFileName};
  for (;;) {
    const int choice = ChoiceIndex(kLetters, ops::AskUntilValid(*this, choiceField, [&] {
                                     p_.screen.PrintAt(at.row, at.column, " ");
                                   }).letter);
    if (choice == 5 || choice == 0) break;
    if (choice == 1) {
      ListMemoryFiles();
      break;
    }

    const FieldEntry typed = ops::AskUntilValid(*this, nameField, [&] {
      p_.screen.PrintAt(at.row + 1, kPanelBox.left + 5, "Name:        ");
    });
    if (typed.Empty()) break;
    const std::string name = typed.name + ".MRY";

    // A file step that fails is shown in the box; then the menu is offered
    // again with the current file, the list and every file as they were.
    auto attempt = [&](const char* notDone, const std::function<void()>& step) {
      try {
        step();
        return true;
      } catch (const common::FileError& e) {
        ReportFileError(e, notDone);
        DrawPullDown(kMenuFiles);
        return false;
      }
    };
    const std::string previousName = memory_.fileName;

    if (choice == 2) {  // Open
      const std::string file = ExistingMemoryFile(name);
      std::array<std::string, kMemoryEntries> table;
      bool found = false;
      if (!attempt("opened", [&] { found = ReadMemoryFile(file, table); })) continue;
      if (!found) {
        // No such file, or an empty one: the old file stays current.
        ShowBoxMessage(file + (common::FileExists(file) ? " is empty:" : " not found:") + " Press a Key");
        DrawPullDown(kMenuFiles);
        continue;
      }
      memory_.fileName = file;
      if (!attempt("saved", [&] { StoreMemoryFileName(); })) {
        memory_.fileName = previousName;
        continue;
      }
      memory_.table = table;
      memory_.page = 55;
      ShowMemoryPage();
      LoadTableIntoRadio();
    } else if (choice == 3) {  // New
      // A file with other records is replaced only when the operator says so.
      if (!MayReplaceMemoryFile(name, memory_.table)) {
        DrawPullDown(kMenuFiles);
        continue;
      }
      memory_.fileName = name;
      // Saved first: the configuration names only a file that exists.
      if (!attempt("saved", [&] {
            SaveMemoryFile();
            StoreMemoryFileName();
          })) {
        memory_.fileName = previousName;
        continue;
      }
    } else {  // Clear XCVR
      std::array<std::string, kMemoryEntries> cleared;
      for (int i = 0; i < kMemoryEntries; ++i) cleared[static_cast<std::size_t>(i)] = ClearedMemoryEntry(i);
      // Both losses are asked for before anything changes.
      if (!MayReplaceMemoryFile(name, cleared) ||
          !AskInBox("Clear all memory channels of the transceiver? (Y/N)")) {
        DrawPullDown(kMenuFiles);
        continue;
      }
      const std::array<std::string, kMemoryEntries> previousTable = memory_.table;
      memory_.fileName = name;
      memory_.table = cleared;
      if (!attempt("saved", [&] {
            SaveMemoryFile();
            StoreMemoryFileName();
          })) {
        memory_.fileName = previousName;
        memory_.table = previousTable;
        continue;
      }
      memory_.page = 55;
      ShowMemoryPage();
      // The serial-arrival trap of port 2 goes off, whatever port is
      // configured; on port 1 a status update that is pending stays so.
      // The main loop arms the trap again.
      if (portNumber_ == 2) link_.SetSerialTrap(common::TrapState::kOff);
      std::vector<kenwood::MemoryRecord> records;
      for (const auto half : {kenwood::MemoryHalf::kReceive, kenwood::MemoryHalf::kTransmit}) {
        for (int n = half == kenwood::MemoryHalf::kReceive ? 0 : kFirstSplitChannel; n < 100; ++n) {
          records.push_back(kenwood::MemoryRecord{.half = half, .channel = {0, n}});
        }
      }
      SendMemoryWrites(records);
    }
    break;
  }
  CloseOperationMenu();
}

}  // namespace vantrel
