// What the TS-440S sends, as vantrel takes it apart. Every message ends
// with ";": an IF report (38 characters beginning "IF"), the answers to
// "fa;"/"fb;" (14) and to the memory reads (24). A message is usable only
// with digits where its numbers are.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel {

// Digits in every numeric field of a message of 38, 14 or 24 characters
// (a report also needs its "IF" and an offset sign of "+" or "-"); true for
// other lengths, which have no known fields.
bool HasWellFormedFields(std::string_view message);

}  // namespace vantrel
