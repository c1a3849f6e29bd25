// Small text helpers shared by the operations.
#pragma once

#include <string>

#include "vantrel/core/program.h"

namespace vantrel::ops {

// Character at a 1-based position, or a blank when the text is shorter.
inline char CharAt(const std::string& text, std::size_t position) {
  return position >= 1 && position <= text.size() ? text[position - 1] : ' ';
}

// Characters from a 1-based position, blank padded to the length asked for.
inline std::string Mid(const std::string& text, std::size_t position, std::size_t length) {
  std::string out = position >= 1 && position <= text.size() ? text.substr(position - 1, length) : "";
  out.resize(length, ' ');
  return out;
}

inline std::string Padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

inline std::string TwoDigits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

inline bool IsTwoDigitChannel(const std::string& text) {
  return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

// An 11-digit frequency and a mode name the transceiver knows (three blanks
// for none): what an entry or a VFO line must hold before its values go into
// a command.
inline bool IsSendable(const std::string& frequency, const std::string& modeName) {
  for (char c : frequency) {
    if (c < '0' || c > '9') return false;
  }
  return frequency.size() == 11 && (ModeDigitFromName(modeName) != "0" || modeName == "   ");
}

// Memory-list index of a channel's receive (or only) half: 00-89 their own
// number, 90-99 at 2n - 90; the transmit half is the next index.
inline int ChannelIndex(int channel) { return channel < 90 ? channel : 2 * channel - 90; }

// Sets up one field and reads it.
inline void AskField(Vantrel& v, int row, int column, int width, int kind) {
  State& s = v.state();
  s.fieldRow = row;
  s.fieldColumn = column;
  s.answerLength = width;
  s.fieldKind = kind;
  v.ReadField();
}

}  // namespace vantrel::ops
