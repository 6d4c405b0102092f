#include "platform/console.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "platform/error.h"
#include "platform/number_form.h"

namespace orvex {

namespace {

constexpr double kBeepHertz = 800;
constexpr double kBeepTicks = 0.25 / kClockTick;  // a quarter of a second

constexpr char kBell = 7, kTab = 9, kLineFeed = 10, kHome = 11, kFormFeed = 12, kReturn = 13,
               kRight = 28, kLeft = 29, kUp = 30, kDown = 31;

void require(bool condition) {
  if (!condition) throw PlatformError(errnum::IllegalFunctionCall);
}

bool isColour(int colour) { return colour >= 0 && colour <= 15; }

}  // namespace

Console::Console(PollPoint& pollPoint, KeySource& keys, ToneOutput& tones, Clock& clock)
    : pollPoint_(pollPoint), keys_(keys), tones_(tones), clock_(clock) {}

void Console::setTextMode() {
  foreground_ = 7;
  background_ = 0;
  top_ = 1;
  bottom_ = kRows;
  clearWindow();
}

void Console::setCursorShown(bool on) {
  cursorShown_ = on;
  placeCursor();
}

void Console::placeCursor() { video_.setCursor({cursorShown_, row_, std::min(column_, kColumns)}); }

void Console::setColors(int foreground, int background) {
  require(isColour(foreground) && isColour(background));
  foreground_ = foreground;
  background_ = background;
}

void Console::setColors(int foreground, int background, int border) {
  require(isColour(border));
  setColors(foreground, background);
  video_.setBorder(border);
}

void Console::setWindow(int top, int bottom) {
  require(top >= 1 && top <= bottom && bottom <= kRows);
  top_ = top;
  bottom_ = bottom;
  row_ = top_;
  column_ = 1;
  placeCursor();
}

void Console::clearWindow() {
  blankRows(top_, bottom_);
  row_ = top_;
  column_ = 1;
  placeCursor();
}

void Console::locate(int row, int column) {
  // Like the old LOCATE: anywhere on the screen; the next line end brings the cursor back into the
  // window.
  require(row >= 1 && row <= kRows && column >= 1 && column <= kColumns);
  row_ = row;
  column_ = column;
  placeCursor();
}

int Console::column() const { return std::min(column_, kColumns); }

bool Console::isControl(char c) {
  switch (c) {
    case kBell:
    case kBackspace:
    case kTab:
    case kLineFeed:
    case kHome:
    case kFormFeed:
    case kReturn:
    case kRight:
    case kLeft:
    case kUp:
    case kDown: return true;
    default: return false;
  }
}

void Console::print(std::string_view text) {
  // An item that does not fit in the rest of the line starts on the next one; the item is what
  // would stand on this line, up to the first control character. While a wrap is pending the
  // first character wraps by itself, so a line end printed then counts only once.
  std::size_t itemLength = 0;
  while (itemLength < text.size() && !isControl(text[itemLength])) ++itemLength;
  if (column_ != 1 && column_ <= kColumns && itemLength > std::size_t(kColumns + 1 - column_))
    lineEnd();
  for (char c : text) {
    if (isControl(c))
      control(c);
    else
      putCharacter(c);
  }
  placeCursor();
}

void Console::printLine(std::string_view text) {
  print(text);
  lineEnd();
  placeCursor();
}

void Console::printNumber(double value) {
  // Beyond single precision the largest single stands in, as the old overflow did.
  const double limit = FLT_MAX;
  print(numberForm(static_cast<float>(std::clamp(value, -limit, limit))));
}

void Console::tabTo(int column) {
  if (column < 1) column = 1;
  if (column > kColumns) column = (column - 1) % kColumns + 1;
  if (column_ > column) lineEnd();
  while (column_ < column) putCharacter(' ');
  placeCursor();
}

void Console::copyPage(int from, int to) {
  require(from >= 0 && from < kPages && to >= 0 && to < kPages);
  video_.copyPage(from, to);
}

void Console::loadImage(std::string_view fileBytes, std::optional<int> page) {
  constexpr std::size_t kHeader = 7;
  if (fileBytes.size() < kHeader) throw PlatformError(errnum::InputPastEnd);
  auto word = [&](std::size_t at) {
    return static_cast<unsigned char>(fileBytes[at]) | static_cast<unsigned char>(fileBytes[at + 1])
                                                           << 8;
  };
  const long segment = word(1), offset = word(3);
  const std::size_t length = word(5);
  int target = 0;
  if (page) {
    require(*page >= 0 && *page < kPages);
    target = *page;
  } else {
    // Only the start of the visible text memory, colour or monochrome, is a place for an image.
    const long address = segment * 16 + offset;
    require(address == 0xB8000 || address == 0xB0000);
  }
  require(length <= std::size_t(kPageBytes));
  if (fileBytes.size() - kHeader < length) throw PlatformError(errnum::InputPastEnd);
  video_.writeBytes(target, 0, fileBytes.substr(kHeader, length));
}

std::string Console::inkey() { return keys_.takeKey().value_or(std::string()); }

std::vector<InputValue> Console::input(std::string_view prompt, const std::vector<ItemKind>& kinds,
                                       InputOptions options) {
  require(!kinds.empty());
  inputLeft_ = false;
  std::string firstKey;
  for (;;) {
    std::string shown(prompt);
    if (options.questionMark) shown += "? ";
    const int startRow = row_, startColumn = std::min(column_, kColumns);
    // On one row a prompt longer than the room left is cut rather than moved to the next row.
    if (options.oneRow)
      shown.resize(std::min<std::size_t>(shown.size(), kColumns + 1 - startColumn));
    print(shown);
    auto values = splitReply(readLine(options, std::exchange(firstKey, {})), kinds);
    if (inputLeft_) return *splitReply("", kinds);
    if (values) return *values;
    if (options.oneRow) {
      firstKey = redoOnRow(startRow, startColumn);
      continue;
    }
    if (column_ != 1) lineEnd();
    printLine("Redo from start");
  }
}

std::string Console::inputText(std::string_view prompt, InputOptions options) {
  return std::get<std::string>(input(prompt, {ItemKind::Text}, options).front());
}

double Console::inputNumber(std::string_view prompt, InputOptions options) {
  return std::get<double>(input(prompt, {ItemKind::Number}, options).front());
}

void Console::tone(double hertz, double ticks) {
  require(std::isfinite(hertz) && std::isfinite(ticks) && hertz >= 37 && hertz <= 32767 &&
          ticks >= 0);
  if (ticks == 0) return;
  while (clock_.now() < toneEnds_) pollPoint_.wait(toneEnds_, WaitFor::Time, Events::Hold);
  const double seconds = ticks * kClockTick;
  tones_.play(hertz, seconds);
  toneEnds_ = clock_.now() + seconds;
}

std::vector<std::string> Console::rows(int page) const {
  require(page >= 0 && page < kPages);
  std::vector<std::string> text;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int column = 1; column <= kColumns; ++column)
      line += static_cast<char>(video_.cell(page, row, column).character);
    text.push_back(std::move(line));
  }
  return text;
}

