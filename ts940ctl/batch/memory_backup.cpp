#include "ts940ctl/batch/memory_backup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/batch_io.h"
#include "common/files.h"
#include "common/memory_serial.h"
#include "common/net_serial.h"
#include "kenwood/chirp_csv.h"
#include "kenwood/frequency_text.h"
#include "sim/sim_link.h"

namespace ts940ctl {

namespace {

constexpr int kChannels = 40;
constexpr int kHandshakeMs = 1000;

std::string ChannelName(const kenwood::MemoryChannel& channel) {
  return std::to_string(kenwood::Ts940Location(channel)) + " (bank " + std::to_string(channel.bank) +
         " channel " + std::to_string(channel.number) + ")";
}

std::string Contents(std::int64_t hz, kenwood::Mode mode) {
  if (hz == 0) return "empty";
  return kenwood::ChirpFrequency(hz) + " MHz " + std::string(kenwood::ChirpModeName(mode));
}

}  // namespace

MemoryLink::MemoryLink(common::SerialPort& port, common::Clock& clock, MemoryBatchOptions options)
    : port_(port), clock_(clock), options_(std::move(options)) {
  clock_.AddWakeSource(&port_);
}

MemoryLink::~MemoryLink() {
  clock_.RemoveWakeSource(&port_);
  port_.Close();
}

bool MemoryLink::Open() {
  try {
    port_.Open(common::SerialSettings{options_.device, 4800, 2, !options_.noHandshake});
    if (!options_.noHandshake && !common::WaitForModemLines(port_, clock_, kHandshakeMs)) {
      error_ = options_.device + ": CTS or DSR stayed off for 1 s (--no-handshake for a cable without them)";
      return false;
    }
  } catch (const common::SerialError& e) {
    error_ = e.what();
    return false;
  }
  return true;
}

bool MemoryLink::Send(const std::string& command) {
  try {
    // What came unasked (or late) before the command is not its answer.
    while (port_.Waiting() > 0) port_.Read(port_.Waiting());
    port_.TakeLineError();
    received_.clear();
    port_.Write(command + "\r");
  } catch (const common::SerialError& e) {
    error_ = e.what();
    return false;
  }
  return true;
}

std::optional<kenwood::MemoryRecord> MemoryLink::Await(const kenwood::MemoryChannel& channel,
                                                       std::int64_t deadlineMs) {
  const std::string start = "MR0" + channel.Encode();
  for (;;) {
    try {
      if (const std::size_t n = port_.Waiting()) received_ += port_.Read(n);
      if (port_.TakeLineError()) return std::nullopt;  // garbled: ask again
    } catch (const common::SerialError& e) {
      error_ = e.what();
      throw;
    }
    const std::size_t at = received_.find(start);
    if (at != std::string::npos && received_.size() - at >= kenwood::MemoryRecord::kLength) {
      // The set keeps the digits from 10 MHz to 10 Hz; the others carry
      // nothing and are not looked at. A mode digit that does not read, or
      // a frame that does not end where it should, is a garbled answer.
      const std::string_view text = std::string_view(received_).substr(at, kenwood::MemoryRecord::kLength);
      auto record = kenwood::MemoryRecord::ReadTs940(text);
      if (!record || text.back() != ';' || !kenwood::ModeFromDigit(text[17])) return std::nullopt;
      record->channel = channel;
      return record;
    }
    if (received_.size() > 4 * kenwood::MemoryRecord::kLength) received_.erase(0, received_.size() - start.size());
    if (clock_.NowMs() >= deadlineMs) return std::nullopt;
    clock_.WaitUntil(deadlineMs);
  }
}

std::optional<kenwood::MemoryRecord> MemoryLink::Read(const kenwood::MemoryChannel& channel) {
  const std::string command = kenwood::MemoryRead{kenwood::MemoryHalf::kReceive, channel}.Encode();
  try {
    for (int attempt = 0; attempt < kTries; ++attempt) {
      if (!Send(command)) return std::nullopt;
      if (auto record = Await(channel, clock_.NowMs() + kAnswerMs)) return record;
    }
  } catch (const common::SerialError&) {
    return std::nullopt;
  }
  error_ = options_.device + ": the transceiver does not answer (channel " + ChannelName(channel) + ")";
  return std::nullopt;
}

bool MemoryLink::Write(const kenwood::MemoryRecord& record) { return Send(record.Encode("MW")); }

BatchResult SaveMemory(common::SerialPort& port, common::Clock& clock, const MemoryBatchOptions& options,
                       const std::string& file, const BatchProgressFn& progress) {
  MemoryLink link(port, clock, options);
  if (!link.Open()) return {1, link.error()};
  std::vector<kenwood::ChirpChannel> rows;
  for (int location = 0; location < kChannels; ++location) {
    const auto record = link.Read(kenwood::Ts940ChannelAt(location));
    if (!record) return {1, link.error() + "; " + common::OutputName(file) + " is left as it was"};
    if (auto row = kenwood::Ts940Row(*record)) rows.push_back(*row);
    if (progress) progress(location + 1, kChannels);
  }
  try {
    common::WriteWholeOutput(file, kenwood::ChirpCsvText(rows));
  } catch (const common::FileError& e) {
    return {1, e.what()};
  }
  return {0, ""};
}

BatchResult LoadMemory(common::SerialPort& port, common::Clock& clock, const MemoryBatchOptions& options,
                       const std::string& file, const BatchProgressFn& progress) {
  const std::string name = common::InputName(file);
  std::vector<kenwood::ChirpChannel> rows;
  try {
    bool over = false;
    const std::string text = common::ReadBoundedInput(file, kenwood::kMaxCsvBytes, over);
    if (over) return {1, name + ": the file is larger than 1 MiB"};
    kenwood::CsvError error;
    auto read = kenwood::ReadChirpCsv(text, kenwood::Ts940ChirpLimits(), error);
    if (!read) return {1, name + (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": " + error.reason};
    rows = std::move(*read);
  } catch (const common::FileError& e) {
    return {1, e.what()};
  }
  MemoryLink link(port, clock, options);
  if (!link.Open()) return {1, link.error()};
  int done = 0;
  // A failure part-way says how far the load came.
  const auto failed = [&](const std::string& why) {
    return BatchResult{1, why + "; " + std::to_string(done) + " of " + std::to_string(rows.size()) +
                              " channels were written and verified before"};
  };
  for (const kenwood::ChirpChannel& row : rows) {
    const kenwood::MemoryRecord wanted{.channel = kenwood::Ts940ChannelAt(row.location), .hz = row.hz, .mode = row.mode};
    if (!link.Write(wanted)) return failed(link.error());
    const auto back = link.Read(wanted.channel);
    if (!back) return failed(link.error());
    if (back->hz != wanted.hz || back->mode != wanted.mode) {
      return failed("channel " + ChannelName(wanted.channel) + " reads back as " + Contents(back->hz, back->mode) +
                    " after writing " + Contents(wanted.hz, wanted.mode) + " (" + name + ":" +
                    std::to_string(row.line) + ")");
    }
    if (progress) progress(++done, static_cast<int>(rows.size()));
  }
  return {0, ""};
}

namespace {

// "Reading channel 17 of 40": on a terminal one line redrawn with a bar,
// otherwise one line per channel.
// `lineOpen` tells whether the bar's line is still to be ended.
BatchProgressFn StderrProgress(const char* verb, bool& lineOpen) {
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  return [verb, terminal, &lineOpen](int done, int total) {
    if (!terminal) {
      std::fprintf(stderr, "%s channel %d of %d\n", verb, done, total);
      return;
    }
    constexpr int kWidth = 30;
    const int filled = total > 0 ? done * kWidth / total : kWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r%s channel %d of %d [%s]%s", verb, done, total, bar.c_str(), done == total ? "\n" : "");
    lineOpen = done != total;
    std::fflush(stderr);
  };
}

}  // namespace

std::optional<int> RunMemoryBatch(const common::AppOptions& opts) {
  const auto save = opts.values.find("--save-memory");
  const auto load = opts.values.find("--load-memory");
  const bool saving = save != opts.values.end() && !save->second.empty();
  const bool loading = load != opts.values.end() && !load->second.empty();
  if (!saving && !loading) return std::nullopt;
  if (saving && loading) {
    std::fputs("ts940ctl: --save-memory and --load-memory cannot be given together\n", stderr);
    return 2;
  }
  if (opts.listen) {
    std::fputs("ts940ctl: --listen cannot be given with --save-memory or --load-memory\n", stderr);
    return 2;
  }
  MemoryBatchOptions options;
  if (opts.deviceGiven) options.device = opts.device;
  options.noHandshake = opts.noHandshake;

  common::SystemClock clock;
  std::unique_ptr<common::LinkPeer> peer;
  std::unique_ptr<common::SerialPort> port;
  if (opts.sim) {
    sim::LinkOptions link;
    link.pace = true;
    peer = sim::MakeSimulatedLink(sim::Model::kTs940, link);
    auto memory = std::make_unique<common::MemorySerialPort>(clock);
    memory->SetPeer(peer.get());
    port = std::move(memory);
  } else if (opts.deviceAddress && opts.deviceAddress->IsNetwork()) {
    port = std::make_unique<common::NetSerialPort>(clock, *opts.deviceAddress);
  } else {
    port = std::make_unique<common::TermiosSerialPort>();
  }
  bool lineOpen = false;
  const BatchResult result =
      saving ? SaveMemory(*port, clock, options, save->second, StderrProgress("Reading", lineOpen))
             : LoadMemory(*port, clock, options, load->second, StderrProgress("Writing", lineOpen));
  if (lineOpen) std::fputc('\n', stderr);
  if (!result.message.empty()) std::fprintf(stderr, "ts940ctl: %s\n", result.message.c_str());
  return result.code;
}

}  // namespace ts940ctl
