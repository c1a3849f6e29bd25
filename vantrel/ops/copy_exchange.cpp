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

std::optional<CopySnapshot> Vantrel::ResolveCopySource(const FieldEntry& source) {
  CopySnapshot snap;
  std::optional<std::int64_t> hz;
  std::optional<kenwood::Mode> mode;
  if (source.letter) {
    // What the VFO's line shows.
    const SourceLine& line = display_.lines[source.letter == 'B' ? kLineVfoB : kLineVfoA];
    snap.text = line.Text().substr(0, 13);
    hz = kenwood::ParseDisplayFrequency(snap.text.substr(0, 9));
    mode = line.mode.value_or(kenwood::Mode::kNone);
  } else if (source.number) {
    snap.text = ops::Mid(memory_.table[static_cast<std::size_t>(*source.number)], 5, 13);
    hz = EntryFrequency(snap.text);
    mode = EntryMode(snap.text);
  }
  // A damaged file entry (or a VFO line not yet filled) must not put its
  // characters into a command, nor an empty channel its 0 Hz.
  if (!hz || !mode || *hz == 0) return std::nullopt;
  snap.hz = *hz;
  snap.mode = *mode;
  return snap;
}

void Vantrel::CopyToVfo(const CopySnapshot& from, kenwood::Vfo to) {
  SendWithLineEnd(kenwood::VfoFrequency{to, from.hz}.Encode('f'));
  SetVfoMode(to, from.mode);
}

void Vantrel::CopyToMemory(const CopySnapshot& from, int index) {
  UpdateMemoryEntry(index, from.text);
  const auto [channel, half] = EntryChannel(index);
  // Written back as read but for frequency and mode.
  RewriteMemory(half, channel, [&](kenwood::MemoryRecord& record) {
    record.hz = from.hz;
    record.mode = from.mode;
  });
}

void Vantrel::CopyExchange() {
  constexpr std::string_view kLetters = "CEQ";
  const MenuPrompt at = OpenOperationMenu(kLetters, kMenuCopy, true);
  const Field field = ops::SelectionField(at, kLetters, 1, FieldKind::kLetter);
  const int operation =
      ChoiceIndex(kLetters, ops::AskUntilValid(*this, field, [&] { p_.screen.PrintAt(at.row, at.column, "  "); }).letter);
  if (operation == 0 || operation >= 3) {
    CloseOperationMenu();
    return;
  }

  const bool exchange = operation == 2;
  // Asks for one source; none when the field was left empty. A source
  // whose values are read (readFrom) must hold a frequency and a mode that
  // can go on the wire; otherwise it is refused as an invalid entry.
  auto askSource = [&](int row, const std::string& label, bool readFrom) -> std::optional<FieldEntry> {
    const Field sourceField{.row = row, .column = kPanelBox.left + 20, .width = 3, .kind = FieldKind::kCopySource,
                            .letters = "ABM", .currentChannel = model_.memoryChannel()};
    for (;;) {
      const FieldEntry source = ops::AskUntilValid(*this, sourceField, [&] {
        p_.screen.PrintAt(row, kPanelBox.left + 3, label + " (A,B,M,##):   ");
      });
      if (source.Empty()) return std::nullopt;
      if (!readFrom || ResolveCopySource(source)) return source;
      RejectField(sourceField);
    }
  };
  const auto first = askSource(at.row + 1, exchange ? "Src1" : "From", true);
  if (!first) {
    CloseOperationMenu();
    return;
  }
  const auto second = askSource(at.row + 2, exchange ? "Src2" : "  To", exchange);
  if (!second) {
    CloseOperationMenu();
    return;
  }

  // Both snapshots are taken before anything is written, so an exchange
  // swaps. A source that is not read (the destination of a copy) may be
  // damaged: it is simply overwritten.
  const std::optional<CopySnapshot> one = ResolveCopySource(*first);
  const std::optional<CopySnapshot> two = ResolveCopySource(*second);
  auto copy = [&](const std::optional<CopySnapshot>& from, const FieldEntry& to) {
    if (!from) return;
    if (to.letter)
      CopyToVfo(*from, to.letter == 'B' ? kenwood::Vfo::kB : kenwood::Vfo::kA);
    else
      CopyToMemory(*from, *to.number);
  };
  copy(one, *second);
  if (exchange) copy(two, *first);
  CloseOperationMenu();
}

}  // namespace vantrel
