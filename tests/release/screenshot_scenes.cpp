#include "tests/release/screenshot_scenes.h"

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "tests/e2e/support/pty_terminal.h"
#include "tests/release/svg_screen.h"

namespace screenshots {
namespace {

using e2e::Key;
using e2e::ProgramSession;
using e2e::PtyTerminal;

constexpr int kRows = 25;
constexpr int kCols = 80;

void Expect(PtyTerminal& term, bool reached, const std::string& what) {
  if (!reached) throw std::runtime_error("did not reach " + what + "; the screen was:\n" + term.Screen());
}

void ExpectText(PtyTerminal& term, const std::string& text, int timeoutMs) {
  Expect(term, term.WaitForText(text, timeoutMs), "\"" + text + "\"");
}

void StartSession(ProgramSession& session, const std::string& program, const std::string& model) {
  if (!session.Start({e2e::BinPath(program)}, model)) {
    throw std::runtime_error("radiosim did not start: " + session.error());
  }
}

// vantrel's first start in an empty directory, up to the title screen with
// the memory channels read.
void VantrelToTitle(ProgramSession& session) {
  StartSession(session, "vantrel", "ts440");
  PtyTerminal& term = session.terminal();
  Expect(term,
         term.WaitFor([&] { return term.ScreenContains("INSTALLATION") ||
                                   term.ScreenContains("THE 440 VANTREL"); },
                      10000),
         "the installation prompt or the title");
  if (term.ScreenContains("INSTALLATION")) term.Send("1");
  ExpectText(term, "Press any key to continue . . .", 20000);
}

void VantrelToMainScreen(ProgramSession& session) {
  VantrelToTitle(session);
  PtyTerminal& term = session.terminal();
  term.Send(" ");
  ExpectText(term, "14.195.00 USB", 10000);
  ExpectText(term, "1SELECT", 5000);
}

// Presses a menu key until its pull-down shows: a key pressed while a status
// update reads the transceiver may be typed as its label and dropped.
void OpenMenu(PtyTerminal& term, Key key, const std::string& title) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    term.Press(key);
    if (term.WaitForText(title, 1500)) return;
  }
  Expect(term, false, "the pull-down \"" + title + "\"");
}

void Ts940ctlToMainScreen(ProgramSession& session) {
  StartSession(session, "ts940ctl", "ts940");
  PtyTerminal& term = session.terminal();
  ExpectText(term, "Hit any key to continue.", 10000);
  term.Send(" ");
  ExpectText(term, "Kenwood TS940S Controller", 10000);
  ExpectText(term, "V-B  7.050.00", 10000);
  ExpectText(term, "V-A 14.195.00", 5000);
  ExpectText(term, "Frequency  14.195.00", 5000);
}

struct SceneDriver {
  Scene scene;
  std::function<void(ProgramSession&)> drive;
};

const std::vector<SceneDriver>& SceneDrivers() {
  static const std::vector<SceneDriver> scenes = {
      {{"vantrel-title", "vantrel: the title screen at start-up"}, VantrelToTitle},
      {{"vantrel-main", "vantrel: the main screen, with the status display and the memory list"},
       VantrelToMainScreen},
      {{"vantrel-pulldown", "vantrel: the FREQ pull-down, a frequency being typed for VFO A"},
       [](ProgramSession& session) {
         VantrelToMainScreen(session);
         PtyTerminal& term = session.terminal();
         OpenMenu(term, Key::kF2, "Source Frequency");
         term.Send("A");
         ExpectText(term, "TR A:", 5000);
         term.Send("14.250");
         ExpectText(term, "TR A: 14.250", 5000);
       }},
      {{"vantrel-files", "vantrel: FILES List, the memory files of the working directory"},
       [](ProgramSession& session) {
         VantrelToMainScreen(session);
         for (const char* name : {"CONTEST.MRY", "FIELDDAY.MRY", "PORTABLE.MRY"}) {
           std::filesystem::copy_file(session.workDir().File("DEFAULT.MRY"),
                                      session.workDir().File(name));
         }
         PtyTerminal& term = session.terminal();
         OpenMenu(term, Key::kF6, "Memory Files");
         term.Send("L");
         ExpectText(term, "List of Files", 5000);
         ExpectText(term, "Press a key . . .", 5000);
       }},
      {{"ts940ctl-main", "ts940ctl: the main screen, with both VFOs and the key legend"},
       Ts940ctlToMainScreen},
      {{"ts940ctl-error", "ts940ctl: the error screen after the interface went away"},
       [](ProgramSession& session) {
         Ts940ctlToMainScreen(session);
         // The interface goes away: the device-fault screen.
         session.radio().Stop();
         ExpectText(session.terminal(), "HIT ANY KEY TO RESUME", 10000);
       }},
  };
  return scenes;
}

}  // namespace

const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = [] {
    std::vector<Scene> all;
    for (const SceneDriver& driver : SceneDrivers()) all.push_back(driver.scene);
    return all;
  }();
  return scenes;
}

std::string Shoot(const std::string& name) {
  for (const SceneDriver& driver : SceneDrivers()) {
    if (driver.scene.name != name) continue;
    ProgramSession session;
    driver.drive(session);
    return ScreenToSvg(session.terminal(), kRows, kCols, driver.scene.description);
  }
  throw std::runtime_error("no scene named " + name);
}

}  // namespace screenshots
