// The configuration file under the command line: where it is looked for,
// which of the two wins, and every fault of the file named by file and line
// before anything else happens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/app.h"
#include "common/config_file.h"
#include "tests/common/parse_args.h"
#include "tests/common/temp_dir.h"

namespace common {
namespace {

// A home directory of its own for each test, with XDG_CONFIG_HOME unset.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {Saved("HOME"), Saved("XDG_CONFIG_HOME")};
    home_ = dir_.File("home");
    std::filesystem::create_directories(home_ + "/.config/kenwood-cat");
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    info_ = AppInfo{"vantrel", "Operates a Kenwood TS-440S.", "/dev/ttyS0", false, true};
    info_.valueOptions = {{"--log-command", "CMD", "command line of F7", "LOG"},
                          {"--save-memory", "FILE", "a later option", ""}};
    info_.flagOptions = {{"--force", "a later flag"}};
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  static std::pair<std::string, std::optional<std::string>> Saved(const char* name) {
    const char* v = std::getenv(name);
    return {name, v ? std::optional<std::string>(v) : std::nullopt};
  }

  std::string DefaultFile() const { return home_ + "/.config/kenwood-cat/config"; }
  static void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
  }

  using Result = testing::ParsedArgs;
  Result Run(std::vector<std::string> args) { return testing::ParseArgs(info_, std::move(args)); }

  testing::TempDir dir_;
  std::string home_;
  AppInfo info_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ConfigTest, TheCommandLineWinsOverTheFileAndEveryLongOptionIsAKey) {
  Write(DefaultFile(),
        "; the station's settings\n"
        "[ts940ctl]\n"
        "device = /dev/ttyS7\n"
        "[vantrel]\n"
        "# comment\n"
        "device = /dev/ttyUSB0\n"
        "listen = 4532\n"
        "log-command = tlf -r\n"
        "save-memory = radio.csv\n"
        "force = yes\n"
        "trace : /tmp/x.trace\n");
  struct Row {
    std::vector<std::string> args;
    std::string device, listen, log, trace;
    bool force, fromFile;
  } rows[] = {
      {{}, "/dev/ttyUSB0", "4532", "tlf -r", "/tmp/x.trace", true, true},
      {{"--device", "/dev/ttyS1", "--listen=4600", "--log-command", "xlog"},
       "/dev/ttyS1", "4600", "xlog", "/tmp/x.trace", true, true},
      {{"--no-config"}, "", "", "LOG", "", false, false},
      {{"--no-config", "--trace", "t"}, "", "", "LOG", "t", false, false},
  };
  for (const Row& row : rows) {
    Result r = Run(row.args);
    ASSERT_FALSE(r.code.has_value()) << r.err;
    EXPECT_EQ(r.options.device, row.device);
    EXPECT_EQ(r.options.deviceGiven, !row.device.empty());  // counts as given for the port question
    EXPECT_EQ(r.options.listen ? std::to_string(r.options.listen->port) : "", row.listen);
    EXPECT_EQ(r.options.values["--log-command"], row.log);
    EXPECT_EQ(r.options.trace, row.trace);
    EXPECT_EQ(r.options.flags["--force"], row.force);
    EXPECT_EQ(r.options.values["--save-memory"], row.fromFile ? "radio.csv" : "");
    EXPECT_EQ(r.options.configFile, row.fromFile ? DefaultFile() : "");
  }
  // ts940ctl reads its own section of the same file.
  info_ = AppInfo{"ts940ctl", "Operates a Kenwood TS-940S.", "/dev/ttyS0", true, true};
  Result r = Run({});
  ASSERT_FALSE(r.code.has_value()) << r.err;
  EXPECT_EQ(r.options.device, "/dev/ttyS7");
}

TEST_F(ConfigTest, WhereTheFileIsLookedFor) {
  Write(dir_.File("other"), "[vantrel]\nno-handshake = yes\ndevice = /dev/ttyS2\n");
  Write(dir_.File("xdg.conf"), "[vantrel]\ndevice = /dev/ttyS3\n");
  info_.hasNoHandshake = true;
  // No file at all: nothing is read, and that is no error.
  Result r = Run({});
  ASSERT_FALSE(r.code.has_value()) << r.err;
  EXPECT_FALSE(r.options.deviceGiven);
  r = Run({"--config", dir_.File("other")});
  ASSERT_FALSE(r.code.has_value()) << r.err;
  EXPECT_EQ(r.options.device, "/dev/ttyS2");
  EXPECT_TRUE(r.options.noHandshake);
  std::filesystem::create_directories(dir_.File("xdg/kenwood-cat"));
  std::filesystem::copy_file(dir_.File("xdg.conf"), dir_.File("xdg/kenwood-cat/config"));
  ::setenv("XDG_CONFIG_HOME", dir_.File("xdg").c_str(), 1);
  r = Run({});
  ASSERT_FALSE(r.code.has_value()) << r.err;
  EXPECT_EQ(r.options.device, "/dev/ttyS3");
  EXPECT_EQ(DefaultConfigPath(), dir_.File("xdg/kenwood-cat/config"));
  // A link to a file inside the home is followed.
  std::filesystem::copy_file(dir_.File("other"), home_ + "/station.conf");
  std::filesystem::create_symlink(home_ + "/station.conf", home_ + "/link.conf");
  r = Run({"--config=" + home_ + "/link.conf"});
  ASSERT_FALSE(r.code.has_value()) << r.err;
  EXPECT_EQ(r.options.device, "/dev/ttyS2");
}

