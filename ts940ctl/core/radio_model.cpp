#include "ts940ctl/core/radio_model.h"

namespace ts940ctl {

void RadioModel::NoteVfoFrequency(kenwood::Vfo which, std::int64_t hz, std::uint64_t asOfLine) {
  VfoState& known = vfo(which);
  if (asOfLine < known.asOfLine) return;  // a reply to a poll sent before the last change
  known.hz = hz;
  known.asOfLine = asOfLine;
}

void ApplyFlags(RadioModel& model, const kenwood::Ts940PollReply& reply) {
  model.lock = reply.lock;
  model.hold = reply.hold;
  model.memoryScan = reply.memoryScan;
}

void ApplyStatus(RadioModel& model, const std::optional<kenwood::IfReport>& report) {
  const kenwood::IfReport r = report.value_or(kenwood::IfReport{});
  model.mode = r.mode;
  model.offsetHz = report ? std::optional<int>(r.offsetHz) : std::nullopt;
  model.rit = r.rit;
  model.xit = r.xit;
  if (!model.tuning) model.transmitting = r.transmitting;
  if (!model.memoryScan) model.programScan = r.scan;
  model.split = r.split;
  model.memoryBank = report ? std::optional<int>(r.memoryBank) : std::nullopt;
  model.memoryChannel = report ? std::optional<int>(r.memoryChannel) : std::nullopt;
  model.function = r.function;
  const std::optional<kenwood::Vfo> vfo = VfoOf(r.function);
  model.onMemory = !vfo;
  if (vfo) model.vfo(*vfo).mode = r.mode;
}

}  // namespace ts940ctl
