#include "hamlib_net/rig_caps.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace hamlib_net {

namespace {

// Hamlib's bits for modes and VFOs (RIG_MODE_*, RIG_VFO_*).
std::uint64_t ModeBit(Mode mode) {
  switch (mode) {
    case Mode::kAm: return 0x1;
    case Mode::kCw: return 0x2;
    case Mode::kUsb: return 0x4;
    case Mode::kLsb: return 0x8;
    case Mode::kRtty: return 0x10;
    case Mode::kFm: return 0x20;
    case Mode::kNone: break;
  }
  return 0;
}

std::uint64_t ModeBits(const std::vector<Mode>& modes) {
  std::uint64_t bits = 0;
  for (Mode m : modes) bits |= ModeBit(m);
  return bits;
}

constexpr unsigned kVfoBits = 0x1 | 0x2 | 0x10000000;  // VFOA, VFOB, MEM

const std::vector<Mode> kAllModes{Mode::kLsb, Mode::kUsb, Mode::kCw,
                                  Mode::kFm,  Mode::kAm,  Mode::kRtty};
const std::vector<Mode> kFullPowerModes{Mode::kLsb, Mode::kUsb, Mode::kCw, Mode::kFm,
                                        Mode::kRtty};

// The amateur bands both transceivers transmit on, 160 m to 10 m with the
// WARC bands, at 100 W output (AM: 40 W carrier). 5 W is the bottom of the
// carrier control.
std::vector<FrequencyRange> AmateurBands() {
  static constexpr std::int64_t kBands[][2] = {
      {1'800'000, 2'000'000},   {3'500'000, 4'000'000},   {7'000'000, 7'300'000},
      {10'100'000, 10'150'000}, {14'000'000, 14'350'000}, {18'068'000, 18'168'000},
      {21'000'000, 21'450'000}, {24'890'000, 24'990'000}, {28'000'000, 29'700'000},
  };
  std::vector<FrequencyRange> ranges;
  for (const auto& band : kBands) {
    ranges.push_back({band[0], band[1], kFullPowerModes, 5'000, 100'000});
    ranges.push_back({band[0], band[1], {Mode::kAm}, 5'000, 40'000});
  }
  return ranges;
}

void AppendLine(std::string& out, const char* format, auto... values) {
  char line[160];
  std::snprintf(line, sizeof line, format, values...);
  out += line;
  out += '\n';
}

void AppendRanges(std::string& out, const std::vector<FrequencyRange>& ranges) {
  for (const FrequencyRange& r : ranges) {
    AppendLine(out, "%.6f %.6f 0x%" PRIx64 " %d %d 0x%x 0x%x", static_cast<double>(r.lowHz),
               static_cast<double>(r.highHz), ModeBits(r.modes), r.lowPowerMw, r.highPowerMw,
               kVfoBits, 0u);
  }
  out += "0 0 0 0 0 0 0\n";
}

}  // namespace

// TS-440S: general-coverage receiver 100 kHz - 30 MHz; CW, SSB, AM, FSK and
// FM; 100 memory channels; one offset of up to +-1.27 kHz for RIT and XIT;
// the SSB filter serves CW and FSK as well (the narrow CW filter is an
// option), AM 6 kHz, FM 12 kHz.
const RigCaps& Ts440sCaps() {
  static const RigCaps caps{
      2002,
      "Kenwood",
      "TS-440S",
      {{100'000, 30'000'000, kAllModes}},
      AmateurBands(),
      kAllModes,
      10,
      {{{Mode::kLsb, Mode::kUsb, Mode::kCw, Mode::kRtty}, 2'400},
       {{Mode::kAm}, 6'000},
       {{Mode::kFm}, 12'000}},
      1'270,
  };
  return caps;
}

// TS-940S: receiver 150 kHz - 30 MHz; the same modes and bands; 40 memory
// channels in 4 banks; RIT/XIT offset up to +-9.99 kHz; a 500 Hz CW filter,
// 2.4 kHz for SSB and FSK, AM 6 kHz, FM 12 kHz.
const RigCaps& Ts940sCaps() {
  static const RigCaps caps{
      2011,
      "Kenwood",
      "TS-940S",
      {{150'000, 30'000'000, kAllModes}},
      AmateurBands(),
      kAllModes,
      10,
      {{{Mode::kCw}, 500},
       {{Mode::kLsb, Mode::kUsb, Mode::kRtty}, 2'400},
       {{Mode::kAm}, 6'000},
       {{Mode::kFm}, 12'000}},
      9'990,
  };
  return caps;
}

bool HasMode(const RigCaps& caps, Mode mode) {
  return std::find(caps.modes.begin(), caps.modes.end(), mode) != caps.modes.end();
}

int NormalPassband(const RigCaps& caps, Mode mode) {
  for (const Filter& f : caps.filters) {
    if (std::find(f.modes.begin(), f.modes.end(), mode) != f.modes.end()) return f.hz;
  }
  return 0;
}

bool CanTune(const RigCaps& caps, std::int64_t hz) {
  return std::any_of(caps.receive.begin(), caps.receive.end(),
                     [&](const FrequencyRange& r) { return hz >= r.lowHz && hz <= r.highHz; });
}

std::string DumpState(const RigCaps& caps, const DumpStateOptions& options) {
  std::string out;
  out += "1\n";  // protocol version
  AppendLine(out, "%d", caps.hamlibModel);
  out += "0\n";  // ITU region, no longer read
  AppendRanges(out, caps.receive);
  AppendRanges(out, caps.transmit);
  AppendLine(out, "0x%" PRIx64 " %d", ModeBits(caps.modes), caps.tuningStepHz);
  out += "0 0\n";
  for (const Filter& f : caps.filters) AppendLine(out, "0x%" PRIx64 " %d", ModeBits(f.modes), f.hz);
  out += "0 0\n";
  AppendLine(out, "%d", caps.maxOffsetHz);  // RIT
  AppendLine(out, "%d", caps.maxOffsetHz);  // XIT
  out += "0\n";                             // IF shift
  out += "0\n";                             // announcements
  out += "\n";                              // preamplifiers: none to set
  out += "\n";                              // attenuators: none to set
  // Functions, levels and parameters (get and set): none served.
  for (int i = 0; i < 6; ++i) out += "0x0\n";
  // No VFO operations; PTT over the CAT link. Frequency and mode are
  // targetable (RIG_TARGETABLE_FREQ | RIG_TARGETABLE_MODE): in VFO mode
  // ("\chk_vfo") a client names the VFO of each command, and the server
  // reads or sets that VFO, so Hamlib never switches the transceiver over
  // and back to reach the VFO not in use.
  out += "vfo_ops=0x0\n";
  out += "ptt_type=0x1\n";
  out += "targetable_vfo=0x3\n";
  out += "has_set_vfo=1\n";
  out += "has_get_vfo=1\n";
  out += "has_set_freq=1\n";
  out += "has_get_freq=1\n";
  out += "has_set_conf=0\n";
  out += "has_get_conf=0\n";
  out += "has_power2mW=0\n";
  out += "has_mW2power=0\n";
  AppendLine(out, "timeout=%d", options.timeoutMs);
  AppendLine(out, "rig_model=%d", caps.hamlibModel);
  out += "rigctld_version=" + options.serverName + "\n";
  out += "agc_levels=\n";
  out += "done\n";
  return out;
}

}  // namespace hamlib_net