TEST_F(ConfigTest, EveryFaultNamesFileAndLineAndStopsWithTwo) {
  const std::string f = DefaultFile();
  std::filesystem::create_symlink(dir_.File("outside"), home_ + "/outside-link");
  Write(dir_.File("outside"), "[vantrel]\n");
  struct Row {
    std::string text;
    std::vector<std::string> args;
    std::string error;  // after "vantrel: "; FILE stands for the file's path
  } rows[] = {
      {"[vantrel]\n\n\n\n\n\ndevcie = /dev/ttyS0\n", {}, "FILE:7: unknown key 'devcie' in [vantrel]"},
      {"[vantrel]\nconfig = x\n", {}, "FILE:2: unknown key 'config' in [vantrel]"},
      {"[vantrel]\nno-handshake = yes\n", {}, "FILE:2: unknown key 'no-handshake' in [vantrel]"},
      {"[vantrl]\n", {}, "FILE:1: unknown section [vantrl]"},
      {"device = /dev/ttyS0\n", {}, "FILE:1: key 'device' before the first [section]"},
      {"[vantrel]\njust words\n", {}, "FILE:2: expected [section], key = value or a comment"},
      {"[vantrel\n", {}, "FILE:1: expected [section], key = value or a comment"},
      {"[vantrel]\nforce = maybe\n", {}, "FILE:2: force takes yes or no, not 'maybe'"},
      {"[vantrel]\ndevice =\n", {}, "FILE:2: device needs a path"},
      {"[vantrel]\nlisten = 127.0.0.1\n", {},
       "FILE:2: listen 127.0.0.1: the port is missing, e.g. 127.0.0.1:4532"},
      {"[vantrel]\ndevice = tcp://host:4000\n", {},
       "FILE:2: device " /* the address parser's own sentence follows */},
      {"[vantrel]\nlog-command = " + std::string(300, 'x') + "\n", {}, "FILE:2: line too long"},
      {"[vantrel]\nsim = yes\ndevice = /dev/ttyS0\n", {}, "FILE: sim and device cannot be used together"},
      // A fault of the file counts even when the command line would override it.
      {"[vantrel]\ndevcie = x\n", {"--device", "/dev/ttyS0"}, "FILE:2: unknown key 'devcie' in [vantrel]"},
      // Files that are not read at all.
      {"", {"--config", "/nonexistent/config"}, "/nonexistent/config: No such file or directory"},
      {"", {"--config", home_ + "/outside-link"},
       home_ + "/outside-link: is a symbolic link to a file outside the home directory, which is not followed"},
      {"", {"--config", home_}, home_ + ": is not a regular file"},
  };
  for (const Row& row : rows) {
    if (!row.text.empty()) Write(f, row.text);
    Result r = Run(row.args);
    std::string expected = row.error;
    if (expected.starts_with("FILE")) expected.replace(0, 4, f);
    EXPECT_EQ(r.code, 2) << row.text;
    EXPECT_TRUE(r.err.starts_with("vantrel: " + expected)) << r.err;
    EXPECT_EQ(r.err.find("Try '"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Who else may write it, and whether it can be read at all.
  Write(f, "[vantrel]\n", 0664);
  Result r = Run({});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "vantrel: " + f + ": can be changed by other users (chmod go-w " + f + ")\n");
  Write(f, "[vantrel]\n", 0646);
  EXPECT_EQ(Run({}).code, 2);
  if (::geteuid() != 0) {  // root reads whatever the mode says
    Write(f, "[vantrel]\n", 0200);
    r = Run({});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "vantrel: " + f + ": Permission denied\n");
  }
  Write(f, "[vantrel]\n", 0644);
  EXPECT_FALSE(Run({}).code.has_value());
}

TEST_F(ConfigTest, SimAndDeviceFromTwoPlacesTheCommandLineWins) {
  Write(DefaultFile(), "[vantrel]\ndevice = /dev/ttyUSB0\n");
  Result r = Run({"--sim"});
  ASSERT_FALSE(r.code.has_value()) << r.err;
  EXPECT_TRUE(r.options.sim);
  EXPECT_FALSE(r.options.deviceGiven);
  Write(DefaultFile(), "[vantrel]\nsim = on\n");
  r = Run({"--device", "/dev/ttyS1"});
  ASSERT_FALSE(r.code.has_value()) << r.err;
  EXPECT_FALSE(r.options.sim);
  EXPECT_EQ(r.options.device, "/dev/ttyS1");
  r = Run({"--sim", "--device", "/dev/ttyS1"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "vantrel: --sim and --device cannot be used together\nTry 'vantrel --help'.\n");
}

TEST(ConfigBool, Words) {
  for (const char* yes : {"yes", "Yes", "TRUE", "on", "1"}) EXPECT_EQ(ParseConfigBool(yes), true) << yes;
  for (const char* no : {"no", "False", "off", "0"}) EXPECT_EQ(ParseConfigBool(no), false) << no;
  for (const char* bad : {"", "y", "2", "yes please"}) EXPECT_FALSE(ParseConfigBool(bad)) << bad;
}

}  // namespace
}  // namespace common
