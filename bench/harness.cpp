/*
 * Runs a program on a pseudo-terminal whose output feeds a libvterm screen, and serves a simulated
 * transceiver on a second pseudo-terminal that takes the place of the serial device. There are no
 * threads: RunUntil polls both masters, then calls Drain and Service, so output and simulated
 * traffic move only while a caller is in it or calls those itself. Both masters are non-blocking,
 * which lets the two read until nothing is left. Failing to create a terminal, link or scratch
 * directory throws with the errno text.
 */
#include "bench/harness.h"

#include "common/cp437.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

std::int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// n counts from 1 and must not exceed 10: F(10) picks index 9, "\x1b[21~". The codes skip 16
// between F5 and F6, hence a table.
std::string keys::F(int n) {
  static const char* const kSeq[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                                     "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  return kSeq[n - 1];
}

namespace {

// Reads errno itself, so call it straight after the failing call, before anything else can
// overwrite it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Raw mode passes bytes unchanged and turns echo off; with echo on, what the simulator sends would
// come back to it as if the program had written it.
void SetRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  cfsetispeed(&tio, B4800);
  cfsetospeed(&tio, B4800);
  tcsetattr(fd, TCSANOW, &tio);
}

// The colon must follow the name directly, so a longer field with the same beginning does not
// match. Gives -1 when the process or the field is missing.
long StatusField(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  std::size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::strtol(line.c_str() + n + 1, nullptr, 10);
    }
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- ProgramPty

ProgramPty::ProgramPty(const std::vector<std::string>& argv, const std::string& cwd) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) Fail("forkpty");
  if (pid_ == 0) {
    // The child leaves through _exit, so that the parent's exit handlers and copied stdio buffers
    // are not run or flushed twice. execv does not search PATH, and a relative argv[0] is resolved
    // from cwd because chdir comes first.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  vt_ = vterm_new(25, 80);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // Answers to terminal queries go back to the program.
  vterm_output_set_callback(
      vt_,
      [](const char* s, std::size_t len, void* user) {
        // Runs inside vterm_input_write, hence during Drain. The stored pointer stays valid
        // because the class cannot be copied or moved.
        auto* self = static_cast<ProgramPty*>(user);
        if (self->master_ >= 0) {
          ssize_t n = write(self->master_, s, len);
          (void)n;
        }
      },
      this);
}

ProgramPty::~ProgramPty() {
  // Stop drains output into vt_ through master_, so both must outlive it.
  Stop(500);
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

// When the terminal's input queue is full, draining the output lets a program that is blocked on
// writing get back to reading its keys.
void ProgramPty::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;  // the program is gone
    } else {
      Drain();
    }
  }
}

bool ProgramPty::Drain() {
  char buf[8192];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      tail_.append(buf, static_cast<std::size_t>(n));
      if (tail_.size() > 65536) tail_.erase(0, tail_.size() - 65536);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;  // EIO: the program has closed the terminal
  }
}

std::string ProgramPty::Row(int row) const { return Text(row, 1, 80); }

// Row and column count from 1, libvterm's from 0. The range is clipped at the right edge: Text(1,
// 78, 10) gives columns 78 to 80. Empty cells become blanks, which keeps later text in its column.
std::string ProgramPty::Text(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c <= 80; ++c) {
    VTermScreenCell cell{};
    VTermPos pos{row - 1, c - 1};
    vterm_screen_get_cell(screen_, pos, &cell);
    if (cell.chars[0] == 0) {
      out += ' ';
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
        common::AppendUtf8(out, static_cast<char32_t>(cell.chars[i]));
      }
    }
  }
  return out;
}

std::string ProgramPty::Dump() const {
  std::string out;
  for (int r = 1; r <= 25; ++r) {
    char num[8];
    std::snprintf(num, sizeof num, "%2d|", r);
    out += num + Row(r) + "|\n";
  }
  return out;
}

// Searches row by row, so text that wraps onto the next row is not found.
bool ProgramPty::Shows(std::string_view text) const {
  for (int r = 1; r <= 25; ++r) {
    if (Row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

// A child's status can be collected just once, so it is kept here, and exited_ prevents another
// wait on a process id that may since have been reused.
bool ProgramPty::Alive() {
  if (exited_) return false;
  int st = 0;
  pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    exited_ = true;
    status_ = st;
    return false;
  }
  return true;
}

void ProgramPty::Stop(int graceMs) {
  if (!Alive()) return;
  kill(pid_, SIGTERM);
  for (int waited = 0; waited < graceMs; waited += 10) {
    // A program blocked on a full terminal could not finish its shutdown, so output is read during
    // the grace period too.
    Drain();
    if (!Alive()) return;
    usleep(10000);
  }
  kill(pid_, SIGKILL);
  int st = 0;
  waitpid(pid_, &st, 0);
  exited_ = true;
  status_ = st;
}

// On Linux the master reports the settings of the slave side, so this still works after the
// program has ended.
termios ProgramPty::Settings() const {
  termios tio{};
  tcgetattr(master_, &tio);
  return tio;
}

// The first number in schedstat is the time on the CPU, here of the main thread; ProcessCpuNs adds
// up all threads. Stays -1 if the file cannot be read.
std::int64_t ProgramPty::CpuNs() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

long ProgramPty::RssKb() const { return StatusField(pid_, "VmRSS"); }
long ProgramPty::PeakRssKb() const { return StatusField(pid_, "VmHWM"); }

// ----------------------------------------------------------------- SerialSim

SerialSim::SerialSim(sim::Model model, const sim::LinkOptions& options, const std::string& linkPath)
    : link_(sim::MakeSimulatedLink(model, options)), linkPath_(linkPath), startUs_(NowUs()) {
  Open();
}

SerialSim::~SerialSim() {
  Unplug();
}

void SerialSim::Open() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) Fail("openpty");
  // The slave stays open here too, so the master keeps working while the
  // program closes and reopens the device (as radiosim does).
  SetRaw(slave_);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Programs started later must not inherit either end, or unplugging would
  // leave the device alive through them.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  const char* name = ttyname(slave_);
  if (!name) Fail("ttyname");
  // Renaming over the old link replaces it in one step, so the path never goes missing in between.
  // The unlink clears a leftover that would make symlink fail.
  std::string tmp = linkPath_ + ".new";
  unlink(tmp.c_str());
  if (symlink(name, tmp.c_str()) != 0) Fail("symlink " + tmp);
  if (rename(tmp.c_str(), linkPath_.c_str()) != 0) Fail("rename " + tmp);
}

