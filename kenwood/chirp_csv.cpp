#include "kenwood/chirp_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

#include "kenwood/digits.h"

namespace kenwood {

namespace {

constexpr std::string_view kTxModeTag = "TX mode ";

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Megahertz to hertz; `sub10` tells whether digits below 10 Hz are not zero.
struct Megahertz {
  std::int64_t hz = 0;
  bool finerThan10Hz = false;
};
std::optional<Megahertz> ReadMegahertz(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() || whole.size() > 5 || !AllDigits(whole)) return std::nullopt;
  if (!fraction.empty() && !AllDigits(fraction)) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  Megahertz m;
  m.hz = *DigitsValue(whole) * 1'000'000;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    const int digit = fraction[i] - '0';
    if (i < 6) {
      static constexpr std::array<int, 6> kPlace = {100000, 10000, 1000, 100, 10, 1};
      m.hz += digit * kPlace[i];
    }
    if (i >= 5 && digit != 0) m.finerThan10Hz = true;
  }
  return m;
}

// The transmit mode a comment names, "" when it names none.
std::optional<std::string> TxModeName(std::string_view comment) {
  const std::string upper = Upper(comment);
  const std::size_t at = upper.find(Upper(kTxModeTag));
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(comment).substr(at + kTxModeTag.size());
  const std::size_t end = rest.find_first_of(" ,;");
  return std::string(rest.substr(0, end));
}

struct Columns {
  std::map<std::string, std::size_t> index;  // header name -> field
  std::optional<std::string_view> Get(const CsvRow& row, const std::string& name) const {
    const auto it = index.find(name);
    if (it == index.end()) return std::nullopt;
    if (it->second >= row.fields.size()) return std::string_view();
    return Trimmed(row.fields[it->second]);
  }
};

// One data row; the reason it is refused otherwise.
std::optional<ChirpChannel> ReadRow(const CsvRow& row, const Columns& columns, const ChirpLimits& limits,
                                    std::string& reason) {
  ChirpChannel c;
  c.line = row.line;
  const std::string_view location = columns.Get(row, "Location").value_or("");
  if (location.empty() || location.size() > 4 || !AllDigits(location)) {
    reason = "location " + Quoted(location) + " is not a number";
    return std::nullopt;
  }
  c.location = static_cast<int>(*DigitsValue(location));
  if (c.location < limits.firstLocation || c.location > limits.lastLocation) {
    reason = "location " + std::to_string(c.location) + " is outside " + std::to_string(limits.firstLocation) +
             "-" + std::to_string(limits.lastLocation);
    return std::nullopt;
  }
  const auto range = [&] {
    return ChirpFrequency(limits.minHz) + "-" + ChirpFrequency(limits.maxHz) + " MHz";
  };
  auto frequency = [&](std::string_view text, const char* what) -> std::optional<std::int64_t> {
    const auto mhz = ReadMegahertz(text);
    if (!mhz) {
      reason = std::string(what) + " " + Quoted(text) + " is not a frequency in MHz";
      return std::nullopt;
    }
    if (mhz->hz < limits.minHz || mhz->hz > limits.maxHz) {
      reason = std::string(what) + " " + std::string(text) + " MHz is outside " + range();
      return std::nullopt;
    }
    if (mhz->finerThan10Hz || mhz->hz % 10 != 0) {
      reason = std::string(what) + " " + std::string(text) + " MHz is finer than 10 Hz";
      return std::nullopt;
    }
    return mhz->hz;
  };
  const auto hz = frequency(columns.Get(row, "Frequency").value_or(""), "frequency");
  if (!hz) return std::nullopt;
  c.hz = *hz;
  const std::string_view modeName = columns.Get(row, "Mode").value_or("");
  const auto mode = ChirpMode(modeName);
  if (!mode) {
    reason = "mode " + Quoted(modeName) + " is not one of LSB, USB, CW, FM, AM, RTTY, FSK";
    return std::nullopt;
  }
  c.mode = *mode;
  c.comment = std::string(columns.Get(row, "Comment").value_or(""));

  const std::string duplex = Upper(columns.Get(row, "Duplex").value_or(""));
  if (duplex.empty()) return c;
  if (duplex != "SPLIT" && duplex != "+" && duplex != "-") {
    reason = "duplex " + Quoted(duplex) + " is not one of \"\", \"split\", \"+\", \"-\"";
    return std::nullopt;
  }
  if (!limits.CanSplit(c.location)) {
    reason = "location " + std::to_string(c.location) + " cannot hold a split";
    return std::nullopt;
  }
  const std::string_view offsetText = columns.Get(row, "Offset").value_or("");
  if (duplex == "SPLIT") {
    const auto tx = frequency(offsetText, "transmit frequency (Offset)");
    if (!tx) return std::nullopt;
    c.txHz = *tx;
  } else {
    const auto shift = ReadMegahertz(offsetText);
    if (!shift) {
      reason = "offset " + Quoted(offsetText) + " is not a frequency in MHz";
      return std::nullopt;
    }
    const std::int64_t tx = duplex == "+" ? c.hz + shift->hz : c.hz - shift->hz;
    if (tx < limits.minHz || tx > limits.maxHz || shift->finerThan10Hz || shift->hz % 10 != 0) {
      reason = "transmit frequency " + ChirpFrequency(std::max<std::int64_t>(tx, 0)) + " MHz (" + duplex +
               std::string(offsetText) + ") is outside " + range() + " or finer than 10 Hz";
      return std::nullopt;
    }
    c.txHz = tx;
  }
  c.split = true;
  c.txMode = c.mode;
  if (const auto txName = TxModeName(c.comment)) {
    const auto txMode = ChirpMode(*txName);
    if (!txMode) {
      reason = "transmit mode " + Quoted(*txName) + " in the comment is not one of LSB, USB, CW, FM, AM, RTTY, FSK";
      return std::nullopt;
    }
    c.txMode = *txMode;
  }
  return c;
}

}  // namespace

