// Memory channels as rows of CHIRP's generic CSV file, and the channels of
// both transceivers in it.
//
// Columns: Location, Name, Frequency (MHz, six decimals), Duplex ("" or
// "split"; "+" and "-" are read too), Offset (MHz: the transmit frequency
// of a split channel, else the repeater shift), Mode, Comment; the columns
// neither set has are written with CHIRP's neutral values and not read.
// Mode names: LSB, USB, CW, FM, AM, and RTTY for FSK (FSK is read too).
//
// TS-940S: 40 channels, Location 10 x (bank - 1) + channel, no split.
// TS-440S: channels 00-99 at their own Location; 90-99 keep a transmit
// half: "split" with Offset its frequency; a transmit mode that differs
// from the receive mode stands in the Comment as "TX mode NAME", which
// CHIRP keeps. An empty channel (or half) has no row (no split).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kenwood/csv_table.h"
#include "kenwood/messages.h"
#include "kenwood/mode.h"

namespace kenwood {

inline constexpr std::string_view kChirpHeader =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,Mode,TStep,"
    "Skip,Comment,URCALL,RPT1CALL,RPT2CALL";

// One row as the sets can hold it.
struct ChirpChannel {
  int location = 0;
  std::int64_t hz = 0;
  Mode mode = Mode::kNone;
  bool split = false;
  std::int64_t txHz = 0;        // with split
  Mode txMode = Mode::kNone;    // with split: the transmit mode
  std::string comment;          // written as it is; read but not kept by the sets
  int line = 0;                 // where it was read, for messages
  bool operator==(const ChirpChannel&) const = default;
};

// "14.195000".
std::string ChirpFrequency(std::int64_t hz);
// Megahertz with at most six decimals, digits only otherwise; hertz.
std::optional<std::int64_t> ParseChirpFrequency(std::string_view text);
// "LSB" .. "RTTY"; "" for none.
std::string_view ChirpModeName(Mode mode);
// Any letter case; "FSK" and "RTTY" both name FSK.
std::optional<Mode> ChirpMode(std::string_view name);

// What a set can hold.
struct ChirpLimits {
  int firstLocation = 0;
  int lastLocation = 0;
  std::int64_t minHz = 0;
  std::int64_t maxHz = 0;
  int firstSplitLocation = -1;  // -1: no split anywhere; else from here to lastLocation
  bool CanSplit(int location) const { return firstSplitLocation >= 0 && location >= firstSplitLocation; }
};

// The whole file (header, then one row each), rows in the order given.
std::string ChirpCsvText(const std::vector<ChirpChannel>& rows);

// The rows of a CSV text, checked against the limits: the header names the
// columns (any order, unknown ones ignored; Location, Frequency and Mode
// must be there). No value, with the error (its line and why), when any row
// is not valid: nothing of a file is used unless all of it is.
std::optional<std::vector<ChirpChannel>> ReadChirpCsv(std::string_view text, const ChirpLimits& limits,
                                                      CsvError& error);

// --- TS-940S ---
ChirpLimits Ts940ChirpLimits();
int Ts940Location(const MemoryChannel& channel);
MemoryChannel Ts940ChannelAt(int location);  // location 0-39
// The row of a channel read from the set; none for an empty channel.
std::optional<ChirpChannel> Ts940Row(const MemoryRecord& record);

// --- TS-440S ---
ChirpLimits Ts440ChirpLimits();
// One channel with both halves (the transmit half only for 90-99).
struct Ts440Channel {
  int number = 0;
  std::int64_t rxHz = 0;
  Mode rxMode = Mode::kNone;
  std::int64_t txHz = 0;
  Mode txMode = Mode::kNone;
  bool operator==(const Ts440Channel&) const = default;
};
// The row of a channel; none for an empty one.
std::optional<ChirpChannel> Ts440Row(const Ts440Channel& channel);
Ts440Channel Ts440ChannelOf(const ChirpChannel& row);

}  // namespace kenwood
