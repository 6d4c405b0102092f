#include <string>

#include "platform/console_fixture.h"
#include "platform/error.h"

namespace orvex::testing {
namespace {

using ScreenImage = ConsoleTest;

std::string header(unsigned segment, unsigned offset, unsigned length) {
  std::string h(1, '\xFD');
  for (unsigned word : {segment, offset, length}) {
    h += static_cast<char>(word & 0xFF);
    h += static_cast<char>(word >> 8);
  }
  return h;
}

// A full page of cells: row r holds the letter 'A' + r - 1 in attribute 0x1E.
std::string pageImage() {
  std::string cells;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) cells += std::string{static_cast<char>('A' + r), '\x1E'};
  return cells;
}

int errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& e) {
    return e.number();
  }
  return 0;
}

TEST_F(ScreenImage, GivenPageTakesTheImageWhateverItsHeaderSays) {
  console.video().clearDamage();
  console.loadImage(header(0x1234, 0x5678, 4000) + pageImage(), 2);
  EXPECT_EQ(console.rows(2)[0], std::string(80, 'A'));
  EXPECT_EQ(console.rows(2)[24], std::string(80, 'Y'));
  EXPECT_EQ(console.video().cell(2, 25, 80).attribute, 0x1E);
  EXPECT_EQ(row(1), "");
  EXPECT_TRUE(console.video().damage().none());

  console.copyPage(2, 0);
  EXPECT_EQ(console.rows(0), console.rows(2));
  EXPECT_EQ(console.video().damage().count(), 2000u);
}

// A page is 4096 bytes; an image as long as that fills the 96 after the cells too, and nothing
// of the pages beside it.
TEST_F(ScreenImage, WholePageImageStopsAtItsPage) {
  std::string bytes = pageImage() + std::string(kPageBytes - kPageCellBytes, '\x5A');
  const std::string page0(console.video().pageBytes(0)), page2(console.video().pageBytes(2));
  console.loadImage(header(0, 0, kPageBytes) + bytes, 1);
  EXPECT_EQ(console.video().pageBytes(1), bytes);
  EXPECT_EQ(console.video().pageBytes(0), page0);
  EXPECT_EQ(console.video().pageBytes(2), page2);
}

TEST_F(ScreenImage, VisibleTextMemoryAddressesGoToPage0) {
  for (unsigned segment : {0xB800u, 0xB000u}) {
    console.setTextMode();
    // A trailing end-of-file byte after the image is left alone.
    console.loadImage(header(segment, 0, 160) + pageImage().substr(0, 160) + "\x1A", std::nullopt);
    EXPECT_EQ(row(1), std::string(80, 'A'));
    EXPECT_EQ(row(2), "");
  }
}

TEST_F(ScreenImage, MalformedImagesRaiseAndWriteNothing) {
  const std::string cells = pageImage();
  struct Case {
    const char* name;
    std::string file;
    std::optional<int> page;
    int error;
  } cases[] = {
      {"empty file", "", 1, errnum::InputPastEnd},
      {"short header", header(0xB800, 0, 4000).substr(0, 5), std::nullopt, errnum::InputPastEnd},
      {"short image", header(0xB800, 0, 4000) + cells.substr(0, 3999), std::nullopt,
       errnum::InputPastEnd},
      {"address not the screen", header(0xB800, 0x10, 160) + cells, std::nullopt,
       errnum::IllegalFunctionCall},
      {"colour page 1 address", header(0xB900, 0, 160) + cells, std::nullopt,
       errnum::IllegalFunctionCall},
      {"longer than a page", header(0xB800, 0, 4097) + cells + cells, std::nullopt,
       errnum::IllegalFunctionCall},
      {"longer than a page, given page", header(0, 0, 0xFFFF) + std::string(0xFFFF, 'x'), 1,
       errnum::IllegalFunctionCall},
      {"no such page", header(0, 0, 160) + cells, 3, errnum::IllegalFunctionCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { console.loadImage(c.file, c.page); }), c.error);
    for (int page = 0; page < kPages; ++page)
      for (const auto& text : console.rows(page)) EXPECT_EQ(text, std::string(80, ' '));
  }
}

TEST(VideoMemory, DamageMarksOnlyCellsThatChanged) {
  VideoMemory video;
  EXPECT_TRUE(video.damage().all());  // the first frame draws everything
  video.clearDamage();

  std::string blankRow;
  for (int c = 0; c < kColumns; ++c) blankRow += " \x07";
  video.setCell(0, 1, 1, Cell{});  // what is already there
  video.writeBytes(0, 160, blankRow);
  EXPECT_TRUE(video.damage().none());

  video.setCell(0, 2, 3, Cell{'X', 0x07});
  video.setCell(0, 3, 1, Cell{' ', 0x70});  // the colour alone counts as a change
  EXPECT_EQ(video.damage().count(), 2u);
  EXPECT_TRUE(video.damage().test(80 + 2));
  EXPECT_TRUE(video.damage().test(160));

  video.clearDamage();
  video.setCell(1, 5, 5, Cell{'Y', 0x07});          // hidden page
  video.writeBytes(0, 4000, std::string(96, 'z'));  // past the visible cells
  video.copyPage(0, 2);
  video.copyPage(2, 0);  // the same content back
  EXPECT_TRUE(video.damage().none());

  video.copyPage(1, 0);  // differs in the cell written on page 1 and the two written on page 0
  EXPECT_EQ(video.damage().count(), 3u);
  EXPECT_TRUE(video.damage().test(4 * 80 + 4));
  EXPECT_EQ(video.cell(0, 5, 5).character, 'Y');
}

TEST(VideoMemory, BorderChangeIsReportedOnce) {
  VideoMemory video;
  video.clearDamage();
  video.setBorder(0);
  EXPECT_FALSE(video.borderChanged());
  video.setBorder(1);
  EXPECT_TRUE(video.borderChanged());
  EXPECT_EQ(video.border(), 1);
  video.clearDamage();
  video.setBorder(1);
  EXPECT_FALSE(video.borderChanged());
}

}  // namespace
}  // namespace orvex::testing
