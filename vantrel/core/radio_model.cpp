#include "vantrel/core/radio_model.h"

namespace vantrel {

RadioModel::Change RadioModel::TakeReport(const kenwood::IfReport& report) {
  const Change change{.mode = !lastReport || report.mode != lastReport->mode,
                      .split = !lastReport || report.split != lastReport->split};
  lastReport = report;
  status = report;
  if (const auto inUse = VfoInUse()) {
    // A report on a VFO tells split, changed or not: memory mode may have
    // hidden a change.
    split = report.split;
    lastVfo = *inUse;
    if (change.mode) vfoState(*inUse).mode = report.mode;
  }
  return change;
}

std::optional<kenwood::Vfo> RadioModel::VfoInUse() const { return kenwood::VfoOf(function()); }

std::optional<int> RadioModel::memoryChannel() const {
  if (!lastReport) return std::nullopt;
  return lastReport->memoryChannel;
}

bool RadioModel::ChannelHasTransmitHalf() const {
  const auto channel = memoryChannel();
  return channel && *channel >= kFirstSplitChannel;
}

kenwood::IfReport& RadioModel::EditableStatus() {
  if (!status) status.emplace();
  return *status;
}

}  // namespace vantrel
