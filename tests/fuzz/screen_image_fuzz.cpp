// The screen-image loader. Whatever the file holds, the image lands in its own page only: on
// success the target page starts with the image's bytes and keeps the rest of its 4096, the other
// pages are unchanged; a refused file (a PlatformError) changes nothing at all.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "platform/error.h"
#include "platform/virtual/virtual_platform.h"

namespace {

using namespace orvex;

using Pages = std::array<std::string, kPages>;

// Each page filled with its own pattern, so a byte landing in the wrong page shows.
const Pages& patterns() {
  static const Pages pages = [] {
    Pages made;
    for (int page = 0; page < kPages; ++page) {
      made[page].resize(kPageBytes);
      for (int i = 0; i < kPageBytes; ++i) made[page][i] = static_cast<char>(page * 64 + i % 61);
    }
    return made;
  }();
  return pages;
}

bool pagesAre(const VideoMemory& video, const Pages& pages) {
  for (int page = 0; page < kPages; ++page)
    if (video.pageBytes(page) != pages[page]) return false;
  return true;
}

void load(Console& console, std::string_view file, std::optional<int> page) {
  // Every load starts from the patterns; the last one put back only what it changed.
  VideoMemory& video = console.video();
  const Pages& before = patterns();
  try {
    console.loadImage(file, page);
  } catch (const PlatformError&) {
    FUZZ_CHECK(pagesAre(video, before));
    return;
  }
  // Loaded: the header was whole and the length fits the file and the page.
  FUZZ_CHECK(file.size() >= 7);
  std::size_t length = static_cast<unsigned char>(file[5]) | static_cast<unsigned char>(file[6])
                                                                 << 8;
  FUZZ_CHECK(length <= std::size_t(kPageBytes) && length <= file.size() - 7);
  Pages expected = before;
  expected[page.value_or(0)].replace(0, length, file.substr(7, length));
  FUZZ_CHECK(pagesAre(video, expected));
  video.writeBytes(page.value_or(0), 0,
                   std::string_view(before[page.value_or(0)]).substr(0, length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static VirtualPlatform platform;
  static bool filled = [] {
    for (int p = 0; p < kPages; ++p) platform.console.video().writeBytes(p, 0, patterns()[p]);
    return true;
  }();
  (void)filled;
  std::string_view file(reinterpret_cast<const char*>(bytes), size);
  // The kind byte is ignored by the loader; it picks the page here (-1 and 3 are no pages), and
  // every file is also loaded at its header's address.
  if (size > 0) load(platform.console, file, bytes[0] % 5 - 1);
  load(platform.console, file, std::nullopt);
  return 0;
}
