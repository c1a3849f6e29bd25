#include "tests/release/svg_screen.h"

#include <cstdio>
#include <vector>

namespace screenshots {
namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kBaseline = 15;  // from the top of a cell
// A monospaced font's advance is 0.6 em: at this size a character is as wide
// as its cell even where a renderer ignores the per-character positions.
constexpr const char* kFontSize = "16.6";

// ANSI colour numbers 0-15 on the VGA text-mode palette.
constexpr unsigned kVga[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

std::string Hex(unsigned rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
  return buf;
}

// xterm's 256-colour palette beyond the first 16.
unsigned Xterm256(int index) {
  if (index >= 232) {
    const unsigned level = 8 + 10 * static_cast<unsigned>(index - 232);
    return level << 16 | level << 8 | level;
  }
  const int i = index - 16;
  auto level = [](int v) { return v == 0 ? 0u : static_cast<unsigned>(55 + 40 * v); };
  return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// The colour of a terminal colour code (e2e::CellInfo's fg/bg) as "#RRGGBB";
// -1, the default, is light grey as foreground and black as background.
std::string ColourOf(int code, bool foreground) {
  if (code < 0) return Hex(foreground ? kVga[7] : kVga[0]);
  if (code < 16) return Hex(kVga[code]);
  if (code < 256) return Hex(Xterm256(code));
  return Hex(static_cast<unsigned>(code));
}

struct Look {
  std::string fg, bg;
  bool bold = false, blink = false, underline = false;
  bool operator==(const Look&) const = default;
};

Look LookOf(const e2e::CellInfo& cell) {
  int fg = cell.fg;
  // A bold dark colour is drawn bright, as on a PC's text screen.
  if (cell.bold && fg >= 0 && fg < 8) fg += 8;
  Look look{ColourOf(fg, true), ColourOf(cell.bg, false), cell.bold, cell.blink, cell.underline};
  if (cell.reverse) std::swap(look.fg, look.bg);
  return look;
}

}  // namespace

std::string ScreenToSvg(e2e::PtyTerminal& term, int rows, int cols, const std::string& title) {
  const int width = cols * kCellWidth;
  const int height = rows * kCellHeight;
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\">\n";
  out += "<title>";
  AppendEscaped(out, title);
  out += "</title>\n";
  out += "<style>text{font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,monospace;font-size:" +
         std::string(kFontSize) +
         "px;white-space:pre}.b{font-weight:bold}.u{text-decoration:underline}"
         ".k{animation:k 1s steps(1) infinite}@keyframes k{50%{opacity:0}}</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"" + ColourOf(-1, false) + "\"/>\n";

  std::vector<std::vector<e2e::CellInfo>> cells(rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) cells[r].push_back(term.Cell(r + 1, c + 1));
  }
  // Backgrounds: one rectangle per run of cells with the same colour.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols;) {
      const std::string bg = LookOf(cells[r][c]).bg;
      int end = c + 1;
      while (end < cols && LookOf(cells[r][end]).bg == bg) ++end;
      if (bg != ColourOf(-1, false)) {
        out += "<rect x=\"" + std::to_string(c * kCellWidth) + "\" y=\"" +
               std::to_string(r * kCellHeight) + "\" width=\"" +
               std::to_string((end - c) * kCellWidth) + "\" height=\"" +
               std::to_string(kCellHeight) + "\" fill=\"" + bg + "\"/>\n";
      }
      c = end;
    }
  }
  // Text: one <text> per row, so that its text is the row as it reads; one
  // <tspan> per run of the same look, each character placed on its cell.
  for (int r = 0; r < rows; ++r) {
    out += "<text y=\"" + std::to_string(r * kCellHeight + kBaseline) + "\" xml:space=\"preserve\">";
    for (int c = 0; c < cols;) {
      const Look look = LookOf(cells[r][c]);
      int end = c + 1;
      while (end < cols && LookOf(cells[r][end]) == look) ++end;
      std::string classes;
      if (look.bold) classes += " b";
      if (look.underline) classes += " u";
      if (look.blink) classes += " k";
      out += "<tspan x=\"";
      for (int i = c; i < end; ++i) {
        if (i > c) out += ' ';
        out += std::to_string(i * kCellWidth);
      }
      out += "\" fill=\"" + look.fg + "\"";
      if (!classes.empty()) out += " class=\"" + classes.substr(1) + "\"";
      out += ">";
      for (int i = c; i < end; ++i) AppendEscaped(out, cells[r][i].text);
      out += "</tspan>";
      c = end;
    }
    out += "</text>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace screenshots
