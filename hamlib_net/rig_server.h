// The Hamlib NET rigctl server a program hosts beside its screen: it reads
// the program's radio model (a snapshot the program publishes), answers
// queries from it at once, and hands set commands to the program, which
// carries them out between its own exchanges with the transceiver.
//
// How a program hosts it:
//   - open the listening socket before the terminal is taken
//     (common::OpenListener) and construct the server with it; the server
//     then serves its clients inside every wait of the program's clock;
//   - Publish() the radio model whenever it changes (after each report or
//     poll; statusKnown false until the first one, and while the link is down);
//   - at each point where the link is idle (between exchanges, in key waits,
//     with a pull-down or prompt open too), CarryOutRequests(): each request
//     is carried out through the program's own command paths and answered
//     with a RigError (kOk, or why the transceiver cannot do it now);
//   - before it exits: if KeyedByClient(), unkey the transmitter ("RX;").
// A wait of the program ends early only when a new set request has come in;
// serving queries never ends one, and with no client connected the server
// costs one idle descriptor in the wait.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/tcp_listener.h"
#include "common/trace.h"
#include "common/wake.h"
#include "hamlib_net/client_session.h"
#include "hamlib_net/radio_snapshot.h"
#include "hamlib_net/rig_caps.h"
#include "hamlib_net/set_request.h"

namespace hamlib_net {

struct RigServerOptions {
  std::string serverName;        // e.g. "vantrel 1.0.0", in "_" and "\dump_state"
  int setTimeoutMs = 3000;       // a set not carried out by then is answered "RPRT -5"
  // Further connections are closed at once; the last one of them is kept for
  // a client from loopback, so that the operator's own programs get in while
  // the network holds the others.
  std::size_t maxClients = 32;
  // Who may connect besides loopback; others are closed at once.
  std::vector<common::IpNetwork> allow;
  // A connection that has not sent a whole line by then is closed.
  std::int64_t firstLineTimeoutMs = 10'000;
  SessionLimits limits;
  // A client's keying ends after this long without a new "T 1": the server
  // unkeys the transmitter itself (0: never).
  std::int64_t txTimeoutMs = 180'000;
  // The protocol trace (--trace): each client's connection, what it sent,
  // the answers and its end. None when null.
  common::Trace* trace = nullptr;
};

// What the server refused or ended by itself, for the program's notices.
struct RigServerCounts {
  std::uint64_t httpRefused = 0;  // connections that spoke HTTP
  std::uint64_t txTimeouts = 0;   // keyings ended by the transmit time-out
  std::uint64_t notAllowed = 0;   // connections from outside loopback and --allow
  std::uint64_t overLimit = 0;    // connections past the limit on clients
  std::uint64_t silent = 0;       // connections closed for sending no line in time
};

class RigServer : public common::WakeSource {
 public:
  // Registers itself with `clock` as a wake source, until destroyed.
  RigServer(common::Clock& clock, common::TcpListener listener, const RigCaps& caps,
            RigServerOptions options = {});
  ~RigServer() override;
  RigServer(const RigServer&) = delete;
  RigServer& operator=(const RigServer&) = delete;

  const common::ListenAddress& address() const { return listener_.address(); }
  std::size_t ClientCount() const { return clients_.size(); }

  // The radio model as the program knows it now.
  void Publish(const RadioSnapshot& radio);
  const RadioSnapshot& radio() const { return radio_; }

  struct Request {
    std::uint64_t id;
    SetRequest request;
  };
  // The oldest set request not yet taken; the host answers it with Finish().
  std::optional<Request> TakeRequest();
  // The one TakeRequest would take next, left waiting (so that it is still
  // answered "RPRT -5" and dropped when its time runs out); none when no
  // request waits.
  const SetRequest* PeekRequest() const;
  void Finish(std::uint64_t id, RigError result);
  // Takes and finishes every waiting request, in the order they came, with
  // what `carryOut` reports (including requests that its work lets in).
  void CarryOutRequests(const std::function<RigError(const SetRequest&)>& carryOut);
  bool HasRequest() const;

