#include "hamlib_net/client_session.h"

#include <cctype>
#include <utility>

namespace hamlib_net {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool LooksLikeHttp(std::string_view line, bool firstLine) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (StartsWithNoCase(line, "host:") || StartsWithNoCase(line, "origin:")) return true;
  if (!firstLine) return false;
  // METHOD SP TARGET SP HTTP/1.x: a method is a token of capital letters.
  const std::size_t method = line.find(' ');
  if (method == 0 || method == std::string_view::npos) return false;
  for (std::size_t i = 0; i < method; ++i) {
    if (!std::isupper(static_cast<unsigned char>(line[i]))) return false;
  }
  const std::size_t version = line.rfind(' ');
  if (version == method) return false;
  const std::string_view tail = line.substr(version + 1);
  return tail.size() == 8 && tail.starts_with("HTTP/1.") &&
         std::isdigit(static_cast<unsigned char>(tail[7]));
}

void ClientSession::Receive(std::string_view bytes) {
  for (char c : bytes) {
    if (discarding_) {
      discarding_ = c != '\n';
      receivedLine_ = receivedLine_ || !discarding_;
      continue;
    }
    if (c == '\n') {
      receivedLine_ = true;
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
  receivedLine_ = true;
}

bool ClientSession::WantsInput() const {
  return !ended_ && !quit_ && !overflowed_ && !http_ && !pending_ &&
         queuedBytes_ + partial_.size() < limits_.maxQueuedInput;
}

bool ClientSession::Done() const {
  return quit_ || http_ || (ended_ && lines_.empty() && !parser_ && !pending_);
}

void ClientSession::Append(std::string_view text) {
  output_ += text;
  if (output_.size() > limits_.maxPendingOutput) overflowed_ = true;
}

std::optional<SetRequest> ClientSession::Run(const AnswerContext& context) {
  while (!pending_ && !quit_ && !overflowed_ && !http_) {
    if (!parser_) {
      if (lines_.empty()) break;
      Line line = std::move(lines_.front());
      lines_.pop_front();
      if (line.overlong) {
        firstLine_ = false;
        Append(RprtLine(RigError::kProtocol));
        continue;
      }
      queuedBytes_ -= line.text.size() + 1;
      if (LooksLikeHttp(line.text, std::exchange(firstLine_, false))) {
        http_ = true;
        lines_.clear();
        output_.clear();
        break;
      }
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
