// End-to-end test support: a program running in a pseudo-terminal whose
// output is read through libvterm (so tests see the screen a user would see),
// radiosim on a second pseudo-terminal, and bounded subprocess runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// Where the built programs are (BIN_DIR of the build).
std::string BinPath(const std::string& name);
// Full path of a program found on PATH, or "" when it is not installed.
std::string FindOnPath(const std::string& name);

// A fresh directory under the temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A whole file written (created or truncated) and read as bytes; a file
// that cannot be read reads as "".
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

struct RunResult {
  bool timedOut = false;
  int status = -1;     // exit code, or 128 + signal number
  std::string output;  // stdout and stderr together
};
// Every program these helpers start dies with the test process, leads a
// process group of its own, and is ended together with what it started
// (when it ends, when it is stopped, and when the test ends it).

// Runs argv (argv[0] a path) with stdin from /dev/null; kills it after
// timeoutMs.
RunResult RunProgram(const std::vector<std::string>& argv, int timeoutMs);

// Polls cond every few ms until it holds or timeoutMs passed; returns cond().
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs);

enum class Key {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kUp, kDown, kLeft, kRight, kCtrlLeft, kCtrlRight,
  kAltM, kEnter, kEsc,
};

struct CellInfo {
  std::string text;  // UTF-8; " " for an empty cell
  int fg = -1;       // palette index 0-255, -1 default colour, 0x1000000 | RGB otherwise
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

// A child process on a pseudo-terminal of rows x cols with LANG=C.UTF-8 and
// TERM=xterm-256color, its output fed to a libvterm screen.
class PtyTerminal {
 public:
  explicit PtyTerminal(int rows = 25, int cols = 80);
  ~PtyTerminal();  // ends a child that still runs, with its group (SIGTERM, then SIGKILL)
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // argv[0] is a path; env entries "NAME=value" are added; workDir "" keeps
  // the current directory. Throws std::runtime_error when it cannot start.
  void Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             const std::string& workDir = "");

  // Bytes as typed.
  void Send(std::string_view bytes);
  // A key as xterm sends it (cursor keys follow the application cursor mode
  // that the program has set).
  void Press(Key key);

  // Feeds to the screen what the program has written, waiting up to waitMs
  // for the first bytes.
  void Pump(int waitMs = 0);

  // 1-based rows and columns, as the programs number them.
  std::string Row(int row);         // UTF-8 text of the row, trailing blanks kept
  std::string Screen();             // all rows, each ended by "\n"
  CellInfo Cell(int row, int col);
  bool ScreenContains(std::string_view text);

  // Pumps until cond holds or timeoutMs passed; returns cond().
  bool WaitFor(const std::function<bool()>& cond, int timeoutMs);
  bool WaitForText(std::string_view text, int timeoutMs);
  // Pumps until the child has exited; false on time-out.
  bool WaitExit(int timeoutMs);
  bool Running();
  int ExitStatus() const { return status_; }  // exit code, or 128 + signal
  pid_t pid() const { return pid_; }
  // Everything the program wrote so far, raw.
  const std::string& Output() const { return output_; }

 private:
  void Reap();
  static void OnVtermOutput(const char* s, std::size_t len, void* user);

  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
};

// radiosim on its own pseudo-terminal, running in a temporary directory of
// its own with --log into a file there. Programs reach it through device(),
// a link in that directory that is removed before the simulator stops.
class RadioSim {
 public:
  RadioSim() = default;
  ~RadioSim();  // SIGTERM and wait
  RadioSim(const RadioSim&) = delete;
  RadioSim& operator=(const RadioSim&) = delete;

  // model "ts440" or "ts940"; waits up to timeoutMs for the device path.
  // False (with a message in error()) when it does not start.
  bool Start(const std::string& model, const std::vector<std::string>& extraArgs = {},
             int timeoutMs = 5000);
  // Removes the device link and ends it with SIGTERM; returns its exit
  // status (128 + 9 after a forced kill, -1 when it was not running).
  int Stop(int timeoutMs = 3000);

  const std::string& device() const { return device_; }
  const std::string& ptyPath() const { return ptyPath_; }  // the /dev/pts name behind it
  const std::string& logPath() const { return logPath_; }
  pid_t pid() const { return pid_; }
  const std::string& error() const { return error_; }
  std::string Log() const;  // the log so far
  bool WaitForLog(std::string_view text, int timeoutMs) const;
  // Every byte received so far, in order (a program's command lines may
  // arrive split or joined in the log's chunks).
  std::string Received() const;
  bool WaitForReceived(const std::function<bool(const std::string&)>& cond, int timeoutMs) const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string device_;
  std::string ptyPath_;
  std::string logPath_;
  std::string error_;
};

// A program under test in an 80 x 25 terminal, talking to radiosim: the
// simulator's device is passed as "--device PATH" after the given arguments,
// and the program runs in a fresh working directory.
class ProgramSession {
 public:
  // programArgv[0] is a path. False (see error()) when radiosim does not start.
  bool Start(const std::vector<std::string>& programArgv, const std::string& model,
             const std::vector<std::string>& simArgs = {});
  PtyTerminal& terminal() { return terminal_; }
  RadioSim& radio() { return radio_; }
  const TempDir& workDir() const { return workDir_; }
  const std::string& error() const { return radio_.error(); }

 private:
  TempDir workDir_;
  RadioSim radio_;
  PtyTerminal terminal_;
};

// A raw client of a serial device such as radiosim's pseudo-terminal.
class SerialClient {
 public:
  explicit SerialClient(const std::string& device);  // throws when it cannot open
  ~SerialClient();
  SerialClient(const SerialClient&) = delete;
  SerialClient& operator=(const SerialClient&) = delete;
  void Write(std::string_view bytes);
  // Reads until `count` bytes came or timeoutMs passed.
  std::string Read(std::size_t count, int timeoutMs);

 private:
  int fd_ = -1;
};

}  // namespace e2e
