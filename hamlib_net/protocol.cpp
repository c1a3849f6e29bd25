#include "hamlib_net/protocol.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace hamlib_net {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// ASCII punctuation as ispunct() in the "C" locale, whatever the program's
// locale: any of these but '\', '_', '#', '(' and ')' before a command asks
// for the extended answer with that separator.
bool IsSeparatorPrefix(char c) {
  const bool punct = (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
                     (c >= '{' && c <= '~');
  return punct && c != '\\' && c != '_' && c != '#' && c != '(' && c != ')';
}

// The commands that never carry a VFO word in Hamlib's VFO mode: they name
// no VFO (the VFO itself, the server's state and settings).
bool TakesVfo(const CommandInfo& info) {
  static constexpr std::string_view kWithout[] = {
      "set_vfo",       "get_vfo",       "get_info",   "dump_state", "chk_vfo",      "get_powerstat",
      "set_powerstat", "get_lock_mode", "set_lock_mode", "dump_caps", "dump_conf",  "set_vfo_opt",
      "halt",          "pause",         "password",   "get_rig_info", "get_vfo_list", "get_modes",
      "get_clock",     "set_clock",     "set_separator", "get_separator", "power2mW", "mW2power",
      "get_vfo_info",  "send_raw",
  };
  for (std::string_view name : kWithout) {
    if (info.longName == name) return false;
  }
  return true;
}

// The VFO words of Hamlib (rig_strvfo) a client may send.
bool IsVfoWord(std::string_view word) {
  static constexpr std::string_view kWords[] = {"VFOA", "VFOB", "VFOC", "currVFO", "VFO",  "MEM", "Main",
                                                "Sub",  "MainA", "MainB", "SubA",  "SubB", "TX",  "RX"};
  for (std::string_view w : kWords) {
    if (word == w) return true;
  }
  return false;
}

// The VFO a VFO word stands for on this transceiver now; none for one it
// does not have.
std::optional<Vfo> ResolveVfo(std::string_view word, const RadioSnapshot& r) {
  if (word.empty() || word == "currVFO" || word == "VFO" || word == "RX") return r.inUse;
  if (word == "TX") return r.TransmitVfo();
  if (word == "VFOA" || word == "Main" || word == "MainA") return Vfo::kA;
  if (word == "VFOB" || word == "Sub" || word == "SubA") return Vfo::kB;
  if (word == "MEM") return Vfo::kMemory;
  return std::nullopt;
}

const Channel& ChannelOf(const RadioSnapshot& r, Vfo vfo) {
  return vfo == Vfo::kA ? r.vfoA : vfo == Vfo::kB ? r.vfoB : r.memory;
}

// Numbers as rigctld reads them: the whole word must be the number.
std::optional<long long> ParseInteger(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  long long value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseFrequency(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const double hz = std::strtod(word.c_str(), &end);
  if (end != word.c_str() + word.size() || !std::isfinite(hz) || hz < 0 || hz > 1e12) {
    return std::nullopt;
  }
  return std::llround(hz);
}

// -1 keeps the passband, 0 asks for the normal one; any width is taken, the
// transceivers choosing their filter by the mode alone.
bool ValidPassband(const std::string& word) {
  const auto width = ParseInteger(word);
  return width && *width >= -1 && *width <= std::numeric_limits<int>::max();
}

// Extended answers open with the long name and the arguments as received.
std::string Echo(const Command& c) {
  std::string echo(c.info->longName);
  echo += ':';
  if (!c.vfo.empty()) echo += ' ' + c.vfo;
  if (c.info->arguments == kRestOfLine) echo += ' ';
  for (const std::string& a : c.args) echo += ' ' + a;
  return echo;
}

using Values = std::vector<std::pair<std::string_view, std::string>>;

std::string GetAnswer(const Command& c, const Values& values) {
  std::string out;
  if (c.separator == 0) {
    for (const auto& [label, value] : values) out += value + "\n";
    return out;
  }
  out = Echo(c) + c.separator;
  for (const auto& [label, value] : values) {
    out += std::string(label) + ": " + value + c.separator;
  }
  return out + RprtLine(RigError::kOk);
}

Reply Error(const Command& c, RigError error) { return {ResultAnswer(c, error)}; }

std::string ModeText(Mode mode) { return std::string(ModeName(mode)); }
std::string PassbandText(const RigCaps& caps, Mode mode) {
  return std::to_string(NormalPassband(caps, mode));
}

std::optional<Mode> ModeArgument(const std::string& word, const RigCaps& caps) {
  const auto mode = ParseModeName(word);
  if (!mode || !HasMode(caps, *mode)) return std::nullopt;
  return mode;
}

// A VFO word that names a VFO other than the one in use (the memories
// count as one); none when it names that one or there is none. A word this
// transceiver has no VFO for counts as the memories, which are refused.
std::optional<Vfo> OtherVfoNamed(const Command& c, const RadioSnapshot& radio) {
  if (c.vfo.empty() || !radio.statusKnown) return std::nullopt;
  const std::optional<Vfo> vfo = ResolveVfo(c.vfo, radio);
  if (!vfo) return Vfo::kMemory;
  if (*vfo == radio.inUse) return std::nullopt;
  return vfo;
}

Outcome ExecuteSet(const Command& c, const AnswerContext& ctx) {
  const RadioSnapshot& radio = ctx.radio;
  const auto& args = c.args;
  auto request = [](SetRequest r) -> Outcome { return HostRequest{std::move(r)}; };
  std::optional<SetRequest> set;
  switch (c.info->action) {
    case Action::kSetFreq:
    case Action::kSetSplitFreq: {
      const auto hz = ParseFrequency(args[0]);
      if (!hz || !CanTune(ctx.caps, *hz)) return Error(c, RigError::kInvalid);
      if (c.info->action == Action::kSetFreq) {
        set = SetFrequency{*hz};
        if (const auto other = OtherVfoNamed(c, radio)) {
          if (*other == Vfo::kMemory) return Error(c, RigError::kVfo);
          set = SetVfoFrequency{*other, *hz};
        }
      } else {
        set = SetSplitFrequency{*hz};
      }
      break;
    }
    case Action::kSetMode:
    case Action::kSetSplitMode: {
      const auto mode = ModeArgument(args[0], ctx.caps);
      if (!mode || !ValidPassband(args[1])) return Error(c, RigError::kInvalid);
      if (c.info->action == Action::kSetMode) {
        set = SetMode{*mode};
        if (const auto other = OtherVfoNamed(c, radio)) {
          if (*other == Vfo::kMemory) return Error(c, RigError::kVfo);
          set = SetVfoMode{*other, *mode};
        }
      } else {
        set = SetSplitMode{*mode};
      }
      break;
    }
    case Action::kSetVfo: {
      if (args[0] == "currVFO") return Reply{ResultAnswer(c, RigError::kOk)};
      const auto vfo = ParseVfoName(args[0]);
      if (!vfo) return Error(c, RigError::kInvalid);
      set = SelectVfo{*vfo};
      break;
    }
    case Action::kSetPtt: {
      // 0 off; 1 on, 2 on (microphone), 3 on (data): both transceivers key alike.
      const auto ptt = ParseInteger(args[0]);
      if (!ptt || *ptt < 0 || *ptt > 3) return Error(c, RigError::kInvalid);
      // Unkeying is always passed on, status or not.
      if (*ptt == 0) return request(SetPtt{false});
      set = SetPtt{true};
      break;
    }
    case Action::kSetSplitVfo: {
      const auto on = ParseInteger(args[0]);
      if (!on || (*on != 0 && *on != 1)) return Error(c, RigError::kInvalid);
      const auto tx = ParseVfoName(args[1]);
      if (!tx && (*on == 1 || args[1] != "currVFO")) return Error(c, RigError::kInvalid);
      set = SetSplit{*on == 1, tx.value_or(radio.inUse)};
      break;
    }
    case Action::kSetRit:
    case Action::kSetXit: {
      const auto hz = ParseInteger(args[0]);
      if (!hz || std::llabs(*hz) > ctx.caps.maxOffsetHz) return Error(c, RigError::kInvalid);
      if (c.info->action == Action::kSetRit) {
        set = SetRit{static_cast<int>(*hz)};
      } else {
        set = SetXit{static_cast<int>(*hz)};
      }
      break;
    }
    default:
      return Error(c, RigError::kNotAvailable);
  }
  if (!radio.statusKnown) return Error(c, RigError::kTimeout);
  return request(std::move(*set));
}

Outcome ExecuteGet(const Command& c, const AnswerContext& ctx) {
  const RadioSnapshot& r = ctx.radio;
  switch (c.info->action) {
    case Action::kDumpState:
      if (c.separator == 0) return Reply{std::string(ctx.dumpState)};
      // rigctld writes ';' here whatever the separator.
      return Reply{std::string(Echo(c)) + ";" + std::string(ctx.dumpState) +
                   RprtLine(RigError::kOk)};
    case Action::kChkVfo:
      // VFO mode: Hamlib's clients put the VFO before the arguments, so a
      // call for VFO B reaches VFO B (without a VFO word a command is for
      // the VFO in use, as before).
      if (c.separator == 0) return Reply{"1\n"};
      return Reply{c.separator == '\n' ? "ChkVFO: 1\n" : "ChkVFO: 1\n\n"};
    case Action::kGetInfo:
      return Reply{GetAnswer(c, {{"Info", std::string(ctx.info)}})};
    case Action::kGetLockMode:
      // Frequency changes are never locked. Hamlib's clients ask before a
      // mode change and skip it on an error; rigctld adds the RPRT line to
      // the normal answer too.
      if (c.separator == 0) return Reply{"0\n" + RprtLine(RigError::kOk)};
      return Reply{GetAnswer(c, {{"Locked", "0"}})};
    default:
      break;
  }
  if (!r.statusKnown) return Error(c, RigError::kTimeout);
  // The VFO the client named (the one in use without a word).
  const std::optional<Vfo> named = ResolveVfo(c.vfo, r);
  switch (c.info->action) {
    case Action::kGetFreq:
      if (!named) return Error(c, RigError::kVfo);
      return Reply{GetAnswer(c, {{"Frequency", std::to_string(ChannelOf(r, *named).hz)}})};
    case Action::kGetMode:
      if (!named) return Error(c, RigError::kVfo);
      return Reply{GetAnswer(c, {{"Mode", ModeText(ChannelOf(r, *named).mode)},
                                 {"Passband", PassbandText(ctx.caps, ChannelOf(r, *named).mode)}})};
    case Action::kGetVfo:
      return Reply{GetAnswer(c, {{"VFO", std::string(VfoName(r.inUse))}})};
    case Action::kGetPtt:
      return Reply{GetAnswer(c, {{"PTT", r.transmitting ? "1" : "0"}})};
    case Action::kGetSplitVfo:
      return Reply{GetAnswer(c, {{"Split", r.split ? "1" : "0"},
                                 {"TX VFO", std::string(VfoName(r.TransmitVfo()))}})};
    case Action::kGetSplitFreq:
      return Reply{GetAnswer(c, {{"TX Frequency", std::to_string(r.Transmit().hz)}})};
    case Action::kGetSplitMode:
      return Reply{GetAnswer(c, {{"TX Mode", ModeText(r.Transmit().mode)},
                                 {"TX Passband", PassbandText(ctx.caps, r.Transmit().mode)}})};
    case Action::kGetRit:
      return Reply{GetAnswer(c, {{"RIT", std::to_string(r.rit ? r.offsetHz : 0)}})};
    case Action::kGetXit:
      return Reply{GetAnswer(c, {{"XIT", std::to_string(r.xit ? r.offsetHz : 0)}})};
    case Action::kGetMem:
      return Reply{GetAnswer(c, {{"Memory#", std::to_string(r.memoryChannel)}})};
    case Action::kGetPowerstat:
      // rigctld ends this record with a line end whatever the separator.
      if (c.separator == 0) return Reply{"1\n"};
      return Reply{Echo(c) + c.separator + "Power Status: 1\n" + RprtLine(RigError::kOk)};
    default:
      return Error(c, RigError::kNotAvailable);
  }
}

bool IsSet(Action a) {
  switch (a) {
    case Action::kSetFreq:
    case Action::kSetMode:
    case Action::kSetVfo:
    case Action::kSetPtt:
    case Action::kSetSplitVfo:
    case Action::kSetSplitFreq:
    case Action::kSetSplitMode:
    case Action::kSetRit:
    case Action::kSetXit:
      return true;
    default:
      return false;
  }
}

}  // namespace

void LineParser::SkipBlanks() {
  while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
}

std::string LineParser::Word() {
  const std::size_t start = pos_;
  while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
  return line_.substr(start, pos_ - start);
}

std::optional<Command> LineParser::Next() {
  for (;;) {
    SkipBlanks();
    if (pos_ >= line_.size() || line_[pos_] == '#') return std::nullopt;
    Command command;
    if (line_[pos_] == '+') {
      command.separator = '\n';
      ++pos_;
    }
    if (pos_ < line_.size() && IsSeparatorPrefix(line_[pos_])) command.separator = line_[pos_++];
    // A prefix with no command after it asks for nothing.
    if (pos_ >= line_.size() || IsBlank(line_[pos_])) continue;
    if (line_[pos_] == '#') return std::nullopt;
    if (line_[pos_] == '\\') {
      ++pos_;
      command.info = FindLongCommand(Word());
    } else {
      const char name = line_[pos_++];
      if (name == 'q' || name == 'Q') {
        command.quit = true;
        pos_ = line_.size();
        return command;
      }
      command.info = FindShortCommand(name);
    }
    if (command.info == nullptr) {
      pos_ = line_.size();
      return command;
    }
    // In VFO mode a VFO word comes first; a command without one is for the
    // VFO in use.
    if (TakesVfo(*command.info)) {
      const std::size_t before = pos_;
      SkipBlanks();
      const std::string word = Word();
      if (IsVfoWord(word)) {
        command.vfo = word;
      } else {
        pos_ = before;
      }
    }
    if (command.info->arguments == kRestOfLine) {
      SkipBlanks();
      if (pos_ < line_.size()) command.args.push_back(line_.substr(pos_));
      command.argsMissing = command.args.empty();
      pos_ = line_.size();
      return command;
    }
    for (int i = 0; i < command.info->arguments; ++i) {
      SkipBlanks();
      if (pos_ >= line_.size()) {
        command.argsMissing = true;
        break;
      }
      command.args.push_back(Word());
    }
    return command;
  }
}

Outcome Execute(const Command& c, const AnswerContext& ctx) {
  if (c.quit) return Reply{RprtLine(RigError::kOk), true};
  if (c.info == nullptr) return Error(c, RigError::kNotAvailable);
  if (c.info->action == Action::kUnsupported) return Error(c, RigError::kNotAvailable);
  if (c.argsMissing) return Error(c, RigError::kInvalid);
  if (IsSet(c.info->action)) return ExecuteSet(c, ctx);
  return ExecuteGet(c, ctx);
}

std::string RprtLine(RigError result) {
  return "RPRT " + std::to_string(-static_cast<int>(result)) + "\n";
}

// An unknown command has no long name to echo.
std::string ResultAnswer(const Command& c, RigError result) {
  if (c.separator == 0 || c.info == nullptr) return RprtLine(result);
  return Echo(c) + c.separator + RprtLine(result);
}

}  // namespace hamlib_net
