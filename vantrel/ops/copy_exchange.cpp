// COPY (F5): copies frequency and mode from one source to another, or
// exchanges them. Sources are VFO A, VFO B (their status display lines) and
// memory-list entries; a memory destination is written into the list and the
// memory file first, then into the transceiver's channel.
#include "kenwood/frequency_text.h"
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

std::optional<CopySnapshot> Vantrel::ResolveCopySource(const std::string& source) {
  CopySnapshot snap;
  std::optional<std::int64_t> hz;
  std::optional<kenwood::Mode> mode;
  if (source == "A" || source == "B") {
    // What the VFO's line shows.
    const SourceLine& line = display_.lines[source == "A" ? kLineVfoA : kLineVfoB];
    snap.text = line.Text().substr(0, 13);
    hz = kenwood::ParseDisplayFrequency(snap.text.substr(0, 9));
    mode = line.mode.value_or(kenwood::Mode::kNone);
  } else {
    snap.text = ops::Mid(s_.memoryTable[static_cast<std::size_t>(std::stoi(source))], 5, 13);
    hz = EntryFrequency(snap.text);
    mode = EntryMode(snap.text);
  }
  // A damaged file entry (or a VFO line not yet filled) must not put its
  // characters into a command.
  if (!hz || !mode) return std::nullopt;
  snap.hz = *hz;
  snap.mode = *mode;
  return snap;
}

void Vantrel::CopyToVfo(const CopySnapshot& from, const std::string& to) {
  const auto vfo = to == "A" ? kenwood::Vfo::kA : kenwood::Vfo::kB;
  SendWithLineEnd(kenwood::VfoFrequency{vfo, from.hz}.Encode('f'));
  if (model_.VfoInUse() == vfo) {
    SendPlain(ModeCommand(from.mode));
  } else {
    SendPlain(FunctionCommand(vfo));
    SendPlain(ModeCommand(from.mode));
    model_.vfoState(vfo).mode = from.mode;
    SendPlain(FunctionCommand(model_.function()));
  }
}

void Vantrel::CopyToMemory(const CopySnapshot& from, const std::string& to) {
  const int index = std::stoi(to);
  s_.entryIndex = index;
  s_.entryText = from.text;
  UpdateMemoryEntry();

  // Entries 0-90 are channels 00-90 (receive); above that the halves of
  // channels 90-99 alternate, receive at even offsets from 90.
  int channel = index;
  auto half = kenwood::MemoryHalf::kReceive;
  if (index >= 91) {
    channel = (index - 90) / 2 + 90;
    if ((index - 90) % 2 != 0) half = kenwood::MemoryHalf::kTransmit;
  }
  kenwood::MemoryRecord record = SendCommand<kenwood::MemoryRecord>(MemoryReadCommand(half, channel));
  // Written back as read but for frequency and mode.
  record.hz = from.hz;
  record.mode = from.mode;
  SendPlain(record.Encode("Mw"));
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
      if (s_.answer.empty() || !readFrom || ResolveCopySource(s_.answer)) return s_.answer;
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

  // Both snapshots are taken before anything is written, so an exchange
  // swaps. A source that is not read (the destination of a copy) may be
  // damaged: it is simply overwritten.
  const std::optional<CopySnapshot> one = ResolveCopySource(first);
  const std::optional<CopySnapshot> two = ResolveCopySource(second);
  auto copy = [&](const std::optional<CopySnapshot>& from, const std::string& to) {
    if (!from) return;
    if (to == "A" || to == "B")
      CopyToVfo(*from, to);
    else
      CopyToMemory(*from, to);
  };
  copy(one, second);
  if (exchange) copy(two, first);
  CloseOperationMenu();
}

}  // namespace vantrel
