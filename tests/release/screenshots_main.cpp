// screenshots: writes the README's pictures of the programs' screens.
//   screenshots DIRECTORY [SCENE...]   (all scenes when none is named)
// Exit status 0 when every picture was written, 1 otherwise, 2 on misuse.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tests/release/screenshot_scenes.h"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fputs("usage: screenshots DIRECTORY [SCENE...]\nscenes:", stderr);
    for (const auto& scene : screenshots::Scenes()) std::fprintf(stderr, " %s", scene.name.c_str());
    std::fputs("\n", stderr);
    return 2;
  }
  const std::string directory = argv[1];
  std::vector<std::string> names(argv + 2, argv + argc);
  if (names.empty()) {
    for (const auto& scene : screenshots::Scenes()) names.push_back(scene.name);
  }
  int status = 0;
  for (const std::string& name : names) {
    const std::string path = directory + "/" + name + ".svg";
    try {
      const std::string svg = screenshots::Shoot(name);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << svg;
      out.close();
      if (!out) throw std::runtime_error("cannot write " + path);
      std::printf("%s\n", path.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "screenshots: %s: %s\n", name.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}
