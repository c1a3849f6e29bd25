// The status reports of both transceivers: the IF answer, which the TS-440S
// also sends by itself in auto-information mode, and the TS-940S's answer to
// its poll line "LK;HD;MS;IF;".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kenwood/mode.h"

namespace kenwood {

// What the transceiver operates on.
enum class Function { kVfoA = 0, kVfoB = 1, kMemory = 2 };
char FunctionDigit(Function function);                // '0'-'2'
std::optional<Function> FunctionFromDigit(char digit);  // '0'-'2', nothing else

// What each set sends in the reserved positions of its IF answer.
inline constexpr std::array<char, 5> kIfReserved14 = {' ', ' ', ' ', ' ', ' '};
inline constexpr std::array<char, 4> kTs440Reserved34 = {' ', ' ', ' ', ' '};
inline constexpr std::array<char, 4> kTs940Reserved34 = {'0', '0', '0', '0'};

// The 38-character IF answer. Positions, 1-based:
//   1-2 "IF"          3-13 frequency, 11 digits of hertz    14-18 reserved
//   19-23 RIT/XIT offset, sign and 4 digits of hertz       24 RIT  25 XIT
//   26 memory bank    27-28 memory channel                 29 transmit
//   30 mode digit     31 function                          32 scan
//   33 split          34-37 reserved                       38 ";"
// Switches are "0" or "1". The TS-940S numbers its memories by bank (1-4)
// and channel (0-9); the TS-440S has no banks, sends bank 0 and channels
// 00-99. The reserved positions carry nothing that is read; whatever a set
// puts there is kept, so that a parsed report encodes to the same text. A
// report built here has the TS-440S's blanks at 34-37; a TS-940S report
// takes kTs940Reserved34.
struct IfReport {
  static constexpr std::size_t kLength = 38;

  std::int64_t frequencyHz = 0;
  int offsetHz = 0;
  bool rit = false;
  bool xit = false;
  int memoryBank = 0;     // 0-9
  int memoryChannel = 0;  // 0-99
  bool transmitting = false;
  Mode mode = Mode::kNone;
  Function function = Function::kVfoA;
  bool scan = false;  // a scan runs (on the TS-940S: the programme scan)
  bool split = false;
  std::array<char, 5> reserved14 = kIfReserved14;
  std::array<char, 4> reserved34 = kTs440Reserved34;

  // No value for a text of another length, without "IF" and ";", or with a
  // field that does not read (a digit field holding anything but digits, an
  // offset sign other than "+"/"-", a switch other than "0"/"1", a mode digit
  // above 6, a function digit above 2).
  static std::optional<IfReport> Parse(std::string_view text);
  // The exact text; numbers out of their field's range are clamped into it.
  std::string Encode() const;
  // The frame of a report, whatever its fields hold: kLength characters,
  // "IF" first and ";" last.
  static bool IsFramed(std::string_view text);

  // A TS-940S answer as its controller reads it off a line that may garble:
  // only the positions it shows or acts on are looked at, and each need only
  // hold a digit. They are the frequency from the 10 MHz to the 10 Hz digit
  // (6-12; the set has no others), the offset's digits (20-23; its sign
  // counts as "-" or not), RIT, XIT, bank, the channel's units digit (28;
  // channels are 0-9), transmit, mode, function, scan and split. A switch is
  // on for any digit but 0 and a mode digit that names no mode reads as
  // Mode::kNone; a function digit that names none gives no value, for the
  // frequency then belongs to nothing. text: at least the first
  // kTs940ReadLength characters; what is not looked at takes the TS-940S's
  // values.
  static constexpr std::size_t kTs940ReadLength = 33;  // up to the split digit
  static std::optional<IfReport> ReadTs940(std::string_view text);

  bool operator==(const IfReport&) const = default;
};

// For a controller that reads the reports a set sends by itself: the number
// of characters at the front of `input` that cannot be the start of an IF
// report. That is everything before the first "IF" (or a final "I") that is
// followed by a ";" exactly where a report ends, or by fewer than
// IfReport::kLength characters and no ";" yet.
std::size_t NoiseBeforeIfReport(std::string_view input);

// The TS-940S's poll line, and its 50-character reply: the answers "LK",
// "HD" and "MS" (lock, scan hold, memory scan), then the IF answer.
inline constexpr std::string_view kTs940PollCommand = "LK;HD;MS;IF;";

struct Ts940PollReply {
  static constexpr std::size_t kLength = 50;
  // Up to the IF answer's split digit, the last character that means something.
  static constexpr std::size_t kMeaningfulLength = 45;

  bool lock = false;
  bool hold = false;
  bool memoryScan = false;
  IfReport status{.reserved34 = kTs940Reserved34};

  static std::optional<Ts940PollReply> Parse(std::string_view text);
  // A reply of which at least the first kMeaningfulLength characters have
  // arrived; the rest is not looked at and taken as the TS-940S sends it.
  static std::optional<Ts940PollReply> ParseMeaningful(std::string_view text);
  std::string Encode() const;

  // The controller's reading of a reply of which at least kMeaningfulLength
  // characters have arrived: the LK, HD and MS digits (positions 3, 7, 11),
  // each on for any digit but 0, and the IF answer from position 13 as
  // IfReport::ReadTs940 reads it. No value when one of those is no digit.
  static std::optional<Ts940PollReply> Read(std::string_view text);
  // text is as long as a reply and framed like one ("LK" first, the IF
  // answer's "IF" at 13, ";" last), whatever its fields hold: the last
  // thing the set sends for a poll has arrived.
  static bool Framed(std::string_view text);

  bool operator==(const Ts940PollReply&) const = default;
};

}  // namespace kenwood
