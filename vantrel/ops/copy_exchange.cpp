// COPY (F5): copies frequency and mode from one source to another, or
// exchanges them. Sources are VFO A, VFO B (their status display lines) and
// memory-list entries; a memory destination is written into the list and the
// memory file first, then into the transceiver's channel.
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

CopySnapshot Vantrel::ResolveCopySource(const std::string& source) {
  CopySnapshot snap;
  if (source == "A" || source == "B") {
    snap.kind = 0;
    snap.text = ops::Mid(s_.sourceLine[source == "A" ? 0 : 1], 1, 13);
  } else {
    snap.kind = 1;
    int index = std::stoi(source);
    snap.text = ops::Mid(s_.memoryTable[static_cast<std::size_t>(index)], 5, 13);
  }
  snap.frequency = FrequencyDigits(snap.text.substr(0, 9));
  snap.modeDigit = ModeDigitFromName(snap.text.substr(10, 3));
  // A damaged file entry (or a VFO line not yet filled) must not put its
  // characters into a command.
  snap.valid = ops::IsSendable(snap.frequency, snap.text.substr(10, 3));
  return snap;
}

void Vantrel::CopyToVfo(const CopySnapshot& from, const std::string& to) {
  if (!from.valid) return;
  const int vfo = to == "A" ? 0 : 1;
  SendWithLineEnd("f" + to + from.frequency + ";");
  if (vfo == s_.functionCode) {
    SendPlain("md" + from.modeDigit + ";");
  } else {
    SendPlain("fn" + std::to_string(vfo) + ";");
    SendPlain("md" + from.modeDigit + ";");
    s_.vfoMode[vfo] = from.modeDigit;
    SendPlain(std::string("fn") + ops::CharAt(s_.ifRecord, 31) + ";");
  }
}

void Vantrel::CopyToMemory(const CopySnapshot& from, const std::string& to) {
  if (!from.valid) return;
  const int index = std::stoi(to);
  s_.entryIndex = index;
  s_.entryText = from.text;
  UpdateMemoryEntry();

  // Entries 0-90 are channels 00-90 (receive); above that the halves of
  // channels 90-99 alternate, receive at even offsets from 90.
  std::string channel = ops::TwoDigits(index);
  bool transmit = false;
  if (index >= 91) {
    channel = ops::TwoDigits((index - 90) / 2 + 90);
    transmit = (index - 90) % 2 != 0;
  }
  std::string command = SendCommand((transmit ? "mr10" : "mr00") + channel + ";", 24);
  command.replace(6, 11, from.frequency);
  command[17] = from.modeDigit.empty() ? '0' : from.modeDigit[0];
  command[1] = 'w';
  SendPlain(command);
}

void Vantrel::CopyExchange() {
  OpenOperationMenu("CEQ", kMenuCopy, true);
  const int row = s_.boxTop + s_.itemCount + 2;
  const int column = s_.boxLeft + 11;
  do {
    p_.screen.PrintAt(row, column, "  ");
    ops::AskField(*this, row, column, 1, 1);
  } while (s_.fieldInvalid == 1);
  MatchKey();
  const int operation = s_.choiceIndex;
  if (operation == 0 || operation >= 3) {
    CloseOperationMenu();
    return;
  }

  const bool exchange = operation == 2;
  s_.validKeys = "ABM";
  // Asks for one source; "" when the field was left empty. A source whose
  // values are read (readFrom) must hold a frequency and a mode that can
  // go on the wire; otherwise it is refused as an invalid entry.
  auto askSource = [&](int atRow, const std::string& label, bool readFrom) {
    for (;;) {
      do {
        p_.screen.PrintAt(atRow, s_.boxLeft + 3, label + " (A,B,M,##):   ");
        ops::AskField(*this, atRow, s_.boxLeft + 20, 3, 7);
      } while (s_.fieldInvalid == 1);
      if (s_.answer.empty() || !readFrom || ResolveCopySource(s_.answer).valid) return s_.answer;
      RejectField();
    }
  };
  const std::string first = askSource(row + 1, exchange ? "Src1" : "From", true);
  if (first.empty()) {
    CloseOperationMenu();
    return;
  }
  const std::string second = askSource(row + 2, exchange ? "Src2" : "  To", exchange);
  if (second.empty()) {
    CloseOperationMenu();
    return;
  }

  // Both snapshots are taken before anything is written, so an exchange swaps.
  const CopySnapshot one = ResolveCopySource(first);
  const CopySnapshot two = ResolveCopySource(second);
  auto copy = [&](const CopySnapshot& from, const CopySnapshot& toSnap, const std::string& to) {
    if (toSnap.kind == 0)
      CopyToVfo(from, to);
    else
      CopyToMemory(from, to);
  };
  copy(one, two, second);
  if (exchange) copy(two, one, first);
  CloseOperationMenu();
}

}  // namespace vantrel
