// What vantrel reports as saved is on the disk: a memory entry rewritten in
// place and the configuration record are synced before the operation ends,
// and a whole file is synced under its temporary name, before the rename
// puts it in place of the old one.
// This test program defines fsync itself, ahead of the C library's, to see
// which files are synced; it then makes the real system call.
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/vantrel/ops_scenario.h"

namespace {

std::mutex gSyncedMutex;
std::vector<std::string> gSynced;  // the paths of the descriptors synced

}  // namespace

extern "C" int fsync(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = ::readlink(link, path, sizeof path);
  {
    std::lock_guard<std::mutex> lock(gSyncedMutex);
    gSynced.emplace_back(n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string());
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vantrel::testing {
namespace {

class Durability : public OpsScenario {
 protected:
  static void Forget() {
    std::lock_guard<std::mutex> lock(gSyncedMutex);
    gSynced.clear();
  }
  static bool Synced(const std::string& name) {
    std::lock_guard<std::mutex> lock(gSyncedMutex);
    for (const auto& path : gSynced) {
      if (path.size() > name.size() && path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
        return true;
    }
    return false;
  }
  // The temporary file of a whole-file save of `name` ("name.tmp-XXXXXX") was
  // synced while it still had that name.
  static bool SyncedBeforeRename(const std::string& name) {
    std::lock_guard<std::mutex> lock(gSyncedMutex);
    for (const auto& path : gSynced) {
      const std::string file = path.substr(path.rfind('/') + 1);
      if (file.size() == name.size() + 11 && file.compare(0, name.size() + 5, name + ".tmp-") == 0) return true;
    }
    return false;
  }
};

TEST_F(Durability, EntryUpdatesAndConfigurationRecordsAreSynced) {
  StartToMainScreen();
  Forget();
  Open(2);
  Keys("05");
  Keys("14.1\r");
  ASSERT_EQ(ReadFile("DEFAULT.MRY").substr(5 * 17, 13), "05f 14.100.00");
  EXPECT_TRUE(Synced("DEFAULT.MRY")) << "the entry update";

  Forget();
  Open(6);
  Keys("nlog1\r");
  ASSERT_EQ(ReadFile("vantrel.def"), "LOG1.MRY    1");
  EXPECT_TRUE(Synced("vantrel.def")) << "the configuration record";
}

TEST_F(Durability, WholeFileSavesAreSyncedBeforeTheRename) {
  // The first use: the transceiver's channels saved as DEFAULT.MRY.
  WriteConfig("", '1');
  Forget();
  Start();
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  ContinueToMainScreen();
  ASSERT_EQ(ReadFile("DEFAULT.MRY").size(), 1870u);
  EXPECT_TRUE(SyncedBeforeRename("DEFAULT.MRY")) << "the first use";

  Forget();
  Open(6);
  Keys("nlog2\r");
  ASSERT_EQ(ReadFile("LOG2.MRY").size(), 1870u);
  EXPECT_TRUE(SyncedBeforeRename("LOG2.MRY")) << "FILES New";
}

}  // namespace
}  // namespace vantrel::testing
