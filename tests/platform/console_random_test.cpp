// Random bytes and keys: whatever is printed or typed, nothing lands outside the window.
#include <cmath>
#include <random>
#include <string>

#include "platform/console_fixture.h"
#include "platform/number_form.h"

namespace orvex::testing {
namespace {

class RandomOutput : public ConsoleTest {
 protected:
  void markOutside(int top, int bottom) {
    for (int r = 1; r <= kRows; ++r) {
      console.locate(r, 1);
      console.print(std::string(80, static_cast<char>('a' + r)));
    }
    console.setWindow(top, bottom);
    outside_ = console.rows();
  }
  void expectOutsideUntouched(int top, int bottom) {
    auto now = console.rows();
    for (int r = 1; r <= kRows; ++r)
      if (r < top || r > bottom) {
        EXPECT_EQ(now[r - 1], outside_[r - 1]) << "row " << r;
      }
    EXPECT_GE(console.row(), top);
    EXPECT_LE(console.row(), bottom);
  }

  std::mt19937 random{20240611};
  std::vector<std::string> outside_;
};

TEST_F(RandomOutput, PrintedBytesStayInTheWindow) {
  markOutside(19, 25);
  std::uniform_int_distribution<int> byte(0, 255), length(1, 120);
  for (int chunk = 0; chunk < 400; ++chunk) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += static_cast<char>(byte(random));
    console.print(text);
  }
  expectOutsideUntouched(19, 25);
}

TEST_F(RandomOutput, TypedRepliesStayInTheWindow) {
  const std::string edits[] = {std::string(1, kBackspace), std::string(1, kEscape),
                               extendedKey(scan::Left),    extendedKey(scan::Right),
                               extendedKey(scan::Home),    extendedKey(scan::End),
                               extendedKey(scan::Delete),  std::string(1, '\t')};
  for (auto [top, bottom] : {std::pair{19, 25}, std::pair{25, 25}, std::pair{10, 12}}) {
    SCOPED_TRACE(top);
    console.setTextMode();
    markOutside(top, bottom);
    std::uniform_int_distribution<int> printable(32, 255), pick(0, 9), keysPerLine(0, 400);
    for (int line = 0; line < 20; ++line) {
      for (int n = keysPerLine(random); n > 0; --n) {
        int p = pick(random);
        if (p < 8 && n % 5 == 0)
          press(edits[p]);
        else {
          // No commas or quotes: a reply of one text item is never asked for again.
          char c = static_cast<char>(printable(random));
          type(std::string(1, c == ',' || c == '"' ? ';' : c));
        }
      }
      type("\r");
      std::string reply = console.inputText(line % 2 ? "PROMPT" : "", {.lineEnd = line % 3 != 0});
      EXPECT_LE(reply.size(), 255u);
    }
    expectOutsideUntouched(top, bottom);
  }
}

TEST(RandomText, NumberReadersNeverFailOnAnyBytes) {
  std::mt19937 random{7};
  std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
  const std::string likely = " \t+-.0123456789EeDd,\"";
  std::uniform_int_distribution<std::size_t> pickLikely(0, likely.size() - 1);
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n)
      text += i % 2 ? likely[pickLikely(random)] : static_cast<char>(byte(random));
    double value = valueOfText(text);
    EXPECT_FALSE(std::isnan(value)) << text;
    if (auto item = numberItemValue(text)) {
      EXPECT_EQ(*item, value) << text;
    }
    auto split = splitReply(text, {ItemKind::Text, ItemKind::Number});
    if (split) {
      EXPECT_EQ(split->size(), 2u);
    }
  }
}

}  // namespace
}  // namespace orvex::testing