// link_ and startUs_ are kept, so the transceiver's state and clock run on across a later Plug.
// Does nothing when already unplugged, as the destructor may find it.
void SerialSim::Unplug() {
  if (master_ < 0) return;
  unlink(linkPath_.c_str());
  close(master_);
  close(slave_);
  master_ = slave_ = -1;
  unsent_.clear();
}

void SerialSim::Plug() {
  if (master_ >= 0) return;
  Open();
}

std::int64_t SerialSim::NowMs() const { return (NowUs() - startUs_) / 1000; }

void SerialSim::Note(bool fromProgram, std::string_view bytes) {
  if (bytes.empty()) return;
  Chunk c{NowUs(), fromProgram, std::string(bytes)};
  (fromProgram ? bytesFromProgram : bytesToProgram) += bytes.size();
  // The callback must come before the move below, which empties the chunk.
  if (onChunk) onChunk(c);
  if (record) traffic.push_back(std::move(c));
}

void SerialSim::Service() {
  std::int64_t now = NowMs();
  if (master_ >= 0) {
    char buf[1024];
    for (;;) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      std::string_view bytes(buf, static_cast<std::size_t>(n));
      Note(true, bytes);
      link_->Receive(bytes, NowMs());
    }
  }
  // The time is taken again after the reads, so an answer already due to what was just received
  // can leave in this same call.
  now = NowMs();
  std::string out = link_->Transmit(now);
  if (master_ < 0) return;  // unplugged: what the transceiver sends is lost
  if (!out.empty()) unsent_ += out;
  if (!unsent_.empty()) {
    // A short write leaves the rest in unsent_, and TimeoutMs then asks for another try after 1
    // ms. Only bytes that really moved are noted.
    ssize_t n = write(master_, unsent_.data(), unsent_.size());
    if (n > 0) {
      Note(false, std::string_view(unsent_).substr(0, static_cast<std::size_t>(n)));
      unsent_.erase(0, static_cast<std::size_t>(n));
    }
  }
}

int SerialSim::TimeoutMs() const {
  if (!unsent_.empty()) return 1;
  std::int64_t next = link_->NextTransmitMs();
  if (next == common::kNever) return -1;
  // An overdue transmit gives 0, and the upper limit keeps the value within an int.
  return static_cast<int>(std::clamp<std::int64_t>(next - NowMs(), 0, 1000));
}

// ------------------------------------------------------------------ RunUntil

bool RunUntil(ProgramPty& program, SerialSim* serial, const std::function<bool()>& cond,
              int timeoutMs) {
  std::int64_t end = NowUs() + static_cast<std::int64_t>(timeoutMs) * 1000;
  for (;;) {
    if (cond && cond()) return true;
    std::int64_t now = NowUs();
    if (now >= end) return cond ? cond() : true;
    // Rounds up: 300 us left gives (300 + 999) / 1000 = 1 ms, where rounding down would give 0 and
    // spin until the end.
    int wait = static_cast<int>((end - now + 999) / 1000);
    pollfd fds[2];
    int n = 0;
    fds[n++] = {program.Fd(), POLLIN, 0};
    if (serial && serial->Fd() >= 0) fds[n++] = {serial->Fd(), POLLIN, 0};
    if (serial) {
      int t = serial->TimeoutMs();
      if (t >= 0) wait = std::min(wait, t);
    }
    // cond may depend on something that wakes no descriptor, so it is tested again after 50 ms at
    // the latest.
    wait = std::min(wait, 50);
    poll(fds, static_cast<nfds_t>(n), wait);
    if (!program.Drain()) {
      // Output closed: the program has ended; keep the simulator going briefly.
      if (!program.Alive()) return cond ? cond() : true;
    }
    if (serial) serial->Service();
  }
}

// ---------------------------------------------------------------- ScratchDir

ScratchDir::ScratchDir(const std::string& tag) {
  std::string base = std::filesystem::temp_directory_path().string() + "/" + tag + ".XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) Fail("mkdtemp");
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::int64_t ProcessCpuNs(int pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::int64_t total = 0;
  bool found = false;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
    std::ifstream sched(task.path() / "schedstat");
    long long ns = 0;
    // A thread may end between the listing and this read; it is then skipped.
    if (sched >> ns) {
      total += ns;
      found = true;
    }
  }
  if (found) return total;
  std::ifstream stat(proc + "/stat");
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  // Multiplying first keeps the fraction: at 100 ticks a second, 120 + 30 ticks give 1,500,000,000
  // ns.
  return (utime + stime) * 1'000'000'000LL / sysconf(_SC_CLK_TCK);
}

}  // namespace bench
