// The commands vantrel writes whose text depends on a value, in the letter
// case the TS-440S controller has always written: lower case, but for "MC"
// and "FA"/"FB", and memory writes made from an answer.
#pragma once

#include <string>

#include "kenwood/messages.h"
#include "kenwood/mode.h"
#include "kenwood/status_report.h"

namespace vantrel {

// "mr00nn;" / "mr10nn;": one half of a memory channel.
inline std::string MemoryReadCommand(kenwood::MemoryHalf half, int channel) {
  return kenwood::LowerCase(kenwood::MemoryRead{half, {0, channel}}.Encode());
}

// "fa;" / "fb;": the frequency of a VFO.
inline std::string VfoReadCommand(kenwood::Vfo vfo) { return vfo == kenwood::Vfo::kB ? "fb;" : "fa;"; }

// "fn0;" to "fn2;": the function to use.
inline std::string LowerFunctionCommand(kenwood::Function function) {
  return kenwood::LowerCase(kenwood::FunctionCommand(function));
}
inline std::string LowerFunctionCommand(kenwood::Vfo vfo) {
  return LowerFunctionCommand(kenwood::FunctionOf(vfo));
}

// "md1;" to "md6;": the mode of the VFO in use.
inline std::string LowerModeCommand(kenwood::Mode mode) { return kenwood::LowerCase(kenwood::ModeCommand(mode)); }

}  // namespace vantrel
