// The Kenwood library's parsers on arbitrary texts, and its encoders on
// arbitrary field values. A text a parser takes must encode back to the
// same text (a negative zero offset, "-0000", is the one text that comes
// back as "+0000"); a value's text must parse back to the same value.
// Nothing may crash, read out of bounds or give a text of the wrong length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kenwood/frequency_text.h"
#include "kenwood/messages.h"
#include "kenwood/status_report.h"

namespace {

using namespace kenwood;

// The text with a negative zero offset at `at` written as the encoder writes it.
std::string PositiveZero(std::string text, std::size_t at) {
  if (text.compare(at, 5, "-0000") == 0) text[at] = '+';
  return text;
}

void CheckTexts(const std::string& t) {
  if (auto r = IfReport::Parse(t)) {
    FUZZ_CHECK(r->Encode() == PositiveZero(t, 18), "IF report does not encode back");
    FUZZ_CHECK(IfReport::Parse(r->Encode()) == r, "IF report does not parse back");
  }
  if (auto r = Ts940PollReply::Parse(t)) {
    FUZZ_CHECK(r->Encode() == PositiveZero(t, 30), "poll reply does not encode back");
  }
  if (auto r = Ts940PollReply::ParseMeaningful(t)) {
    FUZZ_CHECK(r->Encode().compare(0, 45, PositiveZero(t.substr(0, 45), 30)) == 0,
               "poll reply's first 45 characters do not encode back");
  }
  if (auto m = VfoFrequency::Parse(t)) FUZZ_CHECK(m->Encode() == t, "FA/FB does not encode back");
  if (auto m = MemoryRead::Parse(t)) FUZZ_CHECK(m->Encode() == t, "MR read does not encode back");
  if (auto m = MemorySelect::Parse(t)) FUZZ_CHECK(m->Encode() == t, "MC does not encode back");
  const std::string_view letters = std::string_view(t).substr(0, 2);
  if (auto m = MemoryRecord::Parse(t, letters)) {
    FUZZ_CHECK(m->Encode(letters) == t, "memory record does not encode back");
  }
  if (auto hz = ParseWireFrequency(t)) FUZZ_CHECK(WireFrequency(*hz) == t, "wire frequency");
  if (auto hz = ParseFrequencyField(t)) FUZZ_CHECK(FrequencyField(*hz) == t, "frequency field");
  if (auto hz = ParseDisplayFrequency(t)) {
    std::string canonical = t;
    if (canonical[0] == '0') canonical[0] = ' ';
    FUZZ_CHECK(DisplayFrequency(*hz) == canonical, "display frequency");
  }
  if (auto hz = ParseOffsetText(t)) FUZZ_CHECK(OffsetText(*hz) == PositiveZero(t, 0), "offset text");
}

std::int64_t Number(fuzz::Input& in) {
  std::int64_t v = 0;
  std::string bytes = in.Bytes(8);
  std::memcpy(&v, bytes.data(), bytes.size());
  return v;
}

template <std::size_t N>
std::array<char, N> Reserved(fuzz::Input& in) {
  std::array<char, N> out{};
  std::string bytes = in.Bytes(N);
  for (std::size_t i = 0; i < N; ++i) out[i] = i < bytes.size() ? bytes[i] : ' ';
  return out;
}

void CheckValues(fuzz::Input& in) {
  const std::uint8_t bits = in.Byte();
  IfReport r{.frequencyHz = Number(in) % (kMaxWireHz + 1),
             .offsetHz = static_cast<int>(Number(in) % (kMaxOffsetHz + 1)),
             .rit = (bits & 1) != 0,
             .xit = (bits & 2) != 0,
             .memoryBank = in.Byte() % 10,
             .memoryChannel = in.Byte() % 100,
             .transmitting = (bits & 4) != 0,
             .mode = static_cast<Mode>(in.Byte() % 7),
             .function = static_cast<Function>(in.Byte() % 3),
             .scan = (bits & 8) != 0,
             .split = (bits & 16) != 0,
             .reserved14 = Reserved<5>(in),
             .reserved34 = Reserved<4>(in)};
  if (r.frequencyHz < 0) r.frequencyHz = -r.frequencyHz;
  const std::string text = r.Encode();
  FUZZ_CHECK(text.size() == IfReport::kLength, "IF report of %zu characters", text.size());
  FUZZ_CHECK(IfReport::Parse(text) == r, "IF report does not parse back");

  const Ts940PollReply poll{.lock = (bits & 32) != 0, .hold = (bits & 64) != 0, .memoryScan = (bits & 128) != 0,
                            .status = r};
  FUZZ_CHECK(Ts940PollReply::Parse(poll.Encode()) == poll, "poll reply does not parse back");

  const MemoryRecord m{.half = (bits & 1) ? MemoryHalf::kTransmit : MemoryHalf::kReceive,
                       .channel = {r.memoryBank, r.memoryChannel},
                       .hz = r.frequencyHz,
                       .mode = r.mode,
                       .reserved = Reserved<5>(in)};
  FUZZ_CHECK(MemoryRecord::Parse(m.Encode("MW"), "MW") == m, "memory record does not parse back");

  // Any value, in range or not, gives a text of its form's length.
  const std::int64_t any = Number(in);
  FUZZ_CHECK(WireFrequency(any).size() == 11 && FrequencyField(any).size() == 7 &&
                 DisplayFrequency(any).size() == 9 && OffsetText(static_cast<int>(any)).size() == 5,
             "a text of the wrong length for %lld", static_cast<long long>(any));
  const std::size_t readout = ReadoutFrequency(any).size();
  FUZZ_CHECK(readout == 9 || readout == 10, "read-out of %zu characters", readout);
  const IfReport wild{.frequencyHz = any, .offsetHz = static_cast<int>(any), .memoryBank = static_cast<int>(any),
                      .memoryChannel = static_cast<int>(any >> 8), .mode = static_cast<Mode>(any % 11),
                      .function = static_cast<Function>(any % 5)};
  FUZZ_CHECK(IfReport::Parse(wild.Encode()).has_value(), "a clamped IF report does not parse");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  if (in.Byte() % 2 == 0) {
    CheckTexts(in.Rest());
  } else {
    CheckValues(in);
  }
  return 0;
}
