#include <functional>
#include <string>

#include "platform/console_fixture.h"
#include "platform/error.h"

namespace orvex::testing {
namespace {

using ConsolePrint = ConsoleTest;

TEST_F(ConsolePrint, CursorWaitsAfterColumn80UntilTheNextCharacter) {
  console.locate(1, 71);
  console.print("ABCDEFGHIJ");
  EXPECT_EQ(row(1).substr(70), "ABCDEFGHIJ");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 80);
  EXPECT_EQ(row(2), "");

  console.print("K");
  EXPECT_EQ(row(2), "K");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 2);
}

TEST_F(ConsolePrint, LineEndWhileWrapIsPendingMovesOneLineOnly) {
  console.print(std::string(80, 'A'));
  console.print("\r");
  console.print("B");
  EXPECT_EQ(row(2), "B");
}

TEST_F(ConsolePrint, FullLastRowDoesNotScrollUntilMoreIsPrinted) {
  console.printLine("TOP");
  console.locate(25, 1);
  console.print(std::string(80, '-'));
  EXPECT_EQ(row(1), "TOP");
  EXPECT_EQ(row(25), std::string(80, '-'));

  console.print("X");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(24), std::string(80, '-'));
  EXPECT_EQ(row(25), "X");
}

TEST_F(ConsolePrint, ItemLongerThanTheRestOfTheLineStartsANewLine) {
  console.locate(1, 75);
  console.print("HELLO WORLD");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "HELLO WORLD");

  // From column 1 a long item just wraps.
  console.locate(5, 1);
  console.print(std::string(100, 'x'));
  EXPECT_EQ(row(5), std::string(80, 'x'));
  EXPECT_EQ(row(6), std::string(20, 'x'));

  // An item that exactly fills the rest of the line stays on it.
  console.locate(10, 59);
  console.print(" SELECTED MEMORY->");
  console.printNumber(26);
  EXPECT_EQ(row(10).substr(58), " SELECTED MEMORY-> 26");
  EXPECT_EQ(console.row(), 10);
}

TEST_F(ConsolePrint, ScrollingStaysInsideTheWindow) {
  for (int r = 1; r <= 25; ++r) {
    console.locate(r, 1);
    console.print("SCREEN " + std::to_string(r));
  }
  console.setWindow(19, 25);
  EXPECT_EQ(console.row(), 19);
  EXPECT_EQ(console.column(), 1);

  for (int line = 1; line <= 9; ++line) console.printLine("WINDOW LINE " + std::to_string(line));
  for (int r = 1; r <= 18; ++r) EXPECT_EQ(row(r), "SCREEN " + std::to_string(r));
  // Nine line ends from row 19 scroll the window three times.
  for (int r = 19; r <= 24; ++r) EXPECT_EQ(row(r), "WINDOW LINE " + std::to_string(r - 15));
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(console.row(), 25);
}

TEST_F(ConsolePrint, WindowAboveTheLastScreenRowScrollsAtItsOwnLastRow) {
  for (int r = 1; r <= 25; ++r) {
    console.locate(r, 1);
    console.print("SCREEN " + std::to_string(r));
  }
  console.setWindow(5, 10);
  for (int line = 1; line <= 6; ++line) console.printLine("WINDOW LINE " + std::to_string(line));
  // The sixth line end came on row 10: the window scrolled and the cursor stayed on row 10.
  EXPECT_EQ(console.row(), 10);
  EXPECT_EQ(console.column(), 1);
  for (int r = 5; r <= 9; ++r) EXPECT_EQ(row(r), "WINDOW LINE " + std::to_string(r - 3));
  EXPECT_EQ(row(10), "");
  for (int r : {1, 2, 3, 4}) EXPECT_EQ(row(r), "SCREEN " + std::to_string(r));
  for (int r = 11; r <= 25; ++r) EXPECT_EQ(row(r), "SCREEN " + std::to_string(r));
  console.print("NEXT");
  EXPECT_EQ(row(10), "NEXT");
}

