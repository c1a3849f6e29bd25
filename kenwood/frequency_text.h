// Frequencies and offsets as texts: the wire forms of both transceivers and
// the display forms the two controllers show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kenwood {

// The largest frequency the 11-digit wire field holds.
inline constexpr std::int64_t kMaxWireHz = 99'999'999'999;
// The largest offset a sign and four digits hold.
inline constexpr int kMaxOffsetHz = 9999;

// The wire form: 11 digits of hertz with leading zeros, 14.195 MHz is
// "00014195000". Out-of-range values are clamped to 0..kMaxWireHz.
std::string WireFrequency(std::int64_t hz);
// Exactly 11 digits.
std::optional<std::int64_t> ParseWireFrequency(std::string_view text);

// The 7 digits from the 10 MHz to the 10 Hz digit (wire digits 4-10), in
// units of 10 Hz: 14.195 MHz is "1419500". The hertz digit and anything
// from 100 MHz up are not part of it.
std::string FrequencyField(std::int64_t hz);
// Exactly 7 digits; the result is in hertz (a multiple of 10).
std::optional<std::int64_t> ParseFrequencyField(std::string_view text);

// The 9-character display form "MM.kkk.hh" of the frequency field, a
// leading "0" shown as a blank: 14.195 MHz is "14.195.00", 7.05 MHz
// " 7.050.00", nothing " 0.000.00".
std::string DisplayFrequency(std::int64_t hz);
// The display form back to hertz; a leading "0" is taken as well as a
// blank. No value when the points are not in place or a digit is missing.
std::optional<std::int64_t> ParseDisplayFrequency(std::string_view text);

// The right-aligned read-out of the frequency field: megahertz in their
// shortest form, so " 14.195.00" and "  7.050.00" (10 characters) and,
// below 1 MHz, "   500.00" (9). The last two characters are those of the
// field's value written as a number with a leading blank, so a value below
// 10 (under 100 Hz) reads ". 5".
std::string ReadoutFrequency(std::int64_t hz);

// An RIT/XIT offset: a sign and four digits of hertz, "+0120", "-0050";
// clamped to +-kMaxOffsetHz.
std::string OffsetText(int hz);
// A sign ("+" or "-") and exactly four digits; "-0000" reads as 0.
std::optional<int> ParseOffsetText(std::string_view text);

}  // namespace kenwood
