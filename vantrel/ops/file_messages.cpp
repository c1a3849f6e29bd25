// How vantrel tells the operator about a file it cannot use: in the box of
// the operation that wanted it, or on the start-up screen. Either way the
// program goes on.
#include <cerrno>
#include <string>

#include "common/files.h"
#include "vantrel/core/program.h"

namespace vantrel {

namespace {

// The box's inner width from column 2 (the frame is at columns 1 and 25).
constexpr std::size_t kBoxText = 23;

// Why, in at most ten characters, so that ": Press a Key" fits beside it.
std::string ShortReason(const common::FileError& error) {
  switch (error.code()) {
    case common::FileError::kLink:
      return "Is a link";
    case common::FileError::kNotRegular:
    case EISDIR:
      return "Not a file";
    case EACCES:
    case EPERM:
      return "No access";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EFBIG:
      return "Too large";
    case EROFS:
      return "Read-only";
    case ENOENT:
      return "Not found";
    default:
      return "File error";
  }
}

}  // namespace

void Vantrel::ReportFileError(const common::FileError& error, const std::string& notDone) {
  auto& screen = p_.screen;
  const int row = lastFieldRow_ + 1;
  std::string what = error.name() + " not " + notDone;
  what.resize(kBoxText, ' ');
  std::string why = ShortReason(error) + ": Press a Key";
  why.resize(kBoxText, ' ');
  screen.Beep();
  screen.Beep();
  screen.PrintAt(row, 2, what);
  screen.PrintAt(row + 1, 2, why);
  WaitForKey();
  screen.PrintAt(row, 2, std::string(kBoxText, ' '));
  screen.PrintAt(row + 1, 2, std::string(kBoxText, ' '));
}

void Vantrel::StartupFileNotice(const std::string& text) {
  p_.screen.Beep();
  p_.screen.Beep();
  p_.screen.Print(text, true);
}

}  // namespace vantrel