TEST_F(ConsolePrint, ClearWindowBlanksOnlyTheWindowInTheCurrentColours) {
  for (int r = 1; r <= 25; ++r) {
    console.locate(r, 1);
    console.print("ROW");
  }
  console.setWindow(19, 25);
  console.setColors(0, 7);
  console.locate(22, 10);
  console.clearWindow();
  EXPECT_EQ(row(18), "ROW");
  EXPECT_EQ(row(19), "");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(attributeAt(19, 1), attribute(0, 7));
  EXPECT_EQ(attributeAt(18, 1), attribute(7, 0));
  EXPECT_EQ(console.row(), 19);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(ConsolePrint, LineEndOutsideTheWindowComesBackIntoIt) {
  console.setWindow(19, 25);
  console.locate(5, 1);
  console.printLine("ABOVE");
  EXPECT_EQ(row(5), "ABOVE");
  EXPECT_EQ(console.row(), 19);
}

struct ControlCase {
  const char* name;
  std::string text;
  std::string row1, row2;
  int cursorRow, cursorColumn;
};

TEST_F(ConsolePrint, ControlCharactersAct) {
  const ControlCase cases[] = {
      {"backspace blanks", "AB\bC", "AC", "", 1, 3},
      {"backspace at column 1 of the top row", "\bA", "A", "", 1, 2},
      {"backspace goes up a row", "A\r\b", "A", "", 1, 80},
      {"tab", "\tX", "        X", "", 1, 10},
      {"tab from column 10", "ABCDEFGHI\tX", "ABCDEFGHI       X", "", 1, 18},
      {"carriage return", "AB\rC", "AB", "C", 2, 2},
      {"line feed", "AB\nC", "AB", "C", 2, 2},
      {"home",
       "AB\r\x0b"
       "C",
       "CB", "", 1, 2},
      {"right",
       "A\x1c"
       "B",
       "A B", "", 1, 4},
      {"left",
       "AB\x1d"
       "C",
       "AC", "", 1, 3},
      {"left stays in the top-left corner",
       "\x1d"
       "A",
       "A", "", 1, 2},
      {"down",
       "A\x1f"
       "B",
       "A", " B", 2, 3},
      {"up stays on the top row",
       "\x1e"
       "A",
       "A", "", 1, 2},
      {"clear",
       "AB\rCD\x0c"
       "E",
       "E", "", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console.setTextMode();
    console.print(c.text);
    EXPECT_EQ(row(1), c.row1);
    EXPECT_EQ(row(2), c.row2);
    EXPECT_EQ(console.row(), c.cursorRow);
    EXPECT_EQ(console.column(), c.cursorColumn);
  }
  EXPECT_TRUE(tones.played.empty());
}

TEST_F(ConsolePrint, RightAtColumn80GoesToTheNextRow) {
  console.locate(3, 80);
  console.print(
      "\x1c"
      "A");
  EXPECT_EQ(row(4), "A");
}

TEST_F(ConsolePrint, BackspaceAfterColumn80BlanksColumn80) {
  console.print(std::string(80, 'A') + "\b");
  EXPECT_EQ(row(1), std::string(79, 'A'));
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 80);
}

TEST_F(ConsolePrint, CursorMovesStayInsideTheWindow) {
  console.setWindow(19, 25);
  console.print("\x1e\x1e");
  EXPECT_EQ(console.row(), 19);
  console.locate(25, 80);
  console.print("\x1f\x1c");
  EXPECT_EQ(console.row(), 25);
  EXPECT_EQ(console.column(), 80);
  console.print("\x0b");
  EXPECT_EQ(console.row(), 19);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(ConsolePrint, BellBeeps) {
  console.print("\a");
  ASSERT_EQ(tones.played.size(), 1u);
  EXPECT_EQ(tones.played[0].hertz, 800);
  EXPECT_EQ(row(1), "");
}

TEST_F(ConsolePrint, TabToPadsOrStartsANewLine) {
  console.print("ABCD");
  console.tabTo(10);
  console.print("X");
  EXPECT_EQ(row(1), "ABCD     X");

  console.tabTo(5);
  console.print("Y");
  EXPECT_EQ(row(2), "    Y");
  EXPECT_EQ(console.row(), 2);
}

TEST_F(ConsolePrint, PrintedNumbersUseTheNumberForm) {
  console.print("ERROR # ");
  console.printNumber(68);
  console.printNumber(-0.5);
  EXPECT_EQ(row(1), "ERROR #  68 -.5");
  EXPECT_EQ(console.column(), 17);
}

TEST_F(ConsolePrint, ArgumentsOutsideTheScreenAreIllegal) {
  for (auto call : std::initializer_list<std::function<void()>>{
           [&] { console.locate(26, 1); },
           [&] { console.locate(1, 81); },
           [&] { console.setWindow(20, 19); },
           [&] { console.setWindow(0, 25); },
           [&] { console.setColors(16, 0); },
           [&] { console.copyPage(0, 3); },
       }) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), errnum::IllegalFunctionCall);
    }
  }
}

TEST_F(ConsolePrint, TextModeResetsColoursWindowAndScreen) {
  console.setWindow(19, 25);
  console.setColors(1, 3);
  console.print("X");
  console.setTextMode();
  EXPECT_EQ(console.windowTop(), 1);
  EXPECT_EQ(console.windowBottom(), 25);
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 0);
  EXPECT_EQ(row(19), "");
  EXPECT_EQ(attributeAt(19, 1), attribute(7, 0));
}

}  // namespace
}  // namespace orvex::testing
