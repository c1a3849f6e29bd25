#include "hamlib_net/rig_server.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace hamlib_net {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr int kAcceptsPerWake = 16;
// No descriptor left for a new connection: the listener rests this long.
constexpr std::int64_t kAcceptPauseMs = 1000;
// How long after a "T 1" the model may still show the transmitter off.
constexpr std::int64_t kTxShownGraceMs = 2000;
// Notices not taken by the program are kept up to this many.
constexpr std::size_t kMaxNotices = 8;

}  // namespace

RigServer::RigServer(common::Clock& clock, common::TcpListener listener, const RigCaps& caps,
                     RigServerOptions options)
    : clock_(clock), listener_(std::move(listener)), caps_(caps), options_(std::move(options)) {
  info_ = std::string(caps_.manufacturer) + " " + std::string(caps_.model);
  if (!options_.serverName.empty()) info_ += " via " + options_.serverName;
  dumpState_ = DumpState(caps_, {options_.setTimeoutMs, options_.serverName});
  clock_.AddWakeSource(this);
}

RigServer::~RigServer() { clock_.RemoveWakeSource(this); }

AnswerContext RigServer::Context() const { return {radio_, caps_, info_, dumpState_}; }

void RigServer::Publish(const RadioSnapshot& radio) {
  // Shown on the air and then off again (unkeyed at the keyboard, say): the
  // client's keying is over, and its end must not unkey a transmission the
  // operator keys later.
  if (keyer_ != 0 && radio_.statusKnown && radio_.transmitting && radio.statusKnown &&
      !radio.transmitting) {
    keyer_ = 0;
    txTimerArmed_ = false;
  }
  radio_ = radio;
  // Unkeyed meanwhile (at the keyboard, say): a later transmission is not the
  // client's to time out. The grace covers a model not yet showing the "T 1".
  if (txTimerArmed_ && radio.statusKnown && !radio.transmitting &&
      clock_.NowMs() >= keyedAtMs_ + kTxShownGraceMs) {
    txTimerArmed_ = false;
  }
}

void RigServer::Notice(std::string text) {
  if (notices_.size() >= kMaxNotices) notices_.erase(notices_.begin());
  notices_.push_back(std::move(text));
}

std::vector<std::string> RigServer::TakeNotices() { return std::exchange(notices_, {}); }

RigServer::Client* RigServer::FindClient(std::uint64_t clientId) {
  for (auto& c : clients_) {
    if (c->id == clientId) return c.get();
  }
  return nullptr;
}

// Requests ------------------------------------------------------------------

std::optional<RigServer::Request> RigServer::TakeRequest() {
  for (Queued& q : queue_) {
    if (!q.taken) {
      q.taken = true;
      return Request{q.id, q.request};
    }
  }
  return std::nullopt;
}

const SetRequest* RigServer::PeekRequest() const {
  for (const Queued& q : queue_) {
    if (!q.taken) return &q.request;
  }
  return nullptr;
}

bool RigServer::HasRequest() const {
  return std::any_of(queue_.begin(), queue_.end(), [](const Queued& q) { return !q.taken; });
}

void RigServer::Finish(std::uint64_t id, RigError result) {
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.id == id; });
  if (it == queue_.end()) return;
  Queued done = std::move(*it);
  queue_.erase(it);
  Client* client = FindClient(done.clientId);  // none for the server's own unkey (0)
  if (const auto* ptt = std::get_if<SetPtt>(&done.request); ptt && result == RigError::kOk) {
    if (!ptt->on) {
      keyer_ = 0;
      unkeyOwed_ = false;
    } else if (client != nullptr) {
      keyer_ = client->id;
      keyedAtMs_ = clock_.NowMs();
      txTimerArmed_ = true;
      client->txTimedOut = false;
    } else {
      QueueUnkey();  // keyed for a client that has gone meanwhile
    }
  }
  if (client == nullptr || done.answered || client->waitingFor != id) return;
  Answer(*client, result);
}

void RigServer::Answer(Client& client, RigError result) {
  client.waitingFor = 0;
  client.session.Finish(result);
  RunClient(client);
  if (!Flush(client)) Disconnect(client.id, EndOf(client));
}

void RigServer::CarryOutRequests(const std::function<RigError(const SetRequest&)>& carryOut) {
  while (std::optional<Request> r = TakeRequest()) Finish(r->id, carryOut(r->request));
}

bool RigServer::KeyedByClient() const { return keyer_ != 0 || unkeyOwed_; }

