// The fixed-layout answers and commands both transceivers share besides the
// status reports: VFO frequencies, memory channels, switches. Encode gives
// the text in upper case, which both sets answer in; both take commands in
// either case, and a controller that writes lower case converts the whole
// command (LowerCase) or, for memory records, gives the letters it sends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kenwood/mode.h"
#include "kenwood/status_report.h"

namespace kenwood {

std::string UpperCase(std::string_view text);  // ASCII letters only
std::string LowerCase(std::string_view text);

// Switch commands and answers: two letters, "0" or "1", ";" ("SP1;", "LK0;").
std::string SwitchText(std::string_view letters, bool on);
// The argument of a switch command: "0" or "1".
std::optional<bool> ParseSwitchArgument(std::string_view argument);

// "MD", the mode digit, ";": sets the mode of what is in use.
std::string ModeCommand(Mode mode);
// "FN", the function digit, ";": puts a VFO or the memory in use.
std::string FunctionCommand(Function function);

enum class Vfo { kA = 0, kB = 1 };

inline constexpr Vfo OtherVfo(Vfo vfo) { return vfo == Vfo::kA ? Vfo::kB : Vfo::kA; }
// The VFO a function works on (none for the memory), and the function of a VFO.
std::optional<Vfo> VfoOf(Function function);
Function FunctionOf(Vfo vfo);

// "FA" or "FB", 11 digits of hertz, ";": the answer to "FA;"/"FB;" and the
// command that sets that VFO (14 characters).
struct VfoFrequency {
  static constexpr std::size_t kLength = 14;

  Vfo vfo = Vfo::kA;
  std::int64_t hz = 0;

  static std::optional<VfoFrequency> Parse(std::string_view text);
  // first: the command letter written first, as given ('F', or 'f' for a
  // controller that writes "fA..." to set VFO A).
  std::string Encode(char first = 'F') const;
  bool operator==(const VfoFrequency&) const = default;
};

// A memory channel as both sets number it on the wire: a bank digit, then
// the channel in two digits. The TS-440S has bank 0 and channels 00-99
// ("005"); the TS-940S banks 1-4 and channels 00-09 ("109").
struct MemoryChannel {
  int bank = 0;     // 0-9
  int number = 0;  // 0-99

  static std::optional<MemoryChannel> Parse(std::string_view digits);  // exactly three digits
  std::string Encode() const;
  bool operator==(const MemoryChannel&) const = default;
};

// The halves of a TS-440S memory channel: channels 90-99 keep a separate
// transmit frequency and mode. The TS-940S has the receive half only.
enum class MemoryHalf { kReceive = 0, kTransmit = 1 };

// "MR", half digit, channel, ";": asks for one half of a memory channel
// (7 characters).
struct MemoryRead {
  static constexpr std::size_t kLength = 7;

  MemoryHalf half = MemoryHalf::kReceive;
  MemoryChannel channel;

  static std::optional<MemoryRead> Parse(std::string_view text);
  std::string Encode() const;
  bool operator==(const MemoryRead&) const = default;
};

// "MC", channel, ";": makes a memory channel the current one (6 characters).
struct MemorySelect {
  static constexpr std::size_t kLength = 6;

  MemoryChannel channel;

  static std::optional<MemorySelect> Parse(std::string_view text);
  std::string Encode() const;
  bool operator==(const MemorySelect&) const = default;
};

// One memory channel half, 24 characters. Positions, 1-based:
//   1-2 letters   3 half digit   4-6 channel   7-17 frequency, 11 digits of
//   hertz   18 mode digit   19-23 reserved   24 ";"
// The answer to MemoryRead has the letters "MR"; the memory write command
// is the same text with "MW". Both sets send "00000" in the reserved
// positions; whatever is there is kept, so a record read from the set can
// be written back unchanged but for what the caller changes.
struct MemoryRecord {
  static constexpr std::size_t kLength = 24;
  static constexpr std::array<char, 5> kReserved = {'0', '0', '0', '0', '0'};

  MemoryHalf half = MemoryHalf::kReceive;
  MemoryChannel channel;
  std::int64_t hz = 0;  // 0: an empty channel
  Mode mode = Mode::kNone;
  std::array<char, 5> reserved = kReserved;

  // letters: the two letters the text begins with, compared as given.
  static std::optional<MemoryRecord> Parse(std::string_view text, std::string_view letters = "MR");
  // letters: the two letters written first, as given ("MR", "MW", "mw").
  std::string Encode(std::string_view letters = "MR") const;

  // A TS-940S answer as its controller reads it off a line that may garble,
  // for the frequency and mode of a channel: 24 characters beginning with
  // "MR", whose frequency digits from 10 MHz to 10 Hz (10-16; the set has
  // no others) must be digits. The mode is taken when its digit names one
  // and is Mode::kNone otherwise; the rest is not looked at and keeps its
  // defaults.
  static std::optional<MemoryRecord> ReadTs940(std::string_view text);

  bool operator==(const MemoryRecord&) const = default;
};

}  // namespace kenwood
