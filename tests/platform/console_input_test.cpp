#include <string>

#include "platform/console_fixture.h"
#include "platform/line_input.h"

namespace orvex::testing {
namespace {

using ConsoleInput = ConsoleTest;

const std::string kLeft = extendedKey(scan::Left), kRight = extendedKey(scan::Right),
                  kHomeKey = extendedKey(scan::Home), kEndKey = extendedKey(scan::End),
                  kDelete = extendedKey(scan::Delete);

TEST_F(ConsoleInput, EchoesThePromptAndReplyThenEndsTheLine) {
  type("14250.5\r");
  EXPECT_EQ(console.inputNumber("FREQUENCY (KHz)"), 14250.5);
  EXPECT_EQ(row(1), "FREQUENCY (KHz)? 14250.5");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(ConsoleInput, CtrlJEndsTheReplyAsEnterDoes) {
  type("12\n");
  EXPECT_EQ(console.inputNumber("N"), 12);
  EXPECT_EQ(row(1), "N? 12");
}

TEST_F(ConsoleInput, PromptWithoutQuestionMarkOrLineEnd) {
  console.locate(25, 1);
  type("abc\r");
  EXPECT_EQ(console.inputText("HIT ENTER", {.questionMark = false, .lineEnd = false}), "abc");
  EXPECT_EQ(row(25), "HIT ENTERabc");
  EXPECT_EQ(console.row(), 25);
  EXPECT_EQ(console.column(), 13);
}

TEST_F(ConsoleInput, TooManyItemsAsksAgain) {
  type("a,b\rok\r");
  EXPECT_EQ(console.inputText("NAME"), "ok");
  EXPECT_EQ(row(1), "NAME? a,b");
  EXPECT_EQ(row(2), "Redo from start");
  EXPECT_EQ(row(3), "NAME? ok");
}

TEST_F(ConsoleInput, UnreadableNumberAsksAgainOnALineOfItsOwn) {
  type("12x\r12\r");
  EXPECT_EQ(console.inputNumber("CHANNEL", {.lineEnd = false}), 12);
  EXPECT_EQ(row(1), "CHANNEL? 12x");
  EXPECT_EQ(row(2), "Redo from start");
  EXPECT_EQ(row(3), "CHANNEL? 12");
  EXPECT_EQ(console.row(), 3);
}

TEST_F(ConsoleInput, SeveralItemsWithAQuotedComma) {
  type("  \"Radio, Paris\" ,  5.5 \r");
  auto values = console.input("ENTRY", {ItemKind::Text, ItemKind::Number});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(std::get<std::string>(values[0]), "Radio, Paris");
  EXPECT_EQ(std::get<double>(values[1]), 5.5);
}

TEST_F(ConsoleInput, EmptyReplyGivesZeroOrEmptyText) {
  type("\r\r");
  EXPECT_EQ(console.inputNumber("N"), 0);
  EXPECT_EQ(console.inputText("T"), "");
  EXPECT_EQ(row(3), "");
}

TEST_F(ConsoleInput, EditingKeysChangeTheLineAndItsEcho) {
  type("HELO");
  press(kLeft);
  type("L");  // HELLO
  press(kHomeKey);
  press(kDelete);
  type("J");  // JELLO
  press(kEndKey);
  type("XY\b");  // JELLOX
  press(kLeft);
  press(kLeft);
  press(kRight);
  type("!\r");  // JELLO!X
  EXPECT_EQ(console.inputText("WORD", {.lineEnd = false}), "JELLO!X");
  EXPECT_EQ(row(1), "WORD? JELLO!X");
  // Enter leaves the cursor after the reply even when it was inside it.
  EXPECT_EQ(console.column(), 14);
}

TEST_F(ConsoleInput, EscapeClearsTheLineAndItsEcho) {
  type("LONG ANSWER");
  press(std::string(1, kEscape));
  type("NO\r");
  EXPECT_EQ(console.inputText("Q"), "NO");
  EXPECT_EQ(row(1), "Q? NO");
}

// Asked to, ESC leaves the input at once, after a "Redo from start" too; the next input starts
// afresh, and one not asked to still only empties its line.
TEST_F(ConsoleInput, EscapeCanLeaveTheInput) {
  const InputOptions leaves{.lineEnd = false, .escapeLeaves = true};
  type("12");
  press(std::string(1, kEscape));
  type("34\r");
  EXPECT_EQ(console.inputNumber("N", leaves), 0);
  EXPECT_TRUE(console.inputLeft());
  EXPECT_EQ(keys.keys.size(), 3u) << "the keys after ESC are left for what comes next";
  keys.keys.clear();
  type("1,2\r");
  press(std::string(1, kEscape));
  EXPECT_EQ(console.inputText("T", leaves), "");
  EXPECT_TRUE(console.inputLeft());
  type("5\r");
  EXPECT_EQ(console.inputNumber("N", leaves), 5);
  EXPECT_FALSE(console.inputLeft());
  type("6");
  press(std::string(1, kEscape));
  type("7\r");
  EXPECT_EQ(console.inputNumber("N"), 7);
  EXPECT_FALSE(console.inputLeft());
}

TEST_F(ConsoleInput, ReplyIsAtMost255Characters) {
  type(std::string(300, '7') + "\r");
  EXPECT_EQ(console.inputText("X").size(), 255u);
}

TEST_F(ConsoleInput, ReceiveEventsAreHeldWhileWaitingForKeys) {
  keys.keys.clear();
  EXPECT_THROW(console.inputText("WAIT"), OutOfKeys);
  EXPECT_EQ(sleeper.sleeps, 1);
  EXPECT_EQ(eventServes, 0);
}

TEST_F(ConsoleInput, ReplyEndingInColumn80DoesNotScroll) {
  console.printLine("TOP");
  console.locate(25, 1);
  type("480\r");
  EXPECT_EQ(console.inputNumber(std::string(75, 'P'), {.lineEnd = false}), 480);
  EXPECT_EQ(row(1), "TOP");
  EXPECT_EQ(row(25), std::string(75, 'P') + "? 480");
  EXPECT_EQ(console.row(), 25);
  EXPECT_EQ(console.column(), 80);
}

TEST_F(ConsoleInput, LongReplyWrapsAndScrollsOnlyTheWindow) {
  console.printLine("HEADER");
  console.setWindow(19, 25);
  console.locate(25, 1);
  type("ABCDEF\b\b\r");
  EXPECT_EQ(console.inputText(std::string(75, 'P'), {.lineEnd = false}), "ABCD");
  EXPECT_EQ(row(1), "HEADER");
  // The fourth character wrapped onto a new row 25 and pushed the prompt up to row 24.
  EXPECT_EQ(row(24), std::string(75, 'P') + "? ABC");
  EXPECT_EQ(row(25), "D");
  EXPECT_EQ(console.row(), 25);
  EXPECT_EQ(console.column(), 2);
}

TEST_F(ConsoleInput, OneRowReplyScrollsSidewaysWithinItsRow) {
  console.printLine("TOP");
  console.locate(25, 70);
  type("ABCDEFGHIJKLMN");
  for (int i = 0; i < 12; ++i) press(kLeft);  // to the C
  type("\r");
  EXPECT_EQ(console.inputText("ASK", {.lineEnd = false, .oneRow = true}), "ABCDEFGHIJKLMN");
  EXPECT_EQ(row(1), "TOP");
  // Enter shows the end of the reply with the cursor waiting after column 80.
  EXPECT_EQ(console.rows()[24].substr(69), "ASK? IJKLMN");
  EXPECT_EQ(console.row(), 25);
  EXPECT_EQ(console.column(), 80);
}

TEST_F(ConsoleInput, OneRowReplyFollowsTheCursorBackToItsStart) {
  console.locate(25, 60);  // the reply has columns 65 to 80
  type("ABCDEFGHIJKLMNOPQRST");
  for (int i = 0; i < 18; ++i) press(kLeft);  // after the B: the field shows from the C
  EXPECT_THROW(console.inputText("ASK", {.oneRow = true}), OutOfKeys);
  EXPECT_EQ(row(25), std::string(59, ' ') + "ASK? CDEFGHIJKLMNOPQR");
  EXPECT_EQ(console.column(), 65);
  console.locate(25, 60);
  type("ABCDEFGHIJKLMNOPQRST");
  for (int i = 0; i < 18; ++i) press(kLeft);
  type("x");
  press(extendedKey(scan::End));
  type("\b\b\b\b\b\b\b");  // ABxCDEFGHIJKLM: it fits again and shows from its start
  EXPECT_THROW(console.inputText("ASK", {.oneRow = true}), OutOfKeys);
  EXPECT_EQ(row(25), std::string(59, ' ') + "ASK? ABxCDEFGHIJKLM");
  EXPECT_EQ(console.column(), 79);
  EXPECT_EQ(console.rows()[23], std::string(80, ' ')) << "nothing scrolled";
}

// A one-row prompt that reaches column 80, whole or cut there, fills its row: the reply then has
// the whole row, from column 1.
TEST_F(ConsoleInput, AOneRowPromptReachingColumn80LeavesTheReplyTheWholeRow) {
  for (int column : {76, 71}) {  // "ASK? " ends at column 80; "QUESTION TEN? " is cut there
    SCOPED_TRACE(column);
    console.locate(25, column);
    type("ok\r");
    const std::string prompt = column == 76 ? "ASK" : "QUESTION TEN";
    EXPECT_EQ(console.inputText(prompt, {.lineEnd = false, .oneRow = true}), "ok");
    EXPECT_EQ(row(25), "ok");
    EXPECT_EQ(console.column(), 3);
  }
}

TEST_F(ConsoleInput, OneRowRedoFromStartStandsInThePromptsPlace) {
  console.locate(25, 1);
  type("1,2\r");
  EXPECT_THROW(console.inputNumber("N", {.lineEnd = false, .oneRow = true}), OutOfKeys);
  EXPECT_EQ(row(25), "N?") << "asked again once the message had stood for a second";
  EXPECT_EQ(clock.time, 1.0);
  EXPECT_EQ(row(24), "");
}

struct ReplyCase {
  const char* reply;
  std::vector<ItemKind> kinds;
  std::optional<std::vector<InputValue>> values;
};

TEST(SplitReply, ItemsByKind) {
  using V = std::vector<InputValue>;
  const auto N = ItemKind::Number, T = ItemKind::Text;
  const ReplyCase cases[] = {
      {"", {N}, V{0.0}},
      {"   ", {T}, V{std::string()}},
      {"", {N, T}, V{0.0, std::string()}},
      {"  5 ", {N}, V{5.0}},
      {"-1.5E2", {N}, V{-150.0}},
      {"  hello world  ", {T}, V{std::string("hello world")}},
      {"\" padded \"", {T}, V{std::string(" padded ")}},
      {"\"a,b\",c", {T, T}, V{std::string("a,b"), std::string("c")}},
      {"\"open, quote", {T}, V{std::string("open, quote")}},
      {"1,,3", {N, N, N}, V{1.0, 0.0, 3.0}},
      {"1,", {N, N}, V{1.0, 0.0}},
      {"a,b", {T}, std::nullopt},
      {"1", {N, N}, std::nullopt},
      {"12x", {N}, std::nullopt},
      {"\"5\"", {N}, std::nullopt},
      // After a closing quote only blanks may stand before the comma or the end.
      {"\"a\"b", {T}, std::nullopt},
      {"\"AB\" X,1", {T, N}, std::nullopt},
      // One character after the quote where the comma belongs: the count alone would pass it.
      {"\"AB\"x5", {T, N}, std::nullopt},
      {"\"AB\" ;5", {T, N}, std::nullopt},
      {"\"AB\" \t,1", {T, N}, V{std::string("AB"), 1.0}},
      {"\"AB\"  ", {T}, V{std::string("AB")}},
      {"1e999", {N}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(splitReply(c.reply, c.kinds), c.values) << c.reply;
}

}  // namespace
}  // namespace orvex::testing
