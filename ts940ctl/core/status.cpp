// The start-up commands, the status poll, the decoding of the replies and
// every status indicator on the main screen.
#include <algorithm>
#include <string>

#include "ts940ctl/core/program.h"

namespace ts940ctl {

namespace {

using common::ColorRole;
constexpr ColorRole kNormal = ColorRole::kNormal, kHighlight = ColorRole::kHighlight, kBlink = ColorRole::kBlinking;

// The digit at 1-based position pos of text; anything else (or nothing) is 0.
int DigitAt(const std::string& text, std::size_t pos) {
  if (pos == 0 || pos > text.size()) return 0;
  char c = text[pos - 1];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Characters from..from+len-1 (1-based) of text, as far as they exist.
std::string Chars(const std::string& text, std::size_t from, std::size_t len) {
  if (from == 0 || from > text.size()) return "";
  return text.substr(from - 1, len);
}

// Number-to-text: a leading blank for values that are not negative.
std::string NumberText(long long value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// Text-to-number for plain digit texts (a sign and digits; other characters end it).
long long NumberValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 18; ++digits) {
    value = value * 10 + (text[i++] - '0');
  }
  return negative ? -value : value;
}

// The numeric fields the program reads from an IF answer that starts at
// index `at` of text are digits: the frequency (IF positions 6-12), the
// offset's digits, RIT, XIT and bank (20-26), channel, transmit, mode,
// function, programme scan and split (28-33).
bool IfFieldsAreDigits(const std::string& text, std::size_t at) {
  constexpr std::size_t kRuns[][2] = {{6, 12}, {20, 26}, {28, 33}};
  for (const auto& run : kRuns) {
    for (std::size_t pos = run[0]; pos <= run[1]; ++pos) {
      const std::size_t i = at + pos - 1;
      if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    }
  }
  return true;
}

// The same for a poll reply: the LK, HD and MS digits and the IF answer
// from position 13.
bool PollFieldsAreDigits(const std::string& reply) {
  for (std::size_t pos : {3, 7, 11}) {
    if (pos > reply.size() || reply[pos - 1] < '0' || reply[pos - 1] > '9') return false;
  }
  return IfFieldsAreDigits(reply, 12);
}

struct ModeRow {
  int code;
  int row;
  const char* text;
  const char* suffix;
};
constexpr ModeRow kModes[6] = {
    {1, 7, "LSB", " LS"}, {2, 8, "USB", " US"}, {3, 9, "CW", " CW"},
    {5, 10, "AM", " AM"}, {4, 11, "FM", " FM"}, {6, 12, "FSK", " FS"},
};

}  // namespace

// --- Indicators ---------------------------------------------------------

namespace {

// Writes text at (row, col) in its colour with a line end.
void Put(Ts940Ctl& app, int row, int col, const std::string& text, ColorRole role) {
  app.SetColor(role);
  app.PrintAt(row, col, text, true);
  app.SetColor(kNormal);
}

void ShowLock(Ts940Ctl& app, bool on) {
  if (on) {
    Put(app, 4, 17, "F.LOCK", kHighlight);
    Put(app, 11, 40, "F.LOCK", kHighlight);
    Put(app, 21, 50, "F.LOCK", kHighlight);
  } else {
    Put(app, 4, 17, "      ", kNormal);
    Put(app, 11, 40, "      ", kNormal);
    Put(app, 21, 50, "F.LOCK", kNormal);
  }
}

void ShowHold(Ts940Ctl& app, bool on) {
  if (on) {
    Put(app, 7, 55, "Hold", kBlink);
    Put(app, 22, 21, "S. HOLD", kBlink);
  } else {
    Put(app, 7, 55, "    ", kNormal);
    Put(app, 22, 21, "S. HOLD", kNormal);
  }
}

void ShowMemoryScan(Ts940Ctl& app, bool on, bool programScanOn) {
  if (on) {
    Put(app, 7, 46, "M/S", kHighlight);
    Put(app, 22, 6, "M. SCAN", kHighlight);
  } else {
    Put(app, 7, 46, "   ", kNormal);
    Put(app, 22, 6, "M. SCAN", kNormal);
    if (!programScanOn) Put(app, 7, 55, "    ", kNormal);
  }
}

void ShowTransmit(Ts940Ctl& app, bool on) {
  if (on) {
    Put(app, 11, 7, "   ", kNormal);
    Put(app, 7, 7, "SEND", kHighlight);
    Put(app, 23, 50, "RECEIVE", kHighlight);
    Put(app, 23, 21, "RECEIVE", kHighlight);
  } else {
    Put(app, 11, 7, "RCV", kNormal);
    Put(app, 23, 50, "SEND   ", kNormal);
    Put(app, 23, 21, "SEND   ", kNormal);
    Put(app, 7, 7, "    ", kNormal);
  }
}

void ShowProgramScan(Ts940Ctl& app, bool on) {
  if (on) {
    Put(app, 7, 50, "Pg.S", kHighlight);
    Put(app, 21, 21, "PG. SCAN", kHighlight);
  } else {
    Put(app, 7, 50, std::string(10, ' '), kNormal);
    Put(app, 21, 21, "PG. SCAN", kNormal);
  }
}

void ShowSplit(Ts940Ctl& app, bool on) {
  if (on) {
    Put(app, 7, 34, "Split", kHighlight);
    Put(app, 10, 40, "SPLIT", kHighlight);
    Put(app, 22, 50, "SPLIT", kHighlight);
  } else {
    Put(app, 7, 34, "     ", kNormal);
    Put(app, 10, 40, "     ", kNormal);
    Put(app, 22, 50, "SPLIT", kNormal);
  }
}

}  // namespace

void Ts940Ctl::ShowRitIndicator() {
  if (s_.ritOn) {
    Put(*this, 4, 44, "RIT", kHighlight);
    Put(*this, 7, 60, "RIT", kHighlight);
    Put(*this, 19, 50, "RIT", kHighlight);
  } else {
    Put(*this, 4, 44, "   ", kNormal);
    Put(*this, 7, 60, "   ", kNormal);
    Put(*this, 19, 50, "RIT", kNormal);
  }
}

void Ts940Ctl::ShowXitIndicator() {
  if (s_.xitOn) {
    Put(*this, 4, 48, "XIT", kHighlight);
    Put(*this, 7, 64, "XIT", kHighlight);
    Put(*this, 20, 50, "XIT", kHighlight);
  } else {
    Put(*this, 4, 48, "   ", kNormal);
    Put(*this, 7, 64, "   ", kNormal);
    Put(*this, 20, 50, "XIT", kNormal);
  }
}

// --- Start-up and poll ----------------------------------------------------

void Ts940Ctl::StartupCommands() {
  auto readVfo = [this] {
    if (s_.replyBuffer.size() > 38) s_.replyBuffer.erase(0, s_.replyBuffer.size() - 38);
    // Anything but one whole IF answer is read as no answer at all.
    const bool whole = s_.replyBuffer.size() == 38 && s_.replyBuffer.compare(0, 2, "IF") == 0;
    const bool valid = whole && IfFieldsAreDigits(s_.replyBuffer, 0);
    if (whole && !valid) ++s_.droppedReplies;
    if (!valid) s_.replyBuffer.clear();
    if (valid) {
      s_.statusReceived = 1;
      const int function = DigitAt(s_.replyBuffer, 31);
      if (function <= 1) NoteVfoFrequency(function, NumberValue(Chars(s_.replyBuffer, 6, 7)), linesSent_);
    }
    s_.frequencyField = Chars(s_.replyBuffer, 6, 7);
    FormatFrequency();
    s_.ifFlags = Chars(s_.replyBuffer, 19, 15);
    s_.replyBuffer.clear();
    DecodeStatus();
  };
  SendCommand("SC0;LK0;LO;");
  CollectReply();
  SendCommand("HD0;MS0;");
  CollectReply();
  SendCommand("FN1;");
  Pause(55);
  SendCommand("IF;");
  Pause(120);
  readVfo();
  CollectReply();
  SendCommand("FN0;");
  SendCommand("IF;");
  Pause(75);
  readVfo();
}

void Ts940Ctl::PollOnce() {
  // What the buffer holds answers the poll before this one.
  const std::uint64_t askedAt = pollLine_;
  SendCommand(kPollCommand);
  NotePollSent();
  CollectReply();

  if (s_.replyBuffer.empty() || s_.replyBuffer[0] != 'L' || s_.replyBuffer.size() < 45) {
    s_.replyBuffer.clear();
    TrackReplies(false);
    return;
  }
  // The accepted reply is read from this copy: characters collected between
  // the steps below may push the buffer's older characters out.
  const std::string reply = s_.replyBuffer.substr(0, 45);
  // Bytes garbled on the line are not values: such a reply is dropped whole.
  if (!PollFieldsAreDigits(reply)) {
    ++s_.droppedReplies;
    s_.replyBuffer.clear();
    TrackReplies(false);
    return;
  }
  s_.statusReceived = 1;
  TrackReplies(true);
  const int function = DigitAt(reply, 43);
  if (function <= 1) NoteVfoFrequency(function, NumberValue(Chars(reply, 18, 7)), askedAt);
  // The steps take microseconds: a service point looks at the port again
  // only once the clock has moved on since the last look.
  std::int64_t lookedAt = p_.clock.NowMs();
  auto serve = [&] {
    const std::int64_t now = p_.clock.NowMs();
    if (now == lookedAt) return;
    lookedAt = now;
    CollectReply();
  };
  serve();

  s_.frequencyField = Chars(reply, 18, 7);
  serve();

  if (s_.frequencyField != s_.shownFrequency) {
    s_.shownFrequency = s_.frequencyField;
    FormatFrequency();
    s_.replyBuffer.clear();
    SetColor(ColorRole::kReadout);
    PrintAt(5, 37 - static_cast<int>(s_.frequencyText.size()), s_.frequencyText);
    SetColor(kNormal);
    s_.frequencyChanged = 1;
  }
  serve();

  if (s_.startupCount == 3 && s_.frequencyChanged != 0 && s_.panelRefreshBlocked == 0 &&
      s_.memoryMode == 0 && s_.memoryScanOn == 0 && s_.programScanOn == 0) {
    PrintAt(5, 66 - static_cast<int>(s_.frequencyText.size()), s_.frequencyText + s_.modeSuffix);
  }
  serve();

  if (s_.frequencyChanged != 0) {
    s_.frequencyChanged = 0;
    return;
  }

  s_.flagsReply = Chars(reply, 1, 11);
  if (s_.flagsReply != s_.shownFlags) {
    s_.shownFlags = s_.flagsReply;
    DecodeFlags();
  }
  serve();

  s_.ifFlags = Chars(reply, 31, 15);
  if (s_.ifFlags != s_.shownIfFlags) {
    s_.shownIfFlags = s_.ifFlags;
    DecodeStatus();
  }
  serve();

  s_.replyBuffer.clear();
}

void Ts940Ctl::TrackReplies(bool replied) {
  constexpr int kSilenceMs = 2000;
  constexpr int kNoticeRow = 24;  // a row the main screen leaves free
  if (replied) {
    silentSinceMs_ = -1;
    if (silenceNoticeShown_) PrintAt(kNoticeRow, 1, std::string(80, ' '));
    silenceNoticeShown_ = false;
    return;
  }
  if (silentSinceMs_ < 0) silentSinceMs_ = lastPollMs_;
  if (silenceNoticeShown_ || p_.clock.NowMs() - silentSinceMs_ < kSilenceMs) return;
  std::string notice = "No reply from the transceiver on " + options_.device;
  const std::string hint = " - is it switched on and connected?";
  if (notice.size() + hint.size() <= 80) notice += hint;
  notice.resize(std::min<std::size_t>(notice.size(), 80));
  SetColor(common::ColorRole::kWarning);
  PrintAt(kNoticeRow, 1 + static_cast<int>(80 - notice.size()) / 2, notice);
  SetColor(kNormal);
  silenceNoticeShown_ = true;
}

// --- Decoders -------------------------------------------------------------

void Ts940Ctl::DecodeFlags() {
  s_.lockOn = DigitAt(s_.flagsReply, 3);
  ShowLock(*this, s_.lockOn != 0);
  s_.holdOn = DigitAt(s_.flagsReply, 7);
  ShowHold(*this, s_.holdOn != 0);
  s_.memoryScanOn = DigitAt(s_.flagsReply, 11);
  ShowMemoryScan(*this, s_.memoryScanOn != 0, s_.programScanOn != 0);
}

void Ts940Ctl::DecodeStatus() {
  const std::string& f = s_.ifFlags;

  s_.modeCode = DigitAt(f, 12);
  ShowMode();

  // Sign and four digits of hertz become sign, kilohertz, ".", hertz.
  std::string raw = Chars(f, 1, 5);
  raw.resize(5, ' ');
  const std::string rebuilt = raw.substr(0, 2) + "." + raw.substr(2, 3);
  if (NumberValue(raw) < 0) {
    s_.offsetText = "-" + rebuilt.substr(rebuilt.size() - 5);
    PrintAt(5, 45, s_.offsetText, true);
  } else {
    s_.offsetText = " " + rebuilt.substr(rebuilt.size() - 5);
    if (s_.startupCount > 1) PrintAt(5, 45, s_.offsetText, true);
  }

  s_.ritOn = DigitAt(f, 6);
  ShowRitIndicator();
  s_.xitOn = DigitAt(f, 7);
  ShowXitIndicator();

  if (s_.tuneInProgress == 0) {
    s_.transmitting = DigitAt(f, 11);
    ShowTransmit(*this, s_.transmitting != 0);
  }
  if (s_.memoryScanOn == 0) {
    s_.programScanOn = DigitAt(f, 14);
    ShowProgramScan(*this, s_.programScanOn != 0);
  }
  s_.splitOn = DigitAt(f, 15);
  ShowSplit(*this, s_.splitOn != 0);

  s_.bankDigit = Chars(f, 8, 1);
  PrintAt(4, 37, s_.bankDigit, true);
  s_.channelDigit = Chars(f, 10, 1);
  PrintAt(4, 42, s_.channelDigit, true);

  s_.vfoFunction = DigitAt(f, 13);
  if (s_.vfoFunction == 0 || s_.vfoFunction == 1) {
    const bool b = s_.vfoFunction == 1;
    (b ? s_.vfoBText : s_.vfoAText) = s_.frequencyText;
    (b ? s_.vfoBMode : s_.vfoAMode) = s_.modeSuffix;
    PrintAt(4, 25, std::string(b ? " VFO-B      " : " VFO-A      ") + s_.bankDigit + "   ", true);
    PrintAt(19, 39, b ? "A" : "B", true);
    PrintAt(19, 6, "MEMORY", true);
    if (s_.memoryMode != 0) {
      s_.memoryMode = 0;
      ClearHintLine();
    }
  } else if (s_.vfoFunction == 2) {
    s_.memoryMode = 1;
    PrintAt(4, 25, "MEMORY BANK " + s_.bankDigit + " CH", true);
    if (s_.memoryScanOn == 0) Put(*this, 19, 6, "MEMORY", kHighlight);
  }

  if (s_.startupCount < 3) {
    ++s_.startupCount;
    if (s_.startupCount == 2) {
      SetKeyboardLock(false);
      s_.panelVfo = 1;
    }
  }
  // Leaving the memory layout: the VFO in use is the one just decoded, and
  // the steps below make it the panel's last used VFO.
  if (s_.memoryMode == 0 && s_.memoryScanOn == 0 && s_.panelMemoryLayout == 1) {
    s_.panelMemoryLayout = 0;
    ShowVfoPanel();
  }
  if (s_.vfoFunction == 0 && s_.panelVfo == 1) {
    s_.panelVfo = 0;
    ShowVfoPanel();
  }
  if (s_.vfoFunction == 1 && s_.panelVfo == 0) {
    s_.panelVfo = 1;
    ShowVfoPanel();
  }
  if ((s_.memoryMode != 0 || s_.memoryScanOn != 0) && s_.panelMemoryLayout == 0) {
    s_.panelMemoryLayout = 1;
    ShowVfoPanel();
  }

  s_.modeCode = DigitAt(f, 12);
  ShowMode();
}

void Ts940Ctl::FormatFrequency() {
  const long long value = NumberValue(s_.frequencyField);
  std::string mhz = NumberText(value / 100000);
  if (value / 100000 > 0) {
    mhz += ".";
  } else {
    mhz = " ";
  }
  std::string field = s_.frequencyField;
  field.resize(7, '0');
  const std::string khz = field.substr(2, 3);
  const std::string all = NumberText(value);
  const std::string tens = "." + all.substr(all.size() - 2);
  s_.frequencyText = mhz + khz + tens;
  if (s_.frequencyText.size() == 9) s_.frequencyText = " " + s_.frequencyText;
  if (s_.frequencyText.size() == 7) s_.frequencyText = "  " + s_.frequencyText;
}

void Ts940Ctl::ShowMode() {
  const ModeRow* current = nullptr;
  for (const ModeRow& m : kModes) {
    if (m.code == s_.modeCode) current = &m;
  }
  if (current != nullptr) s_.modeSuffix = current->suffix;
  for (const ModeRow& m : kModes) {
    const std::string text = m.text;
    PrintAt(m.row, 23, &m == current ? text : std::string(text.size(), ' '), true);
  }
  if (s_.startupCount > 2 && s_.memoryScanOn == 0 && s_.memoryMode == 0) {
    PrintAt(5, 66, s_.modeSuffix, true);
  }
  s_.panelRefreshBlocked = 0;
}

void Ts940Ctl::ShowVfoPanel() {
  struct Line {
    const char* label;
    const std::string* text;
    const std::string* mode;
  };
  const Line a{"V-A", &s_.vfoAText, &s_.vfoAMode};
  const Line b{"V-B", &s_.vfoBText, &s_.vfoBMode};
  const bool memory = s_.memoryMode != 0 || s_.memoryScanOn != 0;
  const Line* top = nullptr;
  const Line* bottom = nullptr;
  if (s_.vfoFunction == 1 && !memory) {
    top = &a, bottom = &b;
  } else if (s_.vfoFunction == 0 && !memory) {
    top = &b, bottom = &a;
  } else if (memory && s_.panelVfo == 1) {
    top = &b, bottom = &a;
  } else if (memory && s_.panelVfo == 0) {
    top = &a, bottom = &b;
  } else {
    return;
  }
  int row = 4;
  for (const Line* line : {top, bottom}) {
    PrintAt(row, 53, line->label, true);
    PrintAt(row, 66 - static_cast<int>(line->text->size()), *line->text + *line->mode, true);
    ++row;
  }
}

}  // namespace ts940ctl
