// One client's side of the protocol, without the socket: the bytes it sent
// cut into lines, the answers waiting to go out, and the set command that
// waits for the host. The limits keep a misbehaving client from costing
// unbounded memory.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "hamlib_net/protocol.h"

namespace hamlib_net {

struct SessionLimits {
  std::size_t maxLineBytes = 1024;           // a longer line gets "RPRT -8" and is dropped
  std::size_t maxPendingOutput = 64 * 1024;  // past this the client is cut off
  std::size_t maxQueuedInput = 8 * 1024;     // received but not yet run: read no more
};

class ClientSession {
 public:
  explicit ClientSession(SessionLimits limits = {}) : limits_(limits) {}

  // Bytes received from the client.
  void Receive(std::string_view bytes);
  // The client has closed its side: a last line without "\n" still counts.
  void ReceiveEnd();

  // Runs the commands received so far until one needs the host, which is
  // returned, or none is left.
  std::optional<SetRequest> Run(const AnswerContext& context);
  // The set command returned by Run was carried out, or refused: its answer
  // is queued, and Run can go on.
  void Finish(RigError result);

  bool WaitingForHost() const { return pending_.has_value(); }
  // A whole line has come (or the client has closed its side).
  bool ReceivedLine() const { return receivedLine_; }
  // Whether more input should be read now: not while a set waits for the
  // host or enough is queued already.
  bool WantsInput() const;

  // Answers not yet sent, and how many bytes of them were sent.
  std::string_view Output() const { return output_; }
  void Sent(std::size_t bytes) { output_.erase(0, bytes); }

  // The client is to be cut off: its pending output passed the limit.
  bool Overflowed() const { return overflowed_; }
  // Nothing more will come: the client quit ("q"), or closed its side and
  // everything it sent has been answered. The connection ends once the
  // output is sent (after "q": at once).
  bool Quit() const { return quit_; }
  bool Done() const;
  // The client spoke HTTP (a browser's page posting to the port): nothing it
  // sent is carried out, no answer goes back, and the connection ends.
  bool SpokeHttp() const { return http_; }

 private:
  struct Line {
    std::string text;
    bool overlong = false;
  };
  void Append(std::string_view text);

  SessionLimits limits_;
  std::string partial_;     // the line being received
  bool discarding_ = false;  // inside an overlong line, up to its "\n"
  std::deque<Line> lines_;
  std::size_t queuedBytes_ = 0;
  std::optional<LineParser> parser_;  // the line being run
  std::optional<Command> pending_;    // the command waiting for the host
  std::string output_;
  bool ended_ = false;
  bool quit_ = false;
  bool overflowed_ = false;
  bool http_ = false;
  bool firstLine_ = true;
  bool receivedLine_ = false;  // the next line run is the connection's first
};

// Whether a line is HTTP rather than rigctl: a request line ("POST /
// HTTP/1.1") as the connection's first line, or a "Host:" or "Origin:"
// header line anywhere. A browser sends both before any body, so a page
// that posts commands to the port is recognised before one of them runs.
bool LooksLikeHttp(std::string_view line, bool firstLine);

}  // namespace hamlib_net