  // A client keyed the transmitter and it has not been unkeyed since (or the
  // unkey asked for at that client's disconnect is still to be carried out).
  bool KeyedByClient() const;
  // The address ("HOST:PORT") of the client whose keying stands, "" when
  // none does.
  std::string KeyerAddress() const;

  // Short notices (at most kNoticeWidth characters) for the operator about
  // what the server did by itself: an HTTP connection refused, the first
  // time; a transmit time-out. Oldest first; taking them clears them.
  static constexpr std::size_t kNoticeWidth = 19;
  std::vector<std::string> TakeNotices();
  const RigServerCounts& counts() const { return counts_; }

  // WakeSource: the listening socket (unless accepting rests), and each
  // client for its input and pending answers. Clients are served inside the
  // wait; it ends only for a new set request.
  void WatchFds(std::vector<common::WatchedFd>& fds) override;
  bool FdsReady(std::span<const common::WatchedFd> fds) override;
  std::int64_t NextWakeMs() const override;
  void WokeAt(std::int64_t nowMs) override;

 private:
  struct Client {
    std::uint64_t id;
    common::TcpStream stream;
    ClientSession session;
    std::uint64_t waitingFor = 0;  // the request whose answer it waits for
    std::string peer;              // its address, for the trace
    // Its keying was ended by the time-out: "t" answers 0 until the model
    // shows the transmitter off or it keys again.
    bool txTimedOut = false;
    std::int64_t connectedAtMs = 0;
  };
  struct Queued {
    std::uint64_t id;
    std::uint64_t clientId;  // 0: the server's own unkey after a disconnect
    SetRequest request;
    std::int64_t deadlineMs;
    bool taken = false;
    bool answered = false;  // the client had its answer (a time-out) already
  };

  void AcceptClients();
  // Reads, runs and writes one client; false when its connection is to end.
  bool ServeClient(Client& client, const common::WatchedFd& fd);
  // Runs what the client sent; returns whether a request was queued.
  bool RunClient(Client& client);
  bool Flush(Client& client);
  // Gives the client the answer it waited for and runs what it sent after.
  void Answer(Client& client, RigError result);
  // `why` goes into the trace.
  void Disconnect(std::uint64_t clientId, const char* why = "connection closed");
  // Why a client that is to be cut off is: for the trace.
  static const char* EndOf(const Client& client);
  void TraceClient(const Client& client, std::string_view what, std::string_view bytes = {});
  void QueueUnkey();
  Client* FindClient(std::uint64_t clientId);
  AnswerContext Context() const;
  void Notice(std::string text);
  void EndTimedOutKeying();
  void CloseSilentClients(std::int64_t nowMs);
  bool TxTimerRuns() const { return keyer_ != 0 && txTimerArmed_ && options_.txTimeoutMs > 0; }

  common::Clock& clock_;
  common::TcpListener listener_;
  const RigCaps& caps_;
  RigServerOptions options_;
  std::string info_;
  std::string dumpState_;
  RadioSnapshot radio_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<std::uint64_t> polled_;  // the client of each descriptor after the listener's
  bool listenerPolled_ = false;
  std::int64_t acceptPausedUntilMs_ = 0;
  std::deque<Queued> queue_;
  std::uint64_t nextId_ = 1;
  std::uint64_t keyer_ = 0;  // the client that keyed the transmitter
  bool unkeyOwed_ = false;   // its connection ended; no unkey has succeeded since
  std::int64_t keyedAtMs_ = 0;  // the keyer's last successful "T 1"
  bool txTimerArmed_ = false;   // runs from it while the model shows transmit
  RadioSnapshot timedOutRadio_;  // radio_ with the transmitter off
  std::vector<std::string> notices_;
  RigServerCounts counts_;
};

}  // namespace hamlib_net
