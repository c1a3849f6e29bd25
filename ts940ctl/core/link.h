// The serial link to the TS-940S: its failures and what the link keeps
// between two calls (the replies collected, the pacing of the poll).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/serial.h"
#include "kenwood/status_report.h"

namespace ts940ctl {

// The failure codes the error screens tell apart.
enum FailureCode : int {
  kDeviceTimeout = 24,  // CTS or DSR stayed off for the handshake time
  kDeviceFault = 25,    // the device reported a fault or went away
  kLineError = 57,      // received characters came with a line error
  kOtherFailure = 1,    // anything else: unrecoverable
};

// A failure of the running program and what happened; see Ts940Ctl::Fail.
struct LinkFailure {
  int code;
  std::string detail;
};

// The operator ended the program while the port was being opened.
struct OpenAbandoned {
  std::string detail;
};

// The failure a port error stands for.
LinkFailure FailureOf(const common::SerialError& e);

// Whether the received characters end with a whole poll reply.
inline bool PollReplyAtEnd(std::string_view received) {
  constexpr std::size_t kReply = kenwood::Ts940PollReply::kLength;
  return received.size() >= kReply && kenwood::Ts940PollReply::Framed(received.substr(received.size() - kReply));
}

// The poll's pacing: the reply to "LK;HD;MS;IF;" is 50 characters.
inline constexpr int kMinPollGapMs = 115;    // one reply's line time at 4800 baud
inline constexpr int kReplyTimeoutMs = 230;  // twice that: the reply is not coming

struct LinkState {
  bool portOpen = false;
  bool portWasOpen = false;  // the device has been open in this run
  bool collecting = false;   // CollectReply never re-enters
  // The last characters received, oldest first; CollectReply appends, the
  // poll and the operations that read an answer take and empty it.
  std::string replyBuffer;
  // The pause within CollectReply that ends a reply: receivePause, which is
  // the longer start-up pause until the first start-up is done and kRunPause
  // from then on.
  static constexpr int kRunPause = 15;
  int receivePause = 55;
  std::uint64_t linesSent = 0;    // command lines written so far
  std::int64_t lastPollMs = -1;   // when the last poll command went out (-1: none yet)
  std::uint64_t pollLine = 0;     // linesSent just after the last poll command
  bool replyCollected = false;    // a reply burst ended since then
  bool pollAnswered = false;      // a whole poll reply came in since the port was opened
  std::int64_t silentSinceMs = -1;  // first poll since the last whole reply (-1: none)
  // Poll passes since a command line other than the poll went out, or
  // kStatusCaughtUp once a reply asked after it was decoded in full: network
  // sets wait for that in the poll's idle gap, so that the display shows
  // what the operator's key or the last sets did before more sets come.
  static constexpr int kStatusCaughtUp = 3;
  int passesSinceCommand = kStatusCaughtUp;
  // Whether sets may go out now: the status is caught up and no command line
  // has gone out since the last poll. A key's command closes this at once,
  // before the next poll pass has counted it, so that the poll asked after
  // the key comes before any more sets; one round of sets closes it too.
  bool SetsMayGo() const { return passesSinceCommand >= kStatusCaughtUp && linesSent == pollLine; }
};

}  // namespace ts940ctl
