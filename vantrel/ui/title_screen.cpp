// The title screen (large logo and the framed name panel) and the small
// logo of the idle lower-left panel.
#include <string>

#include "common/cp437.h"
#include "vantrel/core/program.h"

namespace vantrel {

namespace {

// Rows 1-21 of the large logo, columns 1-32 (row 1 is 26 characters).
const char* const kLogo[21] = {
    "▄▄▄▄▄▄▄▄                ▄▄",
    "████████              ▄█▀       ",
    "████████            ▄█▀         ",
    "████████          ▄█▀           ",
    "████████        ▄█▀             ",
    "████████      ▄█▀               ",
    "████████    ▄█▀                 ",
    "████████  ▄█▀                   ",
    "███████████▀     ▄▄▄▄▄▄▄▄▄      ",
    "███████████       4  4  0       ",
    "████████ ██▄     ▀▀▀▀▀▀▀▀▀      ",
    "████████  ██▄                   ",
    "████████   ███                  ",
    "████████    ███▄                ",
    "████████     ████▄              ",
    "████████      █████▄            ",
    "████████       ██████▄          ",
    "████████        ███████▄        ",
    "████████  ▄▄▄▄▄▄▄████████▄▄▄▄▄▄ ",
    "████████   V  a  n  t  r  e  l  ",
    "▀▀▀▀▀▀▀▀  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ",
};

// Rows 6-9 of the panel, from column 35.
const char* const kDescription[4] = {
    "Control a Kenwood TS-440S from the keyboard",
    "of your PC: sources, frequencies, modes,",
    "offsets and memory channels, each at a key",
    "stroke: convenient, rapid and complete.",
};

// Rows 13-23 of the small logo, from column 7.
const char* const kSmallLogo[11] = {
    "▄▄▄▄       ▄",
    "████     ▄▀",
    "████   ▄▀",
    "████ ▄▀ ▄▄▄▄▄",
    "██████  TS440 ",
    "████ █▄ ▀▀▀▀▀",
    "████  █▄",
    "████   ██▄",
    "████ ▄▄▄███▄▄▄",
    "████  Vantrel",
    "▀▀▀▀ ▀▀▀▀▀▀▀▀▀",
};

// The 46 characters of panel row `row` (3-20).
std::string PanelText(int row) {
  std::string text;
  if (row == 3) text = std::string(16, ' ') + "THE 440 VANTREL";
  if (row == 4) text = std::string(17, ' ') + "Version 1.01";
  if (row >= 6 && row <= 9) text = " " + std::string(kDescription[row - 6]);
  text.resize(46, ' ');
  return text;
}

}  // namespace

void Vantrel::DrawTitleScreen() {
  auto& sc = p_.screen;
  sc.SetCursorVisible(false);
  for (int row = 1; row <= 21; ++row) {
    std::string text = common::Utf8ToCp437(kLogo[row - 1]);
    if (row > 1) {
      text.resize(32, ' ');
      if (row == 2) {
        text += '\xD5' + std::string(46, '\xCD') + '\xB8';
      } else if (row == 21) {
        text += '\xD4' + std::string(46, '\xCD') + '\xBE';
      } else {
        text += '\xB3' + PanelText(row) + '\xB3';
      }
    }
    sc.Locate(row, 1);
    sc.SetCursorVisible(false);
    sc.Print(text);
  }
  sc.Locate(22, 1);
}

void Vantrel::DrawSmallLogo() {
  for (int i = 0; i < 11; ++i) p_.screen.PrintAt(13 + i, 7, common::Utf8ToCp437(kSmallLogo[i]));
}

}  // namespace vantrel
