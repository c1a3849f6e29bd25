// Program start: configuration file "vantrel.def", the installation prompt,
// the title screen, reading the transceiver, the memory list, the main
// screen; and the restart that runs it all again.
#include <string>

#include "common/files.h"
#include "vantrel/core/program.h"

namespace vantrel {

namespace {

constexpr std::size_t kConfigRecord = 13;

}  // namespace

Vantrel::Vantrel(common::Platform& platform, Options options)
    : p_(platform), options_(std::move(options)), keyboard_(platform.keys, platform.screen) {}

int Vantrel::Run() {
  for (;;) {
    if (ProgramStart() && MainLoop()) return 0;
    RestartProgram();
    if (linkAbandoned_) return 1;
  }
}

void Vantrel::OpenConfig() {
  configFile_.Open(kConfigFile, kConfigRecord);
  std::string record = configFile_.Read(1);
  s_.configName = common::GetField(record, 0, 12);
  s_.configPort = common::GetField(record, 12, 1);
}

namespace {
std::string ConfigRecord(const State& s) {
  std::string record(kConfigRecord, ' ');
  common::SetField(record, 0, 12, s.configName);
  common::SetField(record, 12, 1, s.configPort);
  return record;
}
}  // namespace

std::string Vantrel::WaitForKey() {
  for (;;) {
    std::string key = keyboard_.ReadKey();
    if (!key.empty()) return key;
    Wait(p_.clock.NowMs() + 1000);
  }
}

void Vantrel::InstallationPrompt() {
  s_.boxTop = 3;
  s_.boxBottom = 15;
  s_.boxLeft = 29;
  s_.boxRight = 53;
  p_.screen.Clear();
  DrawBox();
  for (int i = 0; i < 3; ++i) p_.screen.Beep();
  p_.screen.PrintAt(4, 35, "INSTALLATION");
  p_.screen.PrintAt(6, 31, "The 440 Vantrel has");
  p_.screen.PrintAt(7, 31, "to know which COM port");
  p_.screen.PrintAt(8, 31, "your TS-440S is con-.");
  p_.screen.PrintAt(10, 31, "nected to (1 or 2).");
  p_.screen.PrintAt(11, 31, "Please enter the");
  p_.screen.PrintAt(12, 31, "number now.");
  std::string key;
  do {
    p_.screen.Locate(14, 40);
    p_.screen.SetCursorVisible(true);
    key = WaitForKey();
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) {
      p_.screen.PrintAt(14, 40, key);
    }
  } while (key != "1" && key != "2");
  p_.screen.SetCursorVisible(false);
  s_.configPort = key;
  s_.portNumber = key[0] - '0';
  configFile_.Write(1, ConfigRecord(s_));
  configFile_.Close();
  p_.screen.Clear();
}

void Vantrel::RestartProgram() {
  restarted_ = true;
  if (p_.serial.IsOpen()) p_.serial.Close();
  if (memoryFile_.IsOpen()) memoryFile_.Close();
  if (configFile_.IsOpen()) configFile_.Close();
  // Nothing of the old run may fire into the new one.
  DisableKeyTraps();
  serialTrap_ = common::TrapState::kOff;
  serialPending_ = false;
  serialSeen_ = 0;
  inbox_.clear();
  latestReport_.clear();
}

