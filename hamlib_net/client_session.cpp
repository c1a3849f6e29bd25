#include "hamlib_net/client_session.h"

namespace hamlib_net {

void ClientSession::Receive(std::string_view bytes) {
  for (char c : bytes) {
    if (discarding_) {
      discarding_ = c != '\n';
      continue;
    }
    if (c == '\n') {
      queuedBytes_ += partial_.size() + 1;
      lines_.push_back({std::move(partial_)});
      partial_.clear();
      continue;
    }
    partial_ += c;
    if (partial_.size() > limits_.maxLineBytes) {
      partial_.clear();
      discarding_ = true;
      lines_.push_back({"", true});
    }
  }
}

void ClientSession::ReceiveEnd() {
  if (!discarding_ && !partial_.empty()) {
    queuedBytes_ += partial_.size() + 1;
    lines_.push_back({std::move(partial_)});
  }
  partial_.clear();
  ended_ = true;
}

bool ClientSession::WantsInput() const {
  return !ended_ && !quit_ && !overflowed_ && !pending_ &&
         queuedBytes_ + partial_.size() < limits_.maxQueuedInput;
}

bool ClientSession::Done() const {
  return quit_ || (ended_ && lines_.empty() && !parser_ && !pending_);
}

void ClientSession::Append(std::string_view text) {
  output_ += text;
  if (output_.size() > limits_.maxPendingOutput) overflowed_ = true;
}

std::optional<SetRequest> ClientSession::Run(const AnswerContext& context) {
  while (!pending_ && !quit_ && !overflowed_) {
    if (!parser_) {
      if (lines_.empty()) break;
      Line line = std::move(lines_.front());
      lines_.pop_front();
      if (line.overlong) {
        Append(RprtLine(RigError::kProtocol));
        continue;
      }
      queuedBytes_ -= line.text.size() + 1;
      parser_.emplace(std::move(line.text));
    }
    std::optional<Command> command = parser_->Next();
    if (!command) {
      parser_.reset();
      continue;
    }
    Outcome outcome = Execute(*command, context);
    if (auto* reply = std::get_if<Reply>(&outcome)) {
      Append(reply->text);
      if (reply->endSession) {
        quit_ = true;
        parser_.reset();
      }
      continue;
    }
    pending_ = std::move(*command);
    return std::get<HostRequest>(std::move(outcome)).request;
  }
  return std::nullopt;
}

void ClientSession::Finish(RigError result) {
  if (!pending_) return;
  Append(ResultAnswer(*pending_, result));
  pending_.reset();
}

}  // namespace hamlib_net
