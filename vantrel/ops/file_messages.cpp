// How vantrel tells the operator about a file it cannot use: in the box of
// the operation that wanted it, or on the start-up screen. Either way the
// program goes on.
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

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

// The words of `text` in lines of at most the box's inner width.
std::vector<std::string> WrapToBox(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= kBoxText) {
      lines.back() += " " + word;
    } else {
      lines.push_back(word.substr(0, kBoxText));
    }
  }
  return lines;
}

}  // namespace

std::string Vantrel::KeyInBox(const std::string& text, bool (*accepts)(const std::string& key)) {
  const std::vector<std::string> lines = WrapToBox(text);
  const int row = lastFieldRow_ + 1;
  p_.screen.Beep();
  p_.screen.Beep();
  for (std::size_t i = 0; i < lines.size(); ++i) p_.screen.PrintAt(row + static_cast<int>(i), 2, Padded(lines[i], kBoxText));
  std::string key;
  do {
    key = WaitForKey();
  } while (!accepts(key));
  for (std::size_t i = 0; i < lines.size(); ++i) p_.screen.PrintAt(row + static_cast<int>(i), 2, std::string(kBoxText, ' '));
  return key;
}

void Vantrel::ShowBoxMessage(const std::string& text) {
  KeyInBox(text, [](const std::string&) { return true; });
}

bool Vantrel::AskInBox(const std::string& question) {
  const std::string key = KeyInBox(question, [](const std::string& k) {
    return k == "y" || k == "Y" || k == "n" || k == "N" || k == std::string(1, common::key::kEscape);
  });
  return key == "y" || key == "Y";
}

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