void Console::putCharacter(char c) {
  if (column_ > kColumns) lineEnd();
  video_.setCell(0, row_, column_, {static_cast<std::uint8_t>(c), currentAttribute()});
  ++column_;
}

void Console::control(char c) {
  switch (c) {
    case kBell: tone(kBeepHertz, kBeepTicks); break;
    case kBackspace:
      if (column_ > kColumns) {
        column_ = kColumns;
      } else if (column_ > 1) {
        --column_;
      } else if (row_ > top_) {
        --row_;
        column_ = kColumns;
      } else {
        return;
      }
      video_.setCell(0, row_, column_, {' ', currentAttribute()});
      break;
    case kTab:
      if (column_ > kColumns) {
        lineEnd();
        break;
      }
      do putCharacter(' ');
      while (column_ <= kColumns && (column_ - 1) % 8 != 0);
      break;
    case kLineFeed:
    case kReturn: lineEnd(); break;
    case kHome:
      row_ = top_;
      column_ = 1;
      break;
    case kFormFeed: clearWindow(); break;
    case kRight:
      column_ = std::min(column_, kColumns) + 1;
      if (column_ > kColumns) {
        if (row_ < bottom_) {
          ++row_;
          column_ = 1;
        } else {
          column_ = kColumns;
        }
      }
      break;
    case kLeft:
      column_ = std::min(column_, kColumns) - 1;
      if (column_ < 1) {
        if (row_ > top_) {
          --row_;
          column_ = kColumns;
        } else {
          column_ = 1;
        }
      }
      break;
    case kUp:
      column_ = std::min(column_, kColumns);
      if (row_ > top_) --row_;
      break;
    case kDown:
      column_ = std::min(column_, kColumns);
      if (row_ < bottom_) ++row_;
      break;
    default: break;
  }
}

void Console::lineEnd() {
  column_ = 1;
  if (row_ >= bottom_) {
    scrollWindow(1);
    row_ = bottom_;
  } else {
    row_ = std::max(row_ + 1, top_);
  }
}

void Console::scrollWindow(int lines) {
  lines = std::min(lines, bottom_ - top_ + 1);
  if (lines <= 0) return;
  for (int row = top_; row + lines <= bottom_; ++row)
    for (int column = 1; column <= kColumns; ++column)
      video_.setCell(0, row, column, video_.cell(0, row + lines, column));
  blankRows(bottom_ - lines + 1, bottom_);
}

void Console::blankRows(int first, int last) {
  const Cell blank{' ', currentAttribute()};
  for (int row = first; row <= last; ++row)
    for (int column = 1; column <= kColumns; ++column) video_.setCell(0, row, column, blank);
}

std::string Console::redoOnRow(int row, int column) {
  constexpr double kRedoShown = 1.0;
  constexpr std::string_view kRedo = "Redo from start";
  auto blankFromStart = [&] {
    for (int c = column; c <= kColumns; ++c) video_.setCell(0, row, c, {' ', currentAttribute()});
  };
  blankFromStart();
  row_ = row;
  column_ = column;
  print(kRedo.substr(0, std::min<std::size_t>(kRedo.size(), kColumns + 1 - column)));
  const double until = clock_.now() + kRedoShown;
  std::string key;
  while (clock_.now() < until) {
    key = inkey();
    if (!key.empty()) break;
    pollPoint_.wait(until, WaitFor::Key, Events::Hold);
  }
  blankFromStart();
  row_ = row;
  column_ = column;
  return key;
}

