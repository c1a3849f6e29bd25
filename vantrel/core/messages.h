// What the TS-440S sends, as vantrel takes it apart. Every message ends
// with ";": an IF report (38 characters beginning "IF"), the answers to
// "fa;"/"fb;" (14) and to the memory reads (24). A message is usable only
// with digits where its numbers are; anything before the start of a report
// that cannot begin one is line noise.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel {

constexpr std::size_t kReportLength = 38;

// 38 characters beginning "IF": a report, well-formed or not.
bool IsReport(std::string_view message);

// Digits in every numeric field of a message of 38, 14 or 24 characters
// (a report also needs its "IF" and an offset sign of "+" or "-"); true for
// other lengths, which have no known fields.
bool HasWellFormedFields(std::string_view message);

// The number of characters at the front of `input` that cannot be the start
// of a report: everything before the first "IF" (or a final "I") that is
// followed by a ";" exactly where a report ends, or by fewer than 38
// characters and no ";".
std::size_t LeadingNoise(std::string_view input);

}  // namespace vantrel
