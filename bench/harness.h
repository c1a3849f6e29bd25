// Drives the real programs for the benchmarks and the fault soak: a program
// runs in a pseudo-terminal of 80 x 25 whose output is read through libvterm,
// and its serial device is a second pseudo-terminal served by the simulated
// transceiver (the same SimulatedLink that radiosim serves), so that the
// bytes on the wire can be timed and faults injected at the device level.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_link.h"

struct VTerm;
struct VTermScreen;

namespace bench {

// Monotonic microseconds.
std::int64_t NowUs();

// xterm key sequences.
namespace keys {
inline const char* kRight = "\x1b[C";
inline const char* kLeft = "\x1b[D";
inline const char* kUp = "\x1b[A";
inline const char* kDown = "\x1b[B";
std::string F(int n);  // F1-F10
}  // namespace keys

class ProgramPty {
 public:
  // Starts argv[0] with its arguments in a new pseudo-terminal, in directory cwd.
  ProgramPty(const std::vector<std::string>& argv, const std::string& cwd);
  ~ProgramPty();
  ProgramPty(const ProgramPty&) = delete;
  ProgramPty& operator=(const ProgramPty&) = delete;

  int Fd() const { return master_; }
  pid_t Pid() const { return pid_; }
  void Send(std::string_view bytes);
  // Reads whatever output is there into the screen; false at end of output.
  bool Drain();
  // Text of a screen row (1-25) as UTF-8, trailing blanks kept.
  std::string Row(int row) const;
  std::string Text(int row, int col, int len) const;
  std::string Dump() const;
  // Whether the text occurs anywhere on the screen.
  bool Shows(std::string_view text) const;

  // True while the process runs; afterwards ExitStatus() is the waitpid status.
  bool Alive();
  int ExitStatus() const { return status_; }
  // Ends the process: SIGTERM, then SIGKILL after graceMs.
  void Stop(int graceMs = 2000);

  // The terminal settings of the pseudo-terminal as the program left them.
  termios Settings() const;
  // Raw output received so far (its last 64 KiB).
  const std::string& OutputTail() const { return tail_; }

  // CPU time used (ns, /proc/PID/schedstat), resident and peak resident size (KiB).
  std::int64_t CpuNs() const;
  long RssKb() const;
  long PeakRssKb() const;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = 0;
  bool exited_ = false;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string tail_;
};

// A simulated transceiver served on a pseudo-terminal, reachable by the
// program through a symbolic link that survives unplugging.
class SerialSim {
 public:
  struct Chunk {
    std::int64_t us;    // NowUs() when the chunk moved
    bool fromProgram;   // written by the program (true) or sent by the transceiver
    std::string bytes;
  };

  SerialSim(sim::Model model, const sim::LinkOptions& options, const std::string& linkPath);
  ~SerialSim();

  const std::string& Path() const { return linkPath_; }
  sim::SimulatedLink& Link() { return *link_; }
  int Fd() const { return master_; }
  // Link time: milliseconds since the simulator started.
  std::int64_t NowMs() const;
  // Moves bytes both ways; call when the descriptor is readable or a transmit is due.
  void Service();
  // Milliseconds until the next byte is due (-1: none).
  int TimeoutMs() const;

  // The device goes away (both ends closed, the link removed) and comes back
  // as a new pseudo-terminal under the same link name.
  void Unplug();
  void Plug();
  bool Plugged() const { return master_ >= 0; }

  // Every chunk, when recording.
  bool record = false;
  std::vector<Chunk> traffic;
  std::function<void(const Chunk&)> onChunk;
  std::uint64_t bytesFromProgram = 0, bytesToProgram = 0;

 private:
  void Open();
  void Note(bool fromProgram, std::string_view bytes);

  std::unique_ptr<sim::SimulatedLink> link_;
  std::string linkPath_;
  int master_ = -1;
  int slave_ = -1;
  std::int64_t startUs_;
  std::string unsent_;
};

// Services the program's terminal and the simulator until cond() holds or
// timeoutMs have passed; returns cond(). cond may be empty (just wait).
bool RunUntil(ProgramPty& program, SerialSim* serial, const std::function<bool()>& cond,
              int timeoutMs);
inline void RunFor(ProgramPty& program, SerialSim* serial, int ms) {
  RunUntil(program, serial, nullptr, ms);
}

// A fresh scratch directory (removed with its files by the destructor).
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

// CPU time of a process in ns, all its threads (rigctld has one per client):
// the sum of /proc/PID/task/*/schedstat, else /proc/PID/stat in clock ticks.
std::int64_t ProcessCpuNs(int pid);

}  // namespace bench
