#include "tests/release/release_tools.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace release {

const std::vector<std::string>& Programs() {
  static const std::vector<std::string> programs = {"vantrel", "ts940ctl", "radiosim"};
  return programs;
}

std::string Tool(const std::string& name) { return e2e::FindOnPath(name); }

std::string Missing(const std::string& tool, const std::string& package) {
  return tool + " is not installed (Debian package " + package + ", which scripts/test installs)";
}

e2e::RunResult Execute(std::vector<std::string> argv, int timeoutMs) {
  if (!argv.empty() && argv[0].find('/') == std::string::npos) {
    const std::string path = Tool(argv[0]);
    if (!path.empty()) argv[0] = path;
  }
  return e2e::RunProgram(argv, timeoutMs);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st{};
  return IsFile(path) && stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) != 0;
}

std::string VersionLine(const std::string& program) {
  return program + " (" PACKAGE_NAME ") " PROJECT_VERSION "\n";
}

}  // namespace release
