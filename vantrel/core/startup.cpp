// Program start: configuration file "vantrel.def", the installation prompt,
// the title screen, reading the transceiver, the memory list, the main
// screen; and the restart that runs it all again.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "common/files.h"
#include "common/serial.h"
#include "common/terminal.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"
#include "vantrel/ui/progress_line.h"

namespace vantrel {

namespace {

constexpr std::size_t kConfigRecord = 13;

// A start-up exchange that has had no answer for a second (the transceiver
// switched off, the wrong port) shows the seconds of the guard running out,
// until the answer comes or the I/O Error box takes the screen.
class StartupWaitLine : public AnswerWaitView {
 public:
  explicit StartupWaitLine(common::Screen& screen) : screen_(screen) {}
  void Waited(std::int64_t waitedMs, std::int64_t guardMs) override {
    if (waitedMs < kShownAfterMs) return;
    const int seconds = static_cast<int>((guardMs + 999) / 1000);
    if (!line_) line_.emplace(screen_, kStartupWaitPlace, "Waiting for the TS-440S to answer", seconds, " s");
    line_->Show(static_cast<int>(waitedMs / 1000), static_cast<double>(waitedMs) / static_cast<double>(guardMs));
  }
  void Ended() override { line_.reset(); }

 private:
  static constexpr std::int64_t kShownAfterMs = 1000;
  common::Screen& screen_;
  std::optional<ProgressLine> line_;
};

// With the network server the program serves unattended: a screen that asks
// for a key goes on by itself, the title after this pause, the I/O Error box
// with a new start after this many seconds.
constexpr std::int64_t kUnattendedPauseMs = 2000;
constexpr int kUnattendedRetrySeconds = 5;
// A report's line time at 4800 baud and the transceiver's delay, with room.
constexpr int kReportSettleMs = 150;

}  // namespace

Vantrel::Vantrel(common::Platform& platform, Options options)
    : p_(platform),
      options_(std::move(options)),
      keyboard_(platform.keys, platform.screen),
      link_(platform, keyboard_) {}

int Vantrel::Run() {
  try {
    for (;;) {
      try {
        ProgramStart();
        if (MainLoop()) return 0;  // QUIT
      } catch (const LinkFailure& failure) {
        // The restart point: see LinkFailure.
        operationOpen_ = false;
        startWaits_ = false;
        LinkLost();
        DrawLinkErrorBox(failure);
        if (AwaitRestartOrQuit(failure.what())) {
          UnkeyForClients();
          RestartProgram();
          return 1;
        }
      }
      RestartProgram();
    }
  } catch (const common::TerminationRequested&) {
    // SIGTERM, SIGHUP: the transmitter is not left keyed for a client.
    UnkeyForClients();
    throw;
  }
}

void Vantrel::DrawLinkErrorBox(const LinkFailure& failure) {
  const Box box = startingUp_ ? kCentredBox : kPanelBox;
  if (startingUp_) {
    p_.screen.Clear();
    DrawBox(p_.screen, box);
  } else {
    ClearBox(p_.screen, box);
  }
  for (int i = 0; i < 3; ++i) p_.screen.Beep();
  const int top = box.top;
  const int left = box.left;
  p_.screen.PrintAt(top + 1, left + 8, "I/O Error");
  if (failure.closedBy.empty()) {
    p_.screen.PrintAt(top + 3, left + 2, "The TS-440S has not");
    p_.screen.PrintAt(top + 4, left + 2, "responded to a Vantrel");
    p_.screen.PrintAt(top + 5, left + 2, "command.");
  } else {
    // The address, cut to the 22 columns of the box.
    p_.screen.PrintAt(top + 3, left + 2, "Connection closed by");
    p_.screen.PrintAt(top + 4, left + 2, failure.closedBy.substr(0, 22));
  }
  p_.screen.PrintAt(top + 7, left + 2, "Press a key when you  ");
  p_.screen.PrintAt(top + 8, left + 2, "are ready to restart");
  p_.screen.PrintAt(top + 9, left + 2, "the Vantrel.");
}

bool Vantrel::AwaitRestartOrQuit(const std::string& reason) {
  auto& sc = p_.screen;
  // The label line is free while the box is up: it says how to get out.
  // With no labels an untrapped F10 arrives as itself, not as "QUIT".
  std::array<std::string, 10> labels;
  for (int k = 1; k <= 10; ++k) {
    labels[static_cast<std::size_t>(k - 1)] = sc.KeyLabel(k);
    sc.SetKeyLabel(k, "");
  }
  const bool labelsShown = sc.LabelLineVisible();
  sc.SetLabelLineVisible(false);
  sc.PrintAt(25, 1, "Esc or F10: quit the Vantrel");
  // Any other key acknowledges, function keys included.
  DisableKeyTraps();
  std::string key;
  if (options_.server == nullptr) {
    key = WaitForKey();
  } else {
    // Unattended: a new start every few seconds, counted down in the box.
    const Box box = startingUp_ ? kCentredBox : kPanelBox;
    const std::int64_t start = p_.clock.NowMs();
    for (int left = kUnattendedRetrySeconds; left > 0 && key.empty(); --left) {
      sc.PrintAt(box.top + 11, box.left + 2, "Restart in " + std::to_string(left) + " s ");
      // The link is lost: a client's set is answered so at once.
      RefuseSetRequests(hamlib_net::RigError::kIo);
      key = WaitForKeyUntil(start + 1000 * (kUnattendedRetrySeconds - left + 1));
    }
    RefuseSetRequests(hamlib_net::RigError::kIo);
  }
  if (key == std::string(1, common::key::kEscape) || key == common::FunctionKey(10)) {
    exitMessage_ = "vantrel: " + reason + "\n";
    return true;
  }
  for (int k = 1; k <= 10; ++k) sc.SetKeyLabel(k, labels[static_cast<std::size_t>(k - 1)]);
  sc.SetLabelLineVisible(false);
  if (labelsShown) sc.SetLabelLineVisible(true);
  return false;
}

void Vantrel::Pause(int counts) {
  const std::int64_t deadline = p_.clock.NowMs() + counts;
  while (p_.clock.NowMs() < deadline) link_.Wait(deadline);
}

void Vantrel::OpenConfig() {
  configFile_.Open(kConfigFile, kConfigRecord);
  std::string record = configFile_.Read(1);
  configName_ = common::GetField(record, 0, 12);
  configPort_ = common::GetField(record, 12, 1);
}

namespace {
std::string ConfigRecord(const std::string& name, const std::string& port) {
  std::string record(kConfigRecord, ' ');
  common::SetField(record, 0, 12, name);
  common::SetField(record, 12, 1, port);
  return record;
}
}  // namespace

std::string Vantrel::WaitForKey() { return WaitForKeyUntil(common::kNever); }

std::string Vantrel::WaitForKeyUntil(std::int64_t deadlineMs) {
  for (;;) {
    std::string key = keyboard_.ReadKey();
    if (!key.empty()) return key;
    if (p_.clock.NowMs() >= deadlineMs) return "";
    // With a pull-down open the link is idle here: the server's sets go
    // out now, the pull-down stays as drawn. Sets from before it opened
    // that wait for a report are answered when it does not come. The same
    // at the start-up's last key wait, where the reports are off too.
    FinishOverdueSets();
    if (operationOpen_ || startWaits_) CarryOutSetRequests(false);
    link_.Wait(std::min({NextSetDeadline(), p_.clock.NowMs() + 1000, deadlineMs}));
  }
}

std::string Vantrel::WaitForKeyOrGoOn(std::int64_t pauseMs) {
  if (options_.server == nullptr) return WaitForKey();
  return WaitForKeyUntil(p_.clock.NowMs() + pauseMs);
}

void Vantrel::RefuseSetRequests(hamlib_net::RigError result) {
  if (options_.server == nullptr) return;
  while (const auto taken = options_.server->TakeRequest()) options_.server->Finish(taken->id, result);
}

void Vantrel::InstallationPrompt() {
  p_.screen.Clear();
  DrawBox(p_.screen, kCentredBox);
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
  configPort_ = key;
  portNumber_ = key[0] - '0';
  configFile_.Write(1, ConfigRecord(configName_, configPort_));
  configFile_.Close();
  p_.screen.Clear();
}

void Vantrel::RestartProgram() {
  restarted_ = true;
  // Sets that went out before the restart are not kept waiting through the
  // start-up for a report.
  FinishAwaitedSets([](const AwaitedSet&) { return true; }, hamlib_net::RigError::kOk);
  // Nothing of the old run may fire into the new one.
  link_.Close();
  if (memoryFile_.IsOpen()) memoryFile_.Close();
  if (configFile_.IsOpen()) configFile_.Close();
  DisableKeyTraps();
}

void Vantrel::ProgramStart() {
  // Configuration and, while no port digit is stored, the prompt.
  OpenConfig();
  if (configFile_.Length() == 0) {
    configName_ = " ";
    configPort_ = " ";
    configFile_.Write(1, ConfigRecord(configName_, configPort_));
  }
  p_.screen.Clear();
  // The menu keys show again with the main screen: until then they start
  // nothing (a restart after LOG, CNTL or the I/O Error box).
  p_.screen.SetLabelLineVisible(false);
  OpenConfig();
  const bool portStored = configPort_ == "1" || configPort_ == "2";
  // A device from the command line needs no port: the prompt is left for a
  // start without one, and the stored digit stays as it is.
  if (!portStored && !options_.deviceGiven) {
    InstallationPrompt();
  } else {
    portNumber_ = portStored ? configPort_[0] - '0' : 0;
    configFile_.Close();
    p_.screen.Clear();
  }

  // The title screen, except on the restart after LOG or CNTL.
  if (!shellReturned_) {
    DrawTitleScreen();
  } else {
    shellReturned_ = false;
  }

  // Initial state.
  quitRequested_ = false;
  operationOpen_ = false;
  startingUp_ = true;
  // Until the operator is asked for a key, a long wait for an answer shows.
  StartupWaitLine waitLine(p_.screen);
  struct WaitShown {
    Link& link;
    ~WaitShown() { link.SetAnswerWaitView(nullptr); }
  } waitShown{link_};
  link_.SetAnswerWaitView(&waitLine);
  // Nothing read yet in this start: the first status update rebuilds every
  // line it reads.
  model_.split = false;
  for (auto& vfo : model_.vfo) vfo.hz.reset();
  model_.channelHalves = {};
  display_.StartAfresh();

  // The port, and the transceiver's own reports off while it is read.
  const std::string device = options_.deviceGiven ? options_.device
                                                 : (portNumber_ == 2 ? "/dev/ttyS1" : "/dev/ttyS0");
  // Esc or F10 while a network device connects end the program at once,
  // with the message of the abandoned connection; other keys stay waiting.
  const int quitTrap = common::trap::FunctionKey(10);
  const common::TrapState quitTrapState = keyboard_.Trap(quitTrap);
  keyboard_.SetTrap(quitTrap, common::TrapState::kHeld);  // F10 as itself, not its label
  bool quit = false;
  p_.serial.SetOpenInterrupt([&] {
    keyboard_.Pump();
    quit = quit || keyboard_.Pending(quitTrap) || keyboard_.Holds(std::string(1, common::key::kEscape));
    return quit;
  });
  struct OpenEnded {
    common::SerialPort& serial;
    ~OpenEnded() { serial.SetOpenInterrupt(nullptr); }
  } openEnded{p_.serial};
  try {
    link_.Open(device);
  } catch (const common::SerialError& e) {
    // At the first start the message ends the program. At a restart (an
    // adapter pulled for a moment) the session is kept: the box, and a new
    // try at each key, or Esc to end it.
    if (!restarted_ || quit) throw;
    throw LinkFailure(e.what());
  }
  keyboard_.SetTrap(quitTrap, quitTrapState);
  SendWithLineEnd("ai0;");
  // At a restart a report of the run before may still be on its way (the
  // transceiver sends one for "ai1;"): it is let in before the first
  // exchange, which sets it aside, so that it is not taken for an answer.
  if (restarted_) Pause(kReportSettleMs);

  // The current state, and the modes of both VFOs: the other VFO (or, in
  // memory mode, both) is selected for a moment and read.
  using kenwood::IfReport;
  using kenwood::Vfo;
  const IfReport first = SendCommand<IfReport>("if;");
  model_.status = first;
  model_.split = first.split;
  if (first.function == kenwood::Function::kMemory) {
    SendPlain(LowerFunctionCommand(Vfo::kB));
    model_.vfoState(Vfo::kB).mode = SendCommand<IfReport>("if;").mode;
    SendPlain(LowerFunctionCommand(Vfo::kA));
    model_.vfoState(Vfo::kA).mode = SendCommand<IfReport>("if;").mode;
    model_.lastVfo = Vfo::kA;
    SendPlain(LowerFunctionCommand(kenwood::Function::kMemory));
  } else {
    const Vfo inUse = *model_.VfoInUse();
    const Vfo other = kenwood::OtherVfo(inUse);
    model_.lastVfo = inUse;
    model_.vfoState(inUse).mode = first.mode;
    SendPlain(LowerFunctionCommand(other));
    model_.vfoState(other).mode = SendCommand<IfReport>("if;").mode;
    SendPlain(LowerFunctionCommand(inUse));
  }

  // The memory list. A time-out while the transceiver's channels are read
  // (first use) still shows its box centred on a cleared screen.
  LoadStartupMemoryList();

  startingUp_ = false;
  link_.SetAnswerWaitView(nullptr);

  // Wait for the operator; with the network server only for a moment. The
  // link is idle meanwhile: the server is shown the transceiver as it is
  // now, and its sets are carried out.
  startWaits_ = true;
  if (options_.server != nullptr) {
    linkLive_ = true;
    PublishAsked();
  }
  p_.screen.Beep();
  p_.screen.Print("Press any key to continue . . .");
  WaitForKeyOrGoOn(kUnattendedPauseMs);
  startWaits_ = false;

  // The main screen.
  p_.screen.Clear();
  DrawSmallLogo();
  DrawBox(p_.screen, kPanelBox);
  memory_.page = 55;
  DrawMainScreen();
  ShowMenuKeys();

  // The transceiver reports every change from now on.
  SendPlain("ai1;");
}

}  // namespace vantrel