std::string ChirpFrequency(std::int64_t hz) {
  if (hz < 0) hz = 0;
  return std::to_string(hz / 1'000'000) + "." + FixedDigits(hz % 1'000'000, 6);
}

std::optional<std::int64_t> ParseChirpFrequency(std::string_view text) {
  const auto mhz = ReadMegahertz(text);
  if (!mhz) return std::nullopt;
  return mhz->hz;
}

std::string_view ChirpModeName(Mode mode) { return mode == Mode::kFsk ? "RTTY" : ModeName(mode); }

std::optional<Mode> ChirpMode(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper == "FSK" || upper == "RTTY") return Mode::kFsk;
  for (Mode mode : kModes)
    if (upper == ModeName(mode)) return mode;
  return std::nullopt;
}

std::string ChirpCsvText(const std::vector<ChirpChannel>& rows) {
  std::string out = std::string(kChirpHeader) + "\n";
  for (const ChirpChannel& c : rows) {
    out += CsvLine({std::to_string(c.location), "", ChirpFrequency(c.hz), c.split ? "split" : "",
                    ChirpFrequency(c.split ? c.txHz : 0), "", "88.5", "88.5", "023", "NN",
                    std::string(ChirpModeName(c.mode)), "5.00", "", c.comment, "", "", ""});
  }
  return out;
}

std::optional<std::vector<ChirpChannel>> ReadChirpCsv(std::string_view text, const ChirpLimits& limits,
                                                      CsvError& error) {
  const auto rows = ParseCsv(text, error);
  if (!rows) return std::nullopt;
  if (rows->empty()) {
    error = {0, "no header line"};
    return std::nullopt;
  }
  Columns columns;
  const CsvRow& header = rows->front();
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string name(Trimmed(header.fields[i]));
    if (!name.empty() && !columns.index.contains(name)) columns.index[name] = i;
  }
  for (const char* required : {"Location", "Frequency", "Mode"}) {
    if (!columns.index.contains(required)) {
      error = {header.line, std::string("the header has no ") + required + " column"};
      return std::nullopt;
    }
  }
  std::vector<ChirpChannel> channels;
  std::map<int, int> seen;  // location -> line
  for (std::size_t r = 1; r < rows->size(); ++r) {
    const CsvRow& row = (*rows)[r];
    std::string reason;
    auto channel = ReadRow(row, columns, limits, reason);
    if (!channel) {
      error = {row.line, reason};
      return std::nullopt;
    }
    if (const auto it = seen.find(channel->location); it != seen.end()) {
      error = {row.line, "location " + std::to_string(channel->location) + " is given again (first on line " +
                             std::to_string(it->second) + ")"};
      return std::nullopt;
    }
    seen[channel->location] = row.line;
    channels.push_back(std::move(*channel));
  }
  return channels;
}

// --- TS-940S ---

ChirpLimits Ts940ChirpLimits() { return {0, 39, 150'000, 30'000'000, -1}; }

int Ts940Location(const MemoryChannel& channel) { return 10 * (channel.bank - 1) + channel.number; }

MemoryChannel Ts940ChannelAt(int location) { return {location / 10 + 1, location % 10}; }

std::optional<ChirpChannel> Ts940Row(const MemoryRecord& record) {
  if (record.hz == 0) return std::nullopt;
  ChirpChannel c;
  c.location = Ts940Location(record.channel);
  c.hz = record.hz;
  c.mode = record.mode;
  c.comment = "bank " + std::to_string(record.channel.bank) + " channel " + std::to_string(record.channel.number);
  return c;
}

// --- TS-440S ---

ChirpLimits Ts440ChirpLimits() { return {0, 99, 30'000, 30'000'000, 90}; }

std::optional<ChirpChannel> Ts440Row(const Ts440Channel& channel) {
  if (channel.rxHz == 0) return std::nullopt;
  ChirpChannel c;
  c.location = channel.number;
  c.hz = channel.rxHz;
  c.mode = channel.rxMode;
  if (channel.txHz != 0) {
    c.split = true;
    c.txHz = channel.txHz;
    c.txMode = channel.txMode;
    if (channel.txMode != channel.rxMode) c.comment = std::string(kTxModeTag) + std::string(ChirpModeName(channel.txMode));
  }
  return c;
}

Ts440Channel Ts440ChannelOf(const ChirpChannel& row) {
  Ts440Channel t;
  t.number = row.location;
  t.rxHz = row.hz;
  t.rxMode = row.mode;
  if (row.split) {
    t.txHz = row.txHz;
    t.txMode = row.txMode;
  }
  return t;
}

}  // namespace kenwood
