// The keyboard decoder on arbitrary terminal bytes arriving in arbitrary
// pieces at arbitrary times. Every key it gives must be a valid key text, and
// a pending Escape must always end by its deadline.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/key_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckKey(const std::string& key) {
  bool ok = key.size() == 1 || (key.size() == 2 && key[0] == '\0');
  FUZZ_CHECK(ok, "bad key text of length %zu", key.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  common::KeyDecoder decoder;
  std::int64_t now = 0;
  std::size_t keys = 0;
  while (!in.Empty()) {
    // A piece: a length, a time step, then the bytes.
    std::size_t len = in.Byte() % 16;
    now += in.Byte() % 40;
    std::string piece = in.Bytes(len);
    decoder.Feed(piece, now);
    for (;;) {
      std::string key = decoder.Next(now);
      if (key.empty()) break;
      CheckKey(key);
      FUZZ_CHECK(++keys <= size * 2 + 2, "more keys than bytes fed");
    }
  }
  // Whatever is still pending must come out by its deadline.
  std::int64_t deadline = decoder.Deadline();
  if (deadline != common::kNever) {
    FUZZ_CHECK(deadline >= 0 && deadline <= now + common::KeyDecoder::kEscapeDelayMs + 1000,
               "deadline %lld far beyond the last input at %lld", static_cast<long long>(deadline),
               static_cast<long long>(now));
    for (;;) {
      std::string key = decoder.Next(deadline);
      if (key.empty()) break;
      CheckKey(key);
    }
    FUZZ_CHECK(decoder.Deadline() == common::kNever || decoder.Deadline() > deadline,
               "pending input not resolved at its deadline");
  }
  return 0;
}
