#include "common/rfc2217.h"

namespace common::rfc2217 {

namespace {

// Longer subnegotiations than this are not ours (a signature is short).
constexpr std::size_t kMaxSubnegotiation = 255;
// SET-CONTROL answers kept.
constexpr std::size_t kMaxControlAnswers = 16;

char Byte(std::uint8_t b) { return static_cast<char>(b); }

}  // namespace

std::string EncodeData(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    out += c;
    if (static_cast<std::uint8_t>(c) == kIac) out += c;
  }
  return out;
}

std::string Subnegotiation(std::uint8_t command, std::string_view value) {
  std::string out{Byte(kIac), Byte(kSb), Byte(kComPortOption), Byte(command)};
  out += EncodeData(value);
  out += Byte(kIac);
  out += Byte(kSe);
  return out;
}

std::string ConfigureCommands(const LineSettings& s) {
  const std::string baud{Byte(s.baud >> 24), Byte(s.baud >> 16), Byte(s.baud >> 8), Byte(s.baud)};
  std::string out = Subnegotiation(kSetBaudRate, baud);
  out += Subnegotiation(kSetDataSize, std::string(1, Byte(s.dataBits)));
  out += Subnegotiation(kSetParity, std::string(1, Byte(s.parity)));
  out += Subnegotiation(kSetStopSize, std::string(1, Byte(s.stopBits)));
  const std::uint8_t outbound = s.ctsFlowControl ? kControlCtsFlowOutbound : kControlNoFlowOutbound;
  for (std::uint8_t control : {outbound, kControlNoFlowInbound, kControlDtrOn, kControlRtsOn}) {
    out += Subnegotiation(kSetControl, std::string(1, Byte(control)));
  }
  out += Subnegotiation(kSetLineStateMask, std::string(1, Byte(kLineErrors)));
  out += Subnegotiation(kSetModemStateMask, std::string(1, Byte(kModemMask)));
  return out;
}

bool Session::WeWill(std::uint8_t option) {
  return option == kComPortOption || option == kBinary || option == kSuppressGoAhead;
}

bool Session::WeLetServer(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead;
}

void Session::Send(std::uint8_t verb, std::uint8_t option) {
  output_ += Byte(kIac);
  output_ += Byte(verb);
  output_ += Byte(option);
}

std::string Session::Start() {
  us_[kComPortOption].asked = true;
  Send(kWill, kComPortOption);
  us_[kBinary].asked = true;
  Send(kWill, kBinary);
  them_[kBinary].asked = true;
  Send(kDo, kBinary);
  return TakeOutput();
}

std::string Session::TakeOutput() {
  std::string out;
  out.swap(output_);
  return out;
}

bool Session::TakeLineError() {
  const bool error = lineError_;
  lineError_ = false;
  return error;
}

bool Session::LineSettingsAnswered() const {
  return answers_.baud && answers_.dataSize && answers_.parity && answers_.stopSize;
}

void Session::Receive(std::string_view bytes, std::string& data) {
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          data += c;
        }
        break;
      case State::kSubIac:
        if (b == kSe) {
          SubnegotiationDone();
          state_ = State::kData;
          break;
        }
        if (b == kIac) {
          if (sub_.size() < kMaxSubnegotiation) sub_ += c; else subOverflow_ = true;
          state_ = State::kSub;
          break;
        }
        // A subnegotiation cut short by another command: dropped, and the
        // command is taken as it stands.
        [[fallthrough]];
      case State::kIac:
        state_ = State::kData;
        if (b == kIac) {
          data += c;
        } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
          verb_ = b;
          state_ = State::kVerb;
        } else if (b == kSb) {
          sub_.clear();
          subOverflow_ = false;
          state_ = State::kSub;
        }
        // NOP, data mark, go ahead, break, ... carry nothing for us.
        break;
      case State::kVerb:
        Command(verb_, b);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else if (sub_.size() < kMaxSubnegotiation) {
          sub_ += c;
        } else {
          subOverflow_ = true;
        }
        break;
    }
  }
}

void Session::Command(std::uint8_t verb, std::uint8_t option) {
  // Each side answers only a request that changes an option's state, so
  // that two parties never acknowledge each other's acknowledgements.
  if (verb == kWill || verb == kWont) {
    Option& o = them_[option];
    if (verb == kWill && WeLetServer(option)) {
      if (!o.enabled && !o.asked) Send(kDo, option);
      o.enabled = true;
    } else if (verb == kWill) {
      Send(kDont, option);
    } else if (o.enabled) {
      o.enabled = false;
      Send(kDont, option);
    }
    o.asked = false;
    return;
  }
  Option& o = us_[option];
  if (verb == kDo && WeWill(option)) {
    if (!o.enabled && !o.asked) Send(kWill, option);
    o.enabled = true;
    o.asked = false;
    if (option == kComPortOption && comPort_ != ComPort::kAccepted) {
      comPort_ = ComPort::kAccepted;
      output_ += ConfigureCommands(settings_);
    }
    return;
  }
  if (verb == kDo) {
    Send(kWont, option);
    return;
  }
  if (o.enabled) Send(kWont, option);
  o.enabled = false;
  o.asked = false;
  if (option == kComPortOption) comPort_ = ComPort::kRefused;
}

void Session::SubnegotiationDone() {
  if (subOverflow_ || sub_.size() < 2 || static_cast<std::uint8_t>(sub_[0]) != kComPortOption) {
    return;
  }
  const auto command = static_cast<std::uint8_t>(sub_[1]);
  const std::string value = sub_.substr(2);
  if (command < kServerOffset) return;  // a client's command: not for us
  auto first = [&]() -> std::optional<std::uint8_t> {
    if (value.empty()) return std::nullopt;
    return static_cast<std::uint8_t>(value[0]);
  };
  switch (command - kServerOffset) {
    case kSignature:
      answers_.signature = value;
      break;
    case kSetBaudRate:
      if (value.size() == 4) {
        std::uint32_t baud = 0;
        for (char c : value) baud = (baud << 8) | static_cast<std::uint8_t>(c);
        answers_.baud = baud;
      }
      break;
    case kSetDataSize:
      if (first()) answers_.dataSize = first();
      break;
    case kSetParity:
      if (first()) answers_.parity = first();
      break;
    case kSetStopSize:
      if (first()) answers_.stopSize = first();
      break;
    case kSetControl:
      if (first()) {
        if (answers_.control.size() == kMaxControlAnswers) answers_.control.erase(answers_.control.begin());
        answers_.control.push_back(*first());
      }
      break;
    case kNotifyLineState:
      if (first() && (*first() & kLineErrors) != 0) lineError_ = true;
      break;
    case kNotifyModemState:
      if (first()) modemState_ = first();
      break;
    case kFlowControlSuspend:
      suspended_ = true;
      break;
    case kFlowControlResume:
      suspended_ = false;
      break;
    case kSetLineStateMask:
      if (first()) answers_.lineStateMask = first();
      break;
    case kSetModemStateMask:
      if (first()) answers_.modemStateMask = first();
      break;
    default:
      break;
  }
}

}  // namespace common::rfc2217
