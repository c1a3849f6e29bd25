// The screens shown in the README: each scene starts a program against
// radiosim in the end-to-end harness, brings it to one screen and pictures
// that screen as SVG.
#pragma once

#include <string>
#include <vector>

namespace screenshots {

struct Scene {
  std::string name;         // file name without ".svg"
  std::string description;  // the picture's title
};

// All scenes, in the order the README shows them.
const std::vector<Scene>& Scenes();

// Runs one scene and returns its SVG document. Throws std::runtime_error,
// with the screen as it was, when the program does not get there.
std::string Shoot(const std::string& name);

}  // namespace screenshots
