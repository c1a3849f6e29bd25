// FILES (F6): lists the memory files of the current directory, opens one
// (and loads it into the transceiver), saves the list under a new name, or
// clears every channel of the transceiver and starts an empty file.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

namespace {

constexpr const char* kListingFile = "VANTREL1.DAT";

bool HasMemoryExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  return ext == ".MRY";
}

// Writes the listing of the memory files: four header lines, one line per
// file whose first eight characters are its name without the extension,
// then a summary line that begins with a blank.
void WriteListing() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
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
  std::string text;
  text += "\r\n";
  text += " Memory files (.MRY)\r\n";
  text += " in the current directory\r\n";
  text += "\r\n";
  for (const auto& stem : names) text += ops::Padded(stem, 8) + " MRY\r\n";
  text += "        " + std::to_string(names.size()) + " file(s)\r\n";
  common::WriteFileAtomically(kListingFile, text);
}

// The listing shows memory files whatever the letter case of their names;
// the name typed (upper case) opens such a file too.
std::string ExistingMemoryFile(const std::string& name) {
  if (common::FileExists(name)) return name;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    std::string found = entry.path().filename().string();
    std::string upper = found;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper == name) return found;
  }
  return name;
}

}  // namespace

void Vantrel::ListMemoryFiles() {
  WriteListing();
  s_.boxTop = 12;
  s_.boxBottom = 24;
  s_.boxLeft = 1;
  s_.boxRight = 25;
  ClearBox();
  common::TextFileReader listing;
  listing.Open(kListingFile);
  for (int i = 0; i < 4 && !listing.AtEnd(); ++i) listing.ReadLine();
  for (;;) {
    p_.screen.PrintAt(13, 7, "List of Files");
    int row = 14;
    int column = 10;
    while (!listing.AtEnd() && row != 23) {
      std::string text = listing.ReadLine().substr(0, 8);
      if (!text.empty() && text[0] == ' ') {
        column = 3;
        text = "End of MRY file list";
      }
      p_.screen.PrintAt(row, column, text);
      ++row;
    }
    p_.screen.PrintAt(row, 3, "Press a key . . .");
    WaitForKey();
    if (listing.AtEnd()) break;
    ClearBox();
  }
  listing.Close();
  common::DeleteFile(kListingFile);
}

void Vantrel::LoadTableIntoRadio() {
  for (int i = 0; i < 110; ++i) {
    const std::string& entry = s_.memoryTable[static_cast<std::size_t>(i)];
    // Channel and half follow from the entry's place in the list (for a
    // sound file they are what its label says).
    const std::string label = MemoryEntryLabel(i);
    const std::string half = label[2] == 't' ? "10" : "00";
    std::string frequency = FrequencyDigits(ops::Mid(entry, 5, 9));
    const std::string modeName = ops::Mid(entry, 15, 3);
    std::string mode = ModeDigitFromName(modeName);
    bool digits = frequency.size() == 11 &&
                  std::all_of(frequency.begin(), frequency.end(), [](char c) { return c >= '0' && c <= '9'; });
    long value = digits ? std::stol(frequency) : 0;
    // A damaged entry (no frequency, or a mode name that is none of the
    // six nor blank) goes to the transceiver as an empty channel.
    const bool knownMode = mode != "0" || modeName == "   ";
    if (value < 30000 || value > 30000000 || !knownMode) {
      frequency = "00000000000";
      mode = "0";
    }
    SendPlain("mw" + half + label.substr(0, 2) + frequency + mode + "00000;");
  }
}

void Vantrel::MemoryFiles() {
  OpenOperationMenu("LONCQ", kMenuFiles, false);
  const int row = s_.boxTop + s_.itemCount + 2;
  const int column = s_.boxLeft + 11;
  for (;;) {
    do {
      p_.screen.PrintAt(row, column, " ");
      ops::AskField(*this, row, column, 1, 1);
    } while (s_.fieldInvalid == 1);
    MatchKey();
    const int choice = s_.choiceIndex;
    if (s_.answer.empty() || choice == 5 || choice == 0) break;
    if (choice == 1) {
      ListMemoryFiles();
      break;
    }

    do {
      p_.screen.PrintAt(row + 1, s_.boxLeft + 5, "Name:        ");
      ops::AskField(*this, row + 1, s_.boxLeft + 11, 8, 6);
    } while (s_.fieldInvalid == 1);
    if (s_.answer.empty()) break;
    const std::string name = s_.answer + ".MRY";

    // Stores the current memory file name into the configuration record.
    auto storeName = [&] {
      OpenConfig();
      std::string record = configFile_.Read(1);
      common::SetField(record, 0, 12, s_.memoryFileName);
      s_.configName = common::GetField(record, 0, 12);
      configFile_.Write(1, record);
      configFile_.Close();
    };

    if (choice == 2) {  // Open
      const std::string previous = s_.memoryFileName;
      s_.memoryFileName = ExistingMemoryFile(name);
      OpenMemoryFile();
      if (memoryFile_.Length() == 0) {
        // No such file (or an empty one): remove what the open created and
        // offer the menu again with the old file still current.
        memoryFile_.Close();
        common::DeleteFile(s_.memoryFileName);
        s_.memoryFileName = previous;
        p_.screen.Beep();
        p_.screen.Beep();
        DrawPullDown(kMenuFiles);
        continue;
      }
      memoryFile_.Close();
      storeName();
      LoadMemoryFile();
      s_.memoryPage = 55;
      ShowMemoryPage();
      LoadTableIntoRadio();
    } else if (choice == 3) {  // New
      s_.memoryFileName = name;
      storeName();
      SaveMemoryFile();
    } else {  // Clear XCVR
      s_.memoryFileName = name;
      storeName();
      for (int i = 0; i < 110; ++i)
        s_.memoryTable[static_cast<std::size_t>(i)] = ClearedMemoryEntry(i);
      SaveMemoryFile();
      s_.memoryPage = 55;
      ShowMemoryPage();
      // The serial-arrival trap of port 2 goes off, whatever port is
      // configured; on port 1 a status update that is pending stays so.
      // The main loop arms the trap again.
      if (s_.portNumber == 2) SetSerialTrap(common::TrapState::kOff);
      for (int n = 0; n < 100; ++n) SendPlain("mw00" + ops::TwoDigits(n) + "00000000000000000;");
      for (int n = 90; n < 100; ++n) SendPlain("mw10" + ops::TwoDigits(n) + "00000000000000000;");
    }
    break;
  }
  CloseOperationMenu();
}

}  // namespace vantrel