std::string RigServer::KeyerAddress() const {
  const auto it = std::find_if(clients_.begin(), clients_.end(), [&](const auto& c) { return c->id == keyer_; });
  if (keyer_ == 0 || it == clients_.end()) return "";
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername((*it)->stream.fd(), reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "";
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "";
  }
  return peer.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

void RigServer::QueueUnkey() {
  unkeyOwed_ = true;
  queue_.push_back({nextId_++, 0, SetPtt{false}, clock_.NowMs() + options_.setTimeoutMs});
}

// Clients -------------------------------------------------------------------

bool RigServer::RunClient(Client& client) {
  if (client.waitingFor != 0) return false;
  if (client.txTimedOut && !radio_.transmitting) client.txTimedOut = false;
  if (client.txTimedOut) {
    timedOutRadio_ = radio_;
    timedOutRadio_.transmitting = false;
  }
  const RadioSnapshot& radio = client.txTimedOut ? timedOutRadio_ : radio_;
  std::optional<SetRequest> request = client.session.Run({radio, caps_, info_, dumpState_});
  if (!request) return false;
  client.waitingFor = nextId_++;
  queue_.push_back({client.waitingFor, client.id, std::move(*request),
                    clock_.NowMs() + options_.setTimeoutMs});
  return true;
}

void RigServer::TraceClient(const Client& client, std::string_view what, std::string_view bytes) {
  if (options_.trace == nullptr) return;
  const std::string who = "client " + client.peer;
  if (bytes.empty()) {
    options_.trace->Note(who, what);
  } else {
    options_.trace->Bytes(who, what, bytes);
  }
}

const char* RigServer::EndOf(const Client& client) {
  if (client.session.Overflowed()) return "disconnect: it does not read its answers";
  if (client.session.Quit()) return "disconnect: it quit";
  if (client.session.Done()) return "disconnect: it closed the connection";
  return "disconnect: the connection broke";
}

bool RigServer::Flush(Client& client) {
  while (!client.session.Output().empty()) {
    const std::optional<std::size_t> sent = client.stream.Write(client.session.Output());
    if (!sent) return false;
    if (*sent == 0) break;
    TraceClient(client, "answer", client.session.Output().substr(0, *sent));
    client.session.Sent(*sent);
  }
  if (client.session.Overflowed()) return false;
  if (client.session.SpokeHttp()) {
    // Said once; later ones are only counted.
    if (counts_.httpRefused++ == 0) {
      Notice("Net: HTTP refused");
    }
    return false;
  }
  if (client.session.Quit()) return false;
  return !(client.session.Done() && client.session.Output().empty());
}

void RigServer::Disconnect(std::uint64_t clientId, const char* why) {
  auto it = std::find_if(clients_.begin(), clients_.end(),
                         [&](const auto& c) { return c->id == clientId; });
  if (it == clients_.end()) return;
  TraceClient(**it, why);
  clients_.erase(it);
  // What it asked for and the host has not taken yet is not carried out.
  std::erase_if(queue_, [&](const Queued& q) { return q.clientId == clientId && !q.taken; });
  if (keyer_ == clientId) {
    keyer_ = 0;
    QueueUnkey();
  }
}

void RigServer::AcceptClients() {
  for (int i = 0; i < kAcceptsPerWake; ++i) {
    common::TcpListener::Accepted accepted = listener_.Accept();
    if (accepted.outOfResources) {
      acceptPausedUntilMs_ = clock_.NowMs() + kAcceptPauseMs;
      return;
    }
    if (!accepted.stream.IsOpen()) return;
    const std::string peer = options_.trace != nullptr ? accepted.stream.PeerName() : "";
    // A refused connection is closed at once (the stream's destructor).
    if (!common::PeerAllowed(accepted.peer, options_.allow)) {
      if (counts_.notAllowed++ == 0) Notice("Net: host not allowed");
      if (options_.trace != nullptr) options_.trace->Note("client " + peer, "refused: host not allowed");
      continue;
    }
    const bool loopback = accepted.peer.IsLoopback();
    if (clients_.size() >= options_.maxClients ||
        (!loopback && clients_.size() + 1 >= options_.maxClients)) {
      ++counts_.overLimit;
      if (options_.trace != nullptr) options_.trace->Note("client " + peer, "refused: too many clients");
      continue;
    }
    auto client = std::make_unique<Client>(Client{nextId_++, std::move(accepted.stream),
                                                  ClientSession(options_.limits), 0, peer});
    client->connectedAtMs = clock_.NowMs();
    TraceClient(*client, "connect");
    clients_.push_back(std::move(client));
  }
}

bool RigServer::ServeClient(Client& client, const common::WatchedFd& fd) {
  if (fd.readable && client.session.WantsInput()) {
    char buffer[kReadChunk];
    const common::TcpStream::ReadResult r = client.stream.Read(buffer, sizeof buffer);
    switch (r.status) {
      case common::TcpStream::ReadStatus::kData:
        TraceClient(client, "command", std::string_view(buffer, r.bytes));
        client.session.Receive(std::string_view(buffer, r.bytes));
        break;
      case common::TcpStream::ReadStatus::kEnded:
        client.session.ReceiveEnd();
        break;
      case common::TcpStream::ReadStatus::kFailed:
        return false;
      case common::TcpStream::ReadStatus::kWouldBlock:
        break;
    }
  } else if (fd.hungUp && !fd.readable) {
    return false;
  }
  return true;
}

// WakeSource ----------------------------------------------------------------

void RigServer::WatchFds(std::vector<common::WatchedFd>& fds) {
  // The program is about to sleep: what was traced is written now.
  if (options_.trace != nullptr) options_.trace->Flush();
  listenerPolled_ = acceptPausedUntilMs_ == 0 || clock_.NowMs() >= acceptPausedUntilMs_;
  if (listenerPolled_) fds.push_back({.fd = listener_.fd(), .read = true});
  polled_.clear();
  for (const auto& c : clients_) {
    // Watched even when it wants neither, so that a hang-up is seen.
    fds.push_back({.fd = c->stream.fd(),
                   .read = c->session.WantsInput(),
                   .write = !c->session.Output().empty()});
    polled_.push_back(c->id);
  }
}

bool RigServer::FdsReady(std::span<const common::WatchedFd> fds) {
  std::size_t first = 0;
  if (listenerPolled_) {
    if (fds[0].Ready()) AcceptClients();
    first = 1;
  }
  bool newRequest = false;
  for (std::size_t i = first; i < fds.size(); ++i) {
    if (!fds[i].Ready()) continue;
    const std::uint64_t id = polled_[i - first];
    Client* client = FindClient(id);
    if (client == nullptr) continue;
    bool keep = ServeClient(*client, fds[i]);
    if (keep) {
      newRequest = RunClient(*client) || newRequest;
      keep = Flush(*client);
    }
    if (!keep) Disconnect(id, EndOf(*client));
  }
  // A new set request ends the program's wait, so that it is carried out at
  // the program's next idle point; queries were answered already.
  return newRequest;
}

std::int64_t RigServer::NextWakeMs() const {
  std::int64_t next = common::kNever;
  for (const Queued& q : queue_) {
    if (!q.answered) next = std::min(next, q.deadlineMs);
  }
  if (acceptPausedUntilMs_ != 0) next = std::min(next, acceptPausedUntilMs_);
  for (const auto& c : clients_) {
    if (!c->session.ReceivedLine()) next = std::min(next, c->connectedAtMs + options_.firstLineTimeoutMs);
  }
  if (TxTimerRuns()) next = std::min(next, keyedAtMs_ + options_.txTimeoutMs);
  return next;
}

void RigServer::EndTimedOutKeying() {
  if (Client* client = FindClient(keyer_)) client->txTimedOut = true;
  keyer_ = 0;
  txTimerArmed_ = false;
  ++counts_.txTimeouts;
  QueueUnkey();
  Notice("Net TX time-out: RX");
}

void RigServer::CloseSilentClients(std::int64_t nowMs) {
  std::vector<std::uint64_t> silent;
  for (const auto& c : clients_) {
    if (!c->session.ReceivedLine() && nowMs >= c->connectedAtMs + options_.firstLineTimeoutMs) {
      silent.push_back(c->id);
    }
  }
  counts_.silent += silent.size();
  for (const std::uint64_t id : silent) Disconnect(id);
}

void RigServer::WokeAt(std::int64_t nowMs) {
  CloseSilentClients(nowMs);
  if (acceptPausedUntilMs_ != 0 && nowMs >= acceptPausedUntilMs_) acceptPausedUntilMs_ = 0;
  if (TxTimerRuns() && nowMs >= keyedAtMs_ + options_.txTimeoutMs) {
    EndTimedOutKeying();
  }
  std::vector<std::uint64_t> expired;
  for (Queued& q : queue_) {
    if (!q.answered && q.deadlineMs <= nowMs) expired.push_back(q.id);
  }
  for (std::uint64_t id : expired) {
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.id == id; });
    Client* client = FindClient(it->clientId);
    if (it->taken) {
      it->answered = true;  // the host is at it; its result still counts for the PTT
    } else if (it->clientId != 0) {
      queue_.erase(it);  // never carried out
    } else {
      it->answered = true;  // the server's own unkey stays until carried out
    }
    if (client != nullptr && client->waitingFor == id) Answer(*client, RigError::kTimeout);
  }
}

}  // namespace hamlib_net
