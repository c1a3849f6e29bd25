// ts940ctl's batch modes, without the full screen: --save-memory FILE reads
// the 40 memory channels into a CHIRP CSV file, --load-memory FILE writes
// the channels a CSV file lists ("MW" as F9 sends it) and reads each back
// to verify it. Both take the program's device options.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/app.h"
#include "common/clock.h"
#include "common/serial.h"
#include "kenwood/messages.h"

namespace ts940ctl {

struct MemoryBatchOptions {
  std::string device = "/dev/ttyS0";
  bool noHandshake = false;
};

// How a batch run ended: the exit code and, unless all went well, one line.
struct BatchResult {
  int code = 0;
  std::string message;
};

// Called after each channel: how many are done, of how many.
using BatchProgressFn = std::function<void(int done, int total)>;

// The exchanges with the transceiver: one memory channel read or written at
// a time, each answer awaited (a garbled or missing one asked again twice).
class MemoryLink {
 public:
  // Time allowed for one answer before it is asked again.
  static constexpr int kAnswerMs = 500;
  static constexpr int kTries = 3;

  MemoryLink(common::SerialPort& port, common::Clock& clock, MemoryBatchOptions options);
  ~MemoryLink();
  MemoryLink(const MemoryLink&) = delete;
  MemoryLink& operator=(const MemoryLink&) = delete;

  // Opens the port (4800 baud, two stop bits, CTS and DSR unless
  // noHandshake); false with the reason in error().
  bool Open();
  std::optional<kenwood::MemoryRecord> Read(const kenwood::MemoryChannel& channel);
  bool Write(const kenwood::MemoryRecord& record);
  const std::string& error() const { return error_; }

 private:
  bool Send(const std::string& command);
  std::optional<kenwood::MemoryRecord> Await(const kenwood::MemoryChannel& channel, std::int64_t deadlineMs);

  common::SerialPort& port_;
  common::Clock& clock_;
  MemoryBatchOptions options_;
  std::string received_;
  std::string error_;
};

// Reads all 40 channels and writes the file (or standard output for "-")
// only when every one was read.
BatchResult SaveMemory(common::SerialPort& port, common::Clock& clock, const MemoryBatchOptions& options,
                       const std::string& file, const BatchProgressFn& progress);
// Checks the whole file first; then writes and verifies each channel it lists.
BatchResult LoadMemory(common::SerialPort& port, common::Clock& clock, const MemoryBatchOptions& options,
                       const std::string& file, const BatchProgressFn& progress);

// The batch mode the command line asks for, run on the real device (or the
// built-in simulator with --sim), with progress on stderr: a bar on a
// terminal, plain lines otherwise. Nullopt when no batch mode was asked for.
std::optional<int> RunMemoryBatch(const common::AppOptions& opts);

}  // namespace ts940ctl
