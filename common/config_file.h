// The configuration file both programs read before their command line:
// "~/.config/kenwood-cat/config" ($XDG_CONFIG_HOME in place of ~/.config
// when set), an INI file with a section per program whose keys are the
// program's long options without their dashes:
//
//   [vantrel]
//   device = /dev/serial/by-id/usb-FTDI_...
//   listen = 4532
//   [ts940ctl]
//   no-handshake = yes
//
// Lines starting with ';' or '#' are comments, and so is the rest of a line
// after a ';' that follows a blank. The file is parsed by inih (Debian's
// libinih); which keys a program has is the caller's business.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace common {

// The file read when neither --config nor --no-config is given; empty when
// the home directory is not known.
std::string DefaultConfigPath();

struct ConfigEntry {
  std::string key;
  std::string value;
  int line = 0;  // from 1
};

// What a reading found: the entries of one section, in the order of the
// file, or the first error. An error text starts with "PATH:LINE: " when it
// belongs to a line and with "PATH: " otherwise.
struct ConfigSection {
  std::vector<ConfigEntry> entries;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Reads the section `section` of the file at `path`. `sections` are the
// names a section may have (those of other programs are read past);
// another name, a key outside a section, a line that is neither a section,
// a key nor a comment, or one longer than the parser takes is an error.
// A missing file is no error when `mayBeMissing`. The file must be a
// regular file that only its owner (the user or root) can write; a
// symbolic link is followed only to a file inside the home directory.
ConfigSection ReadConfigSection(const std::string& path, const std::string& section,
                                const std::vector<std::string>& sections, bool mayBeMissing);

// "yes"/"no" as a configuration value: also "true"/"false", "on"/"off",
// "1"/"0", in any case; nullopt for anything else.
std::optional<bool> ParseConfigBool(const std::string& value);

}  // namespace common
