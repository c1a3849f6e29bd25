// The manual pages: clean for mandoc's checker, and documenting exactly the
// options that each program's --help lists.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/release/release_tools.h"

namespace release {
namespace {

std::string PageOf(const std::string& program) {
  return std::string(SOURCE_DIR) + "/docs/man/" + program + ".1";
}

// The options that start the lines of an option list ("  --device PATH ...",
// "  -h, --help ..."): indented lines whose first words are options.
std::set<std::string> OptionsStartingLines(const std::string& text, std::size_t indent) {
  std::set<std::string> options;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || start == 0 || line[start] != '-') continue;
    if (indent != std::string::npos && start != indent) continue;
    std::size_t at = start;
    while (at < line.size() && line[at] == '-') {
      const std::size_t end = line.find_first_of(" ,=[", at);
      options.insert(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos || line.compare(end, 2, ", ") != 0) break;
      at = end + 2;
    }
  }
  return options;
}

// The OPTIONS section of a page as mandoc renders it, without the
// overstriking of bold and underlined text.
std::string OptionsSection(const std::string& rendered) {
  std::string plain;
  for (char c : rendered) {
    if (c == '\b') {
      if (!plain.empty()) plain.pop_back();
    } else {
      plain += c;
    }
  }
  const std::size_t begin = plain.find("\nOPTIONS\n");
  if (begin == std::string::npos) return "";
  std::size_t end = begin + 1;
  // The next section heading: a line that starts in the first column.
  while ((end = plain.find('\n', end + 1)) != std::string::npos) {
    if (end + 1 < plain.size() && plain[end + 1] != ' ' && plain[end + 1] != '\n') break;
  }
  return plain.substr(begin + 9, end == std::string::npos ? std::string::npos : end - begin - 9);
}

// The indentation of the option tags: the least of the lines starting with
// "-" (descriptions are indented further).
std::size_t TagIndent(const std::string& section) {
  std::size_t least = std::string::npos;
  std::istringstream lines(section);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line[start] == '-' && start < least) least = start;
  }
  return least;
}

TEST(ManualPages, PassMandocLint) {
  const std::string mandoc = Tool("mandoc");
  ASSERT_FALSE(mandoc.empty()) << Missing("mandoc", "mandoc");
  for (const std::string& program : Programs()) {
    e2e::RunResult r = Execute({mandoc, "-T", "lint", PageOf(program)});
    // Cross-references are looked up among the manuals installed on this
    // machine, which is no property of the page.
    std::istringstream lines(r.output);
    std::string line, messages;
    while (std::getline(lines, line)) {
      if (line.find("referenced manual not found") == std::string::npos &&
          line.find("outdated mandoc.db") == std::string::npos) {
        messages += line + "\n";
      }
    }
    EXPECT_EQ(messages, "") << program;
  }
}

TEST(ManualPages, DocumentExactlyTheOptionsOfHelp) {
  const std::string mandoc = Tool("mandoc");
  ASSERT_FALSE(mandoc.empty()) << Missing("mandoc", "mandoc");
  for (const std::string& program : Programs()) {
    SCOPED_TRACE(program);
    e2e::RunResult help = Execute({e2e::BinPath(program), "--help"}, 10000);
    ASSERT_EQ(help.status, 0) << help.output;
    const std::set<std::string> helpOptions = OptionsStartingLines(help.output, std::string::npos);
    EXPECT_TRUE(helpOptions.count("--help") && helpOptions.count("--version")) << help.output;

    e2e::RunResult page = Execute({mandoc, "-T", "ascii", PageOf(program)});
    ASSERT_EQ(page.status, 0) << page.output;
    const std::string section = OptionsSection(page.output);
    ASSERT_FALSE(section.empty()) << "no OPTIONS section:\n" << page.output;
    EXPECT_EQ(OptionsStartingLines(section, TagIndent(section)), helpOptions)
        << "--help:\n" << help.output << "\nOPTIONS of the manual page:\n" << section;
  }
}

// One version: what --version prints is what each page names in HISTORY.
TEST(ManualPages, NameTheVersionThatTheProgramsPrint) {
  const std::string mandoc = Tool("mandoc");
  ASSERT_FALSE(mandoc.empty()) << Missing("mandoc", "mandoc");
  for (const std::string& program : Programs()) {
    e2e::RunResult page = Execute({mandoc, "-T", "utf8", "-O", "width=200", PageOf(program)});
    std::string plain;
    for (char c : page.output) {
      if (c == '\b') {
        if (!plain.empty()) plain.pop_back();
      } else {
        plain += c;
      }
    }
    EXPECT_NE(plain.find("This manual describes " + program + " of " PACKAGE_NAME " " PROJECT_VERSION ","),
              std::string::npos)
        << program;
  }
}

}  // namespace
}  // namespace release
