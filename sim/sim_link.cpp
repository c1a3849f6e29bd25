#include "sim/sim_link.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr double kEpsilonMs = 1e-6;
// The demo knob turns in short, unhurried runs with long pauses between
// them, so that an operator trying the programs finds them idle most of the
// time (a key pressed while vantrel reads a report is typed, not trapped).
constexpr int kDemoStepGapMs = 400;

}  // namespace

SimulatedLink::SimulatedLink(Model model, LinkOptions options)
    : model_(model), options_(options), rng_(options.seed) {}

std::unique_ptr<SimulatedLink> MakeSimulatedLink(Model model, const LinkOptions& options) {
  return std::make_unique<SimulatedLink>(model, options);
}

double SimulatedLink::CharMs() const {
  int bits = model_ == Model::kTs440 ? 10 : 11;
  return bits * 1000.0 / kBaud;
}

std::string SimulatedLink::Feed(std::string_view bytes) {
  return model_ == Model::kTs440 ? ts440_.Feed(bytes) : ts940_.Feed(bytes);
}

std::string SimulatedLink::IfRecord() const {
  return model_ == Model::kTs440 ? ts440_.IfRecord() : ts940_.IfRecord();
}

void SimulatedLink::Queue(std::string text, double readyMs) {
  if (faults_.silent) return;
  if (faults_.cutAnswersTo >= 0 && static_cast<int>(text.size()) > faults_.cutAnswersTo)
    text.resize(faults_.cutAnswersTo);
  for (char c : text) {
    if (faults_.garbleRate > 0 &&
        std::uniform_real_distribution<double>(0, 1)(rng_) < faults_.garbleRate) {
      char g = static_cast<char>(0x21 + Random(0x5E));
      c = g == c ? static_cast<char>(g == 0x7E ? 0x21 : g + 1) : g;
    }
    double due;
    if (options_.pace) {
      due = std::max(readyMs, lineFreeMs_) + CharMs();
    } else {
      due = std::max(readyMs, lineFreeMs_);
    }
    lineFreeMs_ = due;
    out_.push_back({due, c});
  }
}

bool SimulatedLink::DemoProducesBytes() const {
  return model_ == Model::kTs440 && ts440_.state().autoInfo && ts440_.state().function != 2;
}

void SimulatedLink::DemoStep(std::int64_t atMs) {
  if (demoStepsLeft_ == 0) {
    demoStepsLeft_ = 3 + static_cast<int>(Random(4));
    demoDirection_ = Random(2) ? 1 : -1;
  }
  --demoStepsLeft_;
  int steps = demoDirection_ * (1 + static_cast<int>(Random(5)));
  if (!faults_.silent) {
    if (model_ == Model::kTs440) {
      Queue(ts440_.Knob(steps), static_cast<double>(atMs));
    } else {
      ts940_.Knob(steps);
    }
  }
  nextDemoMs_ = atMs + (demoStepsLeft_ > 0 ? kDemoStepGapMs : 6000 + Random(8000));
}

void SimulatedLink::AdvanceTo(std::int64_t nowMs) {
  if (!started_) {
    started_ = true;
    nowMs_ = tickedMs_ = nowMs;
    if (options_.demoMotion) nextDemoMs_ = nowMs + 2000 + Random(3000);
  }
  if (nowMs < nowMs_) nowMs = nowMs_;
  if (faults_.unsolicitedEveryMs != unsolicitedPeriod_) {
    unsolicitedPeriod_ = faults_.unsolicitedEveryMs;
    nextUnsolicitedMs_ = unsolicitedPeriod_ > 0 ? nowMs_ + unsolicitedPeriod_ : common::kNever;
  }
  // Timed events in order; the scans of a TS-940S run up to each event first.
  for (;;) {
    std::int64_t next = std::min(nextDemoMs_, nextUnsolicitedMs_);
    if (next > nowMs) break;
    if (model_ == Model::kTs940 && !faults_.silent) ts940_.Tick(next - tickedMs_);
    tickedMs_ = std::max(tickedMs_, next);
    if (next == nextDemoMs_) {
      DemoStep(next);
    } else {
      Queue(IfRecord(), static_cast<double>(next));
      nextUnsolicitedMs_ = next + unsolicitedPeriod_;
    }
  }
  if (model_ == Model::kTs940 && !faults_.silent) ts940_.Tick(nowMs - tickedMs_);
  tickedMs_ = std::max(tickedMs_, nowMs);
  nowMs_ = nowMs;
}

void SimulatedLink::Receive(std::string_view bytes, std::int64_t nowMs) {
  AdvanceTo(nowMs);
  if (faults_.silent || faults_.gone) return;
  for (char c : bytes) {
    double arrival = static_cast<double>(nowMs_);
    if (options_.pace) {
      arrival = std::max(arrival, inboundFreeMs_) + CharMs();
      inboundFreeMs_ = arrival;
    }
    std::string answer = Feed(std::string_view(&c, 1));
    if (!answer.empty()) Queue(std::move(answer), arrival + options_.latencyMs);
  }
}

std::string SimulatedLink::Transmit(std::int64_t nowMs) {
  AdvanceTo(nowMs);
  std::string sent;
  if (faults_.silent) out_.clear();  // switched off: what was on its way is lost
  while (!out_.empty() && out_.front().dueMs <= static_cast<double>(nowMs) + kEpsilonMs) {
    sent += out_.front().c;
    out_.pop_front();
  }
  if (!sent.empty() && faults_.lineErrors) lineErrorPending_ = true;
  return sent;
}

std::int64_t SimulatedLink::NextTransmitMs() const {
  std::int64_t next = common::kNever;
  if (faults_.silent) return next;
  if (!out_.empty()) next = static_cast<std::int64_t>(std::ceil(out_.front().dueMs - kEpsilonMs));
  if (!faults_.silent) {
    if (DemoProducesBytes()) next = std::min(next, nextDemoMs_);
    next = std::min(next, nextUnsolicitedMs_);
    if (faults_.unsolicitedEveryMs > 0 && faults_.unsolicitedEveryMs != unsolicitedPeriod_)
      next = std::min<std::int64_t>(next, nowMs_ + faults_.unsolicitedEveryMs);
  }
  return next;
}

std::size_t SimulatedLink::Unreceived(std::int64_t nowMs) const {
  // The characters on their way follow each other at the line speed and
  // the last of them arrives at inboundFreeMs_.
  const double left = inboundFreeMs_ - static_cast<double>(nowMs);
  if (!options_.pace || left <= kEpsilonMs) return 0;
  return static_cast<std::size_t>(std::ceil(left / CharMs() - kEpsilonMs));
}

void SimulatedLink::Knob(int steps) {
  if (model_ == Model::kTs440) {
    SendNow(ts440_.Knob(steps));
  } else {
    ts940_.Knob(steps);
  }
}

void SimulatedLink::SetVfoFrequency(int vfo, std::int64_t hz) {
  if (model_ == Model::kTs440) {
    SendNow(ts440_.SetVfoFrequency(vfo, hz));
  } else {
    ts940_.SetVfoFrequency(vfo, hz);
  }
}

void SimulatedLink::SendNow(std::string_view bytes) {
  if (!bytes.empty()) Queue(std::string(bytes), static_cast<double>(nowMs_));
}

bool SimulatedLink::ModemLinesOn(std::int64_t) { return !faults_.modemLinesOff; }

bool SimulatedLink::TakeLineError(std::int64_t) {
  bool e = lineErrorPending_;
  lineErrorPending_ = false;
  return e;
}

bool SimulatedLink::DeviceGone(std::int64_t) { return faults_.gone; }

}  // namespace sim
