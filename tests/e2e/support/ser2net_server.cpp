#include "tests/e2e/support/ser2net_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <utility>

namespace e2e {

namespace {

std::int64_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool CanBind(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// A free port outside the kernel's range for outgoing connections, so that
// no connection made meanwhile can take it between a stop and a restart.
int PickPort() {
  int low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  int first = 10000, last = low - 1;
  if (last - first < 1000) {
    first = high + 1;
    last = 65535;
  }
  if (last - first < 1000) first = 1024;
  static std::mt19937 random(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(Now()));
  std::uniform_int_distribution<int> pick(first, last);
  for (int i = 0; i < 100; ++i) {
    const int port = pick(random);
    if (CanBind(port)) return port;
  }
  return 0;
}

// Socket inodes of the listening TCP sockets on a port.
std::set<std::string> ListeningInodes(int port) {
  std::set<std::string> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const auto colon = local.rfind(':');
      if (state != "0A" || colon == std::string::npos) continue;
      if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) inodes.insert(inode);
    }
  }
  return inodes;
}

}  // namespace

std::string Ser2netServer::Program() {
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  std::stringstream list(path ? path : "");
  for (std::string dir; std::getline(list, dir, ':');) {
    if (!dir.empty()) dirs.push_back(dir);
  }
  dirs.push_back("/usr/sbin");
  dirs.push_back("/usr/local/sbin");
  for (const std::string& dir : dirs) {
    const std::string candidate = dir + "/ser2net";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

Ser2netServer::Ser2netServer(std::string device, Accepter accepter, std::string line, std::string workDir)
    : device_(std::move(device)),
      accepter_(accepter),
      line_(std::move(line)),
      workDir_(std::filesystem::absolute(workDir).string()) {}

Ser2netServer::~Ser2netServer() { Stop(); }

std::string Ser2netServer::Url() const {
  return std::string(accepter_ == Accepter::kRfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" +
         std::to_string(port_);
}

std::string Ser2netServer::Configuration() const {
  const std::string accepter = accepter_ == Accepter::kRfc2217 ? "telnet(rfc2217),tcp" : "tcp";
  return "%YAML 1.1\n"
         "---\n"
         "connection: &radio\n"
         "  accepter: " + accepter + ",127.0.0.1," + std::to_string(port_) + "\n"
         "  connector: serialdev," + device_ + "," + line_ + ",local\n"
         "  options:\n"
         "    kickolduser: true\n";
}

std::string Ser2netServer::Log() const { return ReadAll(workDir_ + "/ser2net.log"); }

bool Ser2netServer::Listening() const {
  const std::set<std::string> inodes = ListeningInodes(port_);
  if (inodes.empty()) return false;
  const std::string fdDir = "/proc/" + std::to_string(pid_) + "/fd";
  DIR* dir = ::opendir(fdDir.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dir)) {
    char target[64];
    const std::string link = fdDir + "/" + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string text(target, static_cast<std::size_t>(n));
    if (text.rfind("socket:[", 0) == 0 && inodes.count(text.substr(8, text.size() - 9))) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

bool Ser2netServer::StartOnce(int timeoutMs) {
  const std::string program = Program();
  if (program.empty()) {
    error_ = "ser2net is not installed";
    return false;
  }
  const std::string config = workDir_ + "/ser2net.yaml";
  std::ofstream(config, std::ios::trunc) << Configuration();
  const std::string log = workDir_ + "/ser2net.log";
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error_ = "fork failed";
    return false;
  }
  if (pid == 0) {
    // Dies with the test, even when the test is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    if (::chdir(workDir_.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(program.c_str(), "ser2net", "-d", "-c", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  pid_ = pid;
  const std::size_t logBefore = Log().size();
  const std::int64_t deadline = Now() + timeoutMs;
  while (Now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "ser2net ended at start: " + Log().substr(logBefore);
      return false;
    }
    if (Listening()) return true;
    const std::string said = Log().substr(logBefore);
    if (said.find("Unable to startup network port") != std::string::npos) {
      Stop();
      error_ = "ser2net cannot listen on port " + std::to_string(port_) + ": " + said;
      return false;
    }
    ::usleep(5000);
  }
  Stop();
  error_ = "ser2net did not listen on port " + std::to_string(port_) + " within " +
           std::to_string(timeoutMs) + " ms: " + Log().substr(logBefore);
  return false;
}

bool Ser2netServer::Start(int timeoutMs) {
  Stop();
  const std::int64_t deadline = Now() + timeoutMs;
  const bool fresh = port_ == 0;
  for (int attempt = 0; attempt < 5 && Now() < deadline; ++attempt) {
    if (fresh) port_ = PickPort();
    if (port_ == 0) {
      error_ = "no free port";
      return false;
    }
    if (StartOnce(static_cast<int>(deadline - Now()))) return true;
    if (!fresh) ::usleep(100 * 1000);  // the same port: give it a moment
  }
  return false;
}

void Ser2netServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  const std::int64_t deadline = Now() + 1000;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (Now() >= deadline) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    ::usleep(2000);
  }
  pid_ = -1;
}

void PrintTo(Ser2netServer::Accepter accepter, std::ostream* os) {
  *os << (accepter == Ser2netServer::Accepter::kRfc2217 ? "RFC 2217" : "raw TCP");
}

}  // namespace e2e
