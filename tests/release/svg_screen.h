// A terminal screen as an SVG picture: every cell's character (the programs'
// CP437 glyphs arrive as Unicode) in its colours, on the VGA text-mode
// palette the programs were drawn for.
#pragma once

#include <string>

#include "tests/e2e/support/pty_terminal.h"

namespace screenshots {

// The whole screen of `term` (rows x cols cells) as a standalone SVG
// document; `title` becomes its <title>.
std::string ScreenToSvg(e2e::PtyTerminal& term, int rows, int cols, const std::string& title);

}  // namespace screenshots
