// INCR (F4) and the cursor keys: RIT and XIT switches, the offset (stepped
// in 10 Hz units by "ru;"/"rd;") and single steps of the VFO in use. The IF
// record and the stored VFO answer are edited at once so that the screen
// shows the new values before the transceiver reports them.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

namespace {

// Makes sure positions 19-25 and 30-31 of the IF record can be edited and read.
void EnsureIfRecord(std::string& ifRecord) {
  if (ifRecord.size() < 38) ifRecord.resize(38, '0');
}

// Offset in hertz as the IF record holds it: a sign and four digits
// (510 is +0510, -10 is -0010, 0 is +0000).
std::string OffsetText(long hertz) {
  std::string digits = std::to_string(std::labs(hertz));
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return (hertz < 0 ? "-" : "+") + digits.substr(digits.size() - 4);
}

}  // namespace

void Vantrel::IncrementTune() {
  OpenOperationMenu("RTCQ", kMenuIncr, true);
  EnsureIfRecord(s_.ifRecord);
  const double currentKhz = TextToNumber(s_.ifRecord.substr(18, 5)) / 1000;
  const int row = s_.boxTop + s_.itemCount + 2;
  const int column = s_.boxLeft + 11;
  do {
    ops::AskField(*this, row, column, 5, 5);
  } while (s_.fieldInvalid == 1);
  MatchKey();

  if (s_.answer.empty() || s_.choiceIndex == 4) {
    // nothing to do
  } else if (s_.choiceIndex == 1 || s_.choiceIndex == 2) {
    const std::size_t p = s_.choiceIndex == 1 ? 23 : 24;  // RIT, XIT switch in the record
    const std::string name = s_.choiceIndex == 1 ? "rt" : "xt";
    if (s_.ifRecord[p] == '0') {
      SendPlain(name + "1;");
      s_.ifRecord[p] = '1';
    } else {
      SendPlain(name + "0;");
      s_.ifRecord[p] = '0';
    }
  } else if (s_.choiceIndex == 3) {
    SendPlain("rc;");
    s_.ifRecord.replace(18, 5, "+0000");
    ShowIncrementStatus();
  } else {
    // A step in kilohertz; the offset moves there in 10 Hz steps.
    const double x = TextToNumber(s_.answer);
    const long target = std::lround(x * 100);
    const double steps = static_cast<double>(target) - currentKhz * 100;
    s_.ifRecord.replace(18, 5, OffsetText(target * 10));
    const long count = std::lround(std::fabs(steps));
    for (long i = 0; i < count; ++i) {
      SendPlain(steps < 0 ? "rd;" : "ru;");
      Pause(25);
    }
  }
  CloseOperationMenu();
}

void Vantrel::ShowIncrementStatus() {
  EnsureIfRecord(s_.ifRecord);
  const std::string switches = s_.ifRecord.substr(23, 2);
  const char* word = switches == "00" ? "No" : switches == "01" ? "TX" : switches == "10" ? "RX" : "TR";
  const int cursorRow = p_.screen.CursorRow();
  const int cursorCol = p_.screen.CursorCol();
  // The increment line follows the labelled source lines of the layout shown.
  int labelled = 0;
  if (s_.layoutRow >= 0 && s_.layoutRow < static_cast<int>(displayLayoutTable.size())) {
    for (const auto& line : displayLayoutTable[static_cast<std::size_t>(s_.layoutRow)])
      if (line[0] != 3) ++labelled;
  }
  if (labelled == 0) labelled = 3;
  p_.screen.PrintAt(labelled + 4, 23,
                    std::string(word) + " Increment.." + s_.ifRecord.substr(18, 2) + "." +
                        s_.ifRecord.substr(20, 2));
  p_.screen.Locate(cursorRow, cursorCol);
}

void Vantrel::OffsetStepUp() {
  EnsureIfRecord(s_.ifRecord);
  const long offset = std::lround(TextToNumber(s_.ifRecord.substr(18, 5)));
  if (offset > 1260) return;
  SendPlain("ru;");
  s_.ifRecord.replace(18, 5, OffsetText(offset + 10));
  ShowIncrementStatus();
}

void Vantrel::OffsetStepDown() {
  EnsureIfRecord(s_.ifRecord);
  const long offset = std::lround(TextToNumber(s_.ifRecord.substr(18, 5)));
  if (offset < -1260) return;
  SendWithLineEnd("rd;");
  s_.ifRecord.replace(18, 5, OffsetText(offset - 10));
  ShowIncrementStatus();
}

namespace {
bool IsVfoAnswer(const std::string& answer) {
  if (answer.size() != 14) return false;
  for (std::size_t i = 2; i < 13; ++i)
    if (answer[i] < '0' || answer[i] > '9') return false;
  return true;
}
}  // namespace

void Vantrel::VfoStepUp() {
  if (s_.functionCode == 2) return;
  SendPlain("up;");
  StepVfoReadout(1);
}

void Vantrel::VfoStepDown() {
  if (s_.functionCode == 2) return;
  SendPlain("dn;");
  StepVfoReadout(-1);
}

// Moves the read-out of the VFO in use by one step (tens of hertz, ten of
// them in FM and AM) without waiting for the transceiver's report.
void Vantrel::StepVfoReadout(int step) {
  keyboard_.ReadKey();  // one auto-repeat key less to serve
  if (s_.functionCode != 0 && s_.functionCode != 1) return;
  std::string& stored = s_.functionCode == 0 ? s_.vfoAAnswer : s_.vfoBAnswer;
  // Before the first "fa;"/"fb;" answer there is no frequency to move.
  if (!IsVfoAnswer(stored)) return;
  EnsureIfRecord(s_.ifRecord);
  long value = std::stol(stored.substr(5, 7));
  const char mode = s_.ifRecord[29];
  if (mode == '4' || mode == '5') step *= 10;
  value = std::clamp(value + step, 0L, 9999999L);
  std::string text = std::to_string(value);
  text.insert(0, 7 - text.size(), '0');
  // The hertz digit becomes "1" so that the next report, whatever it says,
  // is seen as a change and redraws the read-outs.
  stored.replace(5, 8, text + "1");
  const std::string display = FormatFrequency(text, 1);
  const std::string withOffset = ApplyOffset(display, s_.ifRecord);
  p_.screen.PrintAt(2, 26, display);
  p_.screen.PrintAt(3, 5, s_.ritOn == 0 ? display : withOffset);
  if (s_.splitOn == 1) return;
  p_.screen.PrintAt(7, 5, s_.xitOn == 0 ? display : withOffset);
}

}  // namespace vantrel