std::string Console::readLine(const InputOptions& options, std::string firstKey) {
  ShownCursor cursor(*this);
  LineEditor editor;
  // Keys (the first one given, if any) until Enter, each change drawn by `draw`; false when ESC
  // left the answer.
  auto edit = [&](std::string key, const auto& draw) {
    for (;; key.clear()) {
      if (key.empty()) key = inkey();
      if (key.empty()) {
        pollPoint_.wait(kNoDeadline, WaitFor::Key, Events::Hold);
        continue;
      }
      if (options.escapeLeaves && key == std::string(1, kEscape)) {
        inputLeft_ = true;
        return false;
      }
      if (editor.key(key) == LineEditor::Result::Done) return true;
      draw(editor.cursor());
    }
  };
  if (options.oneRow) {
    // The prompt filled its row: the reply takes the whole row.
    ReplyField field{row_, column_ > kColumns ? 1 : column_};
    auto draw = [&](std::size_t at) { drawField(field, editor.text(), at); };
    draw(editor.cursor());
    if (!edit(std::move(firstKey), draw)) return {};
    draw(editor.text().size());
  } else {
    // The start column is 81 when the prompt filled its row: the reply starts on the next one. A
    // reply begun outside the window keeps to its own row.
    const bool inWindow = row_ >= top_ && row_ <= bottom_;
    ReplyView view{row_, column_, inWindow ? top_ : row_, inWindow ? bottom_ : row_, inWindow};
    auto draw = [&](std::size_t at) { drawReply(view, editor.text(), at); };
    if (!edit(std::move(firstKey), draw)) return {};
    // Enter leaves the cursor after the reply, wherever it was in the line.
    draw(editor.text().size());
  }
  if (options.lineEnd) lineEnd();
  return editor.text();
}

void Console::drawField(ReplyField& field, const std::string& text, std::size_t cursor) {
  const std::size_t room = static_cast<std::size_t>(kColumns - field.firstColumn + 1);
  // At the end of the reply the cursor may wait after column 80, as after printing, so a reply
  // that just fills the room shows whole.
  const std::size_t limit = cursor == text.size() ? room : room - 1;
  field.offset = std::min(field.offset, cursor);
  if (cursor - field.offset > limit) field.offset = cursor - limit;
  if (text.size() <= room) field.offset = 0;
  for (std::size_t i = 0; i < room; ++i) {
    const std::size_t at = field.offset + i;
    const char c = at < text.size() ? text[at] : ' ';
    video_.setCell(0, field.row, field.firstColumn + static_cast<int>(i),
                   {static_cast<std::uint8_t>(c), currentAttribute()});
  }
  row_ = field.row;
  column_ = field.firstColumn + static_cast<int>(cursor - field.offset);
  placeCursor();
}

void Console::drawReply(ReplyView& view, const std::string& text, std::size_t cursor) {
  const int length = static_cast<int>(text.size());
  const int before = view.startColumn - 1;  // cells of the start row taken by the prompt
  auto rowOf = [&](int index) { return view.startRow + (before + index) / kColumns; };
  const int at = before + static_cast<int>(cursor);
  // After the last cell of a row the cursor waits there, as after printing.
  const bool waiting = cursor == text.size() && at > 0 && at % kColumns == 0;
  auto cursorRow = [&] { return view.startRow + at / kColumns - (waiting ? 1 : 0); };

  // A reply that runs past the window's last row scrolls the window, as printing would, but not
  // so far that the cursor leaves it.
  if (view.inWindow && length > 0) {
    const int lines = std::min(rowOf(length - 1) - view.lastRow, cursorRow() - view.firstRow);
    if (lines > 0) {
      scrollWindow(lines);
      view.startRow -= lines;
    }
  }
  // A reply longer than the window: show the part around the cursor, drawn afresh.
  int shift = 0;
  if (cursorRow() < view.firstRow) shift = view.firstRow - cursorRow();
  if (cursorRow() > view.lastRow) shift = view.lastRow - cursorRow();
  auto put = [&](int index, char c) {
    const int row = rowOf(index);
    if (row < view.firstRow || row > view.lastRow) return;
    video_.setCell(0, row, (before + index) % kColumns + 1,
                   {static_cast<std::uint8_t>(c), currentAttribute()});
  };
  if (shift != 0) {
    for (int i = 0; i < static_cast<int>(view.drawnLength); ++i) put(i, ' ');
    view.startRow += shift;
    view.drawnLength = 0;
  }
  const int span = std::max(length, static_cast<int>(view.drawnLength));
  for (int i = 0; i < span; ++i) put(i, i < length ? text[i] : ' ');
  view.drawnLength = text.size();

  row_ = cursorRow();
  column_ = waiting ? kColumns + 1 : at % kColumns + 1;
  placeCursor();
}

}  // namespace orvex
