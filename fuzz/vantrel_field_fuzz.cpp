// vantrel's field input on arbitrary key sequences, for every field kind and
// the letter sets the menus use. A field that reports itself valid must hold
// a result of its kind's form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/vantrel_support.h"

namespace {

using vantrel::FieldEntry;
using vantrel::FieldKind;

bool IsLetterOf(const std::optional<char>& letter, const std::string& keys) {
  return letter && keys.find(*letter) != std::string::npos;
}

// A valid entry holds one value of its kind's form.
void CheckResult(FieldKind kind, int width, const FieldEntry& e, const std::string& validKeys) {
  const int kindNumber = static_cast<int>(kind);
  const int values = (e.letter ? 1 : 0) + (e.number ? 1 : 0) + (e.hz ? 1 : 0) + (e.kilohertz ? 1 : 0) +
                     (e.name.empty() ? 0 : 1);
  FUZZ_CHECK(values == 1, "kind %d gave %d values", kindNumber, values);
  if (e.letter) {
    const bool letterKind = kind == FieldKind::kLetter || kind == FieldKind::kMenuChoice ||
                            kind == FieldKind::kIncrement || kind == FieldKind::kCopySource;
    FUZZ_CHECK(letterKind && IsLetterOf(e.letter, validKeys), "kind %d gave letter %c", kindNumber, *e.letter);
    FUZZ_CHECK(kind != FieldKind::kCopySource || *e.letter != 'M', "copy source M not resolved");
    return;
  }
  switch (kind) {
    case FieldKind::kTwoDigits:
    case FieldKind::kMenuChoice:
      FUZZ_CHECK(e.number && *e.number >= 0 && *e.number <= 99, "kind %d gave no channel", kindNumber);
      break;
    case FieldKind::kFrequency:
      FUZZ_CHECK(e.hz && *e.hz >= 30000 && *e.hz <= 29999999, "a frequency field gave no frequency in range");
      break;
    case FieldKind::kIncrement:
      FUZZ_CHECK(e.kilohertz && *e.kilohertz >= -1.27 && *e.kilohertz <= 1.27, "an increment field gave no step in range");
      break;
    case FieldKind::kFileName: {
      FUZZ_CHECK(e.name.size() >= 3 && e.name.size() <= static_cast<std::size_t>(width), "a file name field gave \"%s\"",
                 e.name.c_str());
      for (char c : e.name)
        FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'), "a file name field gave \"%s\"", e.name.c_str());
      break;
    }
    case FieldKind::kCopySource:
      FUZZ_CHECK(e.number && *e.number >= 0 && *e.number <= 109, "a copy source field gave no memory-list index");
      break;
    default:
      FUZZ_CHECK(false, "kind %d reported valid", kindNumber);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kLetterSets[] = {"ABMSQ", "ABMQ", "RTCQ", "CEQ", "LONCQ", "ABMSQ"};
  fuzz::Input in(data, size);
  const auto kind = static_cast<FieldKind>(in.Byte() % 9);  // the seven kinds, and two that do not exist
  int width = 1 + in.Byte() % 9;
  std::string validKeys = kLetterSets[in.Byte() % 6];
  int channel = in.Byte() % 100;
  std::string keys = in.Bytes(64);  // NUL + scan code pairs are extended keys

  common::testing::VirtualPlatform vp;
  vp.serial.Open(common::SerialSettings{"/dev/fuzz", 4800, 1});
  vantrel::Vantrel app(vp.platform, vantrel::Options{"/dev/fuzz", true});
  fuzz::InitAfterStartup(app);
  const vantrel::Field field{.row = 19, .column = 12, .width = width, .kind = kind, .letters = validKeys,
                             .currentChannel = channel};
  vp.keys.TypeAt(0, keys);
  vp.keys.TypeAt(500, "\r");
  fuzz::KeysForPrompts(vp, 5000);
  bool finished = false;
  std::optional<FieldEntry> entry;
  {
    common::testing::ProgramRunner run(vp, [&] {
      entry = app.ReadField(field);
      return 0;
    });
    run.RunFor(6000);
    finished = run.Finished();
  }
  FUZZ_CHECK(finished, "field input did not end after Enter and further keys");
  if (entry && !entry->Empty()) CheckResult(kind, width, *entry, validKeys);
  return 0;
}
