// vantrel's field input on arbitrary key sequences, for every field kind and
// the letter sets the menus use. A field that reports itself valid must hold
// a result of its kind's form.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/vantrel_support.h"

namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsLetterOf(const std::string& s, const std::string& keys) {
  return s.size() == 1 && keys.find(s[0]) != std::string::npos;
}

void CheckResult(int kind, int width, const std::string& a, const std::string& validKeys) {
  switch (kind) {
    case 1:
      // Valid when the text occurs within the letters (a one-letter field in every menu).
      FUZZ_CHECK(validKeys.find(a) != std::string::npos, "kind 1 gave \"%s\"", a.c_str());
      break;
    case 2:
      FUZZ_CHECK(a.size() == 2 && AllDigits(a), "kind 2 gave \"%s\"", a.c_str());
      break;
    case 3:
      FUZZ_CHECK(IsLetterOf(a, validKeys) || (a.size() == 2 && AllDigits(a)), "kind 3 gave \"%s\"", a.c_str());
      break;
    case 4: {
      FUZZ_CHECK(a.size() == 11 && AllDigits(a), "kind 4 gave \"%s\"", a.c_str());
      long long hz = std::atoll(a.c_str());
      FUZZ_CHECK(hz >= 30000 && hz <= 29999999, "kind 4 gave %lld Hz", hz);
      break;
    }
    case 5: {
      if (IsLetterOf(a, validKeys)) break;
      FUZZ_CHECK(a.size() >= 2 && (a[0] == '+' || a[0] == '-'), "kind 5 gave \"%s\"", a.c_str());
      double v = std::atof(a.c_str());
      FUZZ_CHECK(v >= -1.27 && v <= 1.27, "kind 5 gave \"%s\"", a.c_str());
      break;
    }
    case 6: {
      FUZZ_CHECK(a.size() >= 3 && a.size() <= static_cast<std::size_t>(width), "kind 6 gave \"%s\"", a.c_str());
      for (char c : a)
        FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'), "kind 6 gave \"%s\"", a.c_str());
      break;
    }
    case 7: {
      if (IsLetterOf(a, validKeys) && a != "M") break;
      FUZZ_CHECK(AllDigits(a), "kind 7 gave \"%s\"", a.c_str());
      int index = std::atoi(a.c_str());
      FUZZ_CHECK(index >= 0 && index <= 109, "kind 7 gave index %d", index);
      break;
    }
    default:
      FUZZ_CHECK(false, "kind %d reported valid", kind);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kLetterSets[] = {"ABMSQ", "ABMQ", "RTCQ", "CEQ", "LONCQ", "ABMSQ"};
  fuzz::Input in(data, size);
  int kind = in.Byte() % 9;  // 1-7, and two kinds that do not exist
  int width = 1 + in.Byte() % 9;
  std::string validKeys = kLetterSets[in.Byte() % 6];
  int channel = in.Byte() % 100;
  std::string keys = in.Bytes(64);  // NUL + scan code pairs are extended keys

  common::testing::VirtualPlatform vp;
  vp.serial.Open(common::SerialSettings{"/dev/fuzz", 4800, 1});
  vantrel::Vantrel app(vp.platform, vantrel::Options{"/dev/fuzz", true});
  fuzz::InitAfterStartup(app);
  app.model().lastReport = kenwood::IfReport{.memoryChannel = channel};
  auto& s = app.state();
  s.fieldRow = 19;
  s.fieldColumn = 12;
  s.fieldKind = kind;
  s.answerLength = width;
  s.validKeys = validKeys;
  vp.keys.TypeAt(0, keys);
  vp.keys.TypeAt(500, "\r");
  fuzz::KeysForPrompts(vp, 5000);
  bool finished = false;
  {
    common::testing::ProgramRunner run(vp, [&] {
      app.ReadField();
      return 0;
    });
    run.RunFor(6000);
    finished = run.Finished();
  }
  FUZZ_CHECK(finished, "field input did not end after Enter and further keys");
  if (s.fieldInvalid == 0 && !s.answer.empty()) CheckResult(kind, width, s.answer, validKeys);
  FUZZ_CHECK(s.fieldInvalid == 0 || s.fieldInvalid == 1, "fieldInvalid %d", s.fieldInvalid);
  return 0;
}
