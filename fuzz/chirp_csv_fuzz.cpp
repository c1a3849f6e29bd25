// The CSV reader and the CHIRP columns on arbitrary texts, as both
// transceivers' limits check them. Nothing may crash or take more than the
// text's bounds; a file that is taken must, written again, read back to the
// same channels, each within the set's limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kenwood/chirp_csv.h"

namespace {

using namespace kenwood;

void Check(std::string_view text, const ChirpLimits& limits) {
  CsvError error;
  const auto rows = ReadChirpCsv(text, limits, error);
  if (!rows) {
    FUZZ_CHECK(!error.reason.empty(), "a refusal without a reason");
    return;
  }
  for (const ChirpChannel& c : *rows) {
    FUZZ_CHECK(c.location >= limits.firstLocation && c.location <= limits.lastLocation, "location out of range");
    FUZZ_CHECK(c.hz >= limits.minHz && c.hz <= limits.maxHz && c.hz % 10 == 0, "frequency not checked");
    FUZZ_CHECK(c.mode != Mode::kNone, "no mode");
    FUZZ_CHECK(!c.split || limits.CanSplit(c.location), "split where none can be");
  }
  const auto again = ReadChirpCsv(ChirpCsvText(*rows), limits, error);
  FUZZ_CHECK(again && again->size() == rows->size(), "written rows do not read back");
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const ChirpChannel& a = (*rows)[i];
    const ChirpChannel& b = (*again)[i];
    FUZZ_CHECK(a.location == b.location && a.hz == b.hz && a.mode == b.mode && a.split == b.split &&
                   a.txHz == b.txHz && a.txMode == b.txMode,
               "row %zu changes when written and read again", i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, Ts940ChirpLimits());
  Check(text, Ts440ChirpLimits());
  return 0;
}