bool Vantrel::ProgramStart() {
  // Configuration and, while no port digit is stored, the prompt.
  OpenConfig();
  if (configFile_.Length() == 0) {
    s_.configName = " ";
    s_.configPort = " ";
    configFile_.Write(1, ConfigRecord(s_));
  }
  p_.screen.Clear();
  OpenConfig();
  const bool portStored = s_.configPort == "1" || s_.configPort == "2";
  // A device from the command line needs no port: the prompt is left for a
  // start without one, and the stored digit stays as it is.
  if (!portStored && !options_.deviceGiven) {
    InstallationPrompt();
  } else {
    s_.portNumber = portStored ? s_.configPort[0] - '0' : 0;
    configFile_.Close();
    p_.screen.Clear();
  }

  // The title screen, except on the restart after LOG or CNTL.
  if (s_.shellReturned == 0) {
    DrawTitleScreen();
  } else {
    s_.shellReturned = 0;
  }

  // Initial state.
  s_.quitRequested = 0;
  s_.splitOn = 0;
  s_.restartRequested = 0;
  s_.memChannelShown = "zz";
  s_.vfoAAnswer = s_.vfoBAnswer = std::string(14, 'z');
  s_.memRxAnswer = s_.memTxAnswer = std::string(24, 'z');
  s_.startupPhase = 1;
  s_.sourceLine = {std::string(14, ' ') + "VA", std::string(14, ' ') + "VB", std::string(16, ' '),
                   std::string(16, ' ')};
  // The lines lost their mode names, so the next update writes them again.
  s_.sourceLineMode = {};

  // The port, and the transceiver's own reports off while it is read.
  device_ = options_.deviceGiven ? options_.device
                                 : (s_.portNumber == 2 ? "/dev/ttyS1" : "/dev/ttyS0");
  try {
    p_.serial.Open(common::SerialSettings{device_, 4800, 1});
  } catch (const common::SerialError& e) {
    // At the first start the message ends the program. At a restart (an
    // adapter pulled for a moment) the session is kept: the box, and a new
    // try at each key, or Esc to end it.
    if (!restarted_) throw;
    DrawLinkErrorBox();
    AwaitRestartOrQuit(e.what());
    return false;
  }
  serialSeen_ = 0;
  SendWithLineEnd("ai0;");

  // The current state.
  s_.commandText = "if;";
  s_.answerLength = 38;
  SendCommand();
  if (s_.restartRequested == 1) return false;
  s_.ifRecord = s_.answer;

  // The modes of both VFOs.
  auto readIf = [&]() -> bool {
    s_.commandText = "if;";
    s_.answerLength = 38;
    SendCommand();
    return s_.restartRequested != 1;
  };
  const char function = s_.ifRecord[30];
  if (function == '2') {
    SendPlain("fn1;");
    if (!readIf()) return false;
    s_.vfoMode[1] = s_.answer.substr(29, 1);
    SendPlain("fn0;");
    if (!readIf()) return false;
    s_.splitOn = s_.ifRecord[32] == '1' ? 1 : 0;
    s_.lastVfo = 0;
    s_.vfoMode[0] = s_.answer.substr(29, 1);
    SendPlain("fn2;");
  } else {
    const int f = function == '1' ? 1 : 0;
    s_.splitOn = s_.ifRecord[32] == '1' ? 1 : 0;
    s_.lastVfo = f;
    s_.vfoMode[f] = s_.ifRecord.substr(29, 1);
    SendPlain(f == 0 ? "fn1;" : "fn0;");
    if (!readIf()) return false;
    s_.vfoMode[1 - f] = s_.answer.substr(29, 1);
    SendPlain(f == 0 ? "fn0;" : "fn1;");
  }
  s_.functionCode = function == '2' ? 2 : s_.lastVfo;

  // The memory list. A time-out while the transceiver's channels are read
  // (first use) still shows its box centred on a cleared screen.
  if (!LoadStartupMemoryList()) return false;

  s_.startupPhase = 0;

  // Wait for the operator.
  p_.screen.Beep();
  p_.screen.Print("Press any key to continue . . .");
  WaitForKey();

  // The main screen.
  p_.screen.Clear();
  DrawSmallLogo();
  s_.boxTop = 12;
  s_.boxBottom = 24;
  s_.boxLeft = 1;
  s_.boxRight = 25;
  DrawBox();
  s_.memoryPage = 55;
  DrawMainScreen();
  ShowMenuKeys();

  // The transceiver reports every change from now on.
  SendPlain("ai1;");
  return true;
}

}  // namespace vantrel
