// screen-image-builder TEXT MAP OUTPUT: builds one screen-image file from its readable sources.

#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/escaped_text.h"
#include "screen_image.h"

namespace {

bool readWhole(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  out = content.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: screen-image-builder TEXT MAP OUTPUT\n";
    return 2;
  }
  std::string text, map;
  for (auto [path, into] : {std::pair{argv[1], &text}, std::pair{argv[2], &map}}) {
    if (!readWhole(path, *into)) {
      std::cerr << "screen-image-builder: cannot read " << orvex::escapedControls(path) << "\n";
      return 1;
    }
  }
  std::string image;
  try {
    image = screens::buildScreenImage(text, map);
  } catch (const screens::SourceError& e) {
    std::cerr << orvex::escapedControls(e.source() == "text" ? argv[1] : argv[2]) << ": "
              << orvex::escapedControls(e.what()) << "\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::cerr << "screen-image-builder: cannot write " << orvex::escapedControls(argv[3]) << "\n";
    return 1;
  }
  return 0;
}
