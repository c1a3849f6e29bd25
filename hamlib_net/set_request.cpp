#include "hamlib_net/set_request.h"

namespace hamlib_net {

std::string Describe(const SetRequest& request) {
  struct {
    std::string operator()(const SetFrequency& r) const { return "F " + std::to_string(r.hz); }
    std::string operator()(const SetMode& r) const { return "M " + std::string(ModeName(r.mode)); }
    std::string operator()(const SelectVfo& r) const { return "V " + std::string(VfoName(r.vfo)); }
    std::string operator()(const SetPtt& r) const { return r.on ? "T 1" : "T 0"; }
    std::string operator()(const SetSplit& r) const {
      return std::string(r.on ? "S 1 " : "S 0 ") + std::string(VfoName(r.txVfo));
    }
    std::string operator()(const SetSplitFrequency& r) const {
      return "I " + std::to_string(r.hz);
    }
    std::string operator()(const SetSplitMode& r) const {
      return "X " + std::string(ModeName(r.mode));
    }
    std::string operator()(const SetRit& r) const { return "J " + std::to_string(r.hz); }
    std::string operator()(const SetXit& r) const { return "Z " + std::to_string(r.hz); }
    std::string operator()(const SetVfoFrequency& r) const {
      return "F " + std::string(VfoName(r.vfo)) + " " + std::to_string(r.hz);
    }
    std::string operator()(const SetVfoMode& r) const {
      return "M " + std::string(VfoName(r.vfo)) + " " + std::string(ModeName(r.mode));
    }
  } describe;
  return std::visit(describe, request);
}

}  // namespace hamlib_net
