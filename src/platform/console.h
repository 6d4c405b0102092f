#pragma once
// The 80 x 25 text console: pages, screen images, the text window, printing with the old wrap and
// control-character rules, line input, the key poll, tones and the clock.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/line_input.h"
#include "platform/poll_point.h"
#include "platform/tone.h"
#include "platform/video.h"

namespace orvex {

struct InputOptions {
  bool questionMark = true;  // "? " after the prompt
  bool lineEnd = true;       // a line end after Enter
  // The prompt, the reply and "Redo from start" keep to the prompt's row, so nothing scrolls: a
  // reply longer than the room left scrolls sideways within the row.
  bool oneRow = false;
  // ESC ends the input at once (inputLeft() tells), where otherwise it empties the line.
  bool escapeLeaves = false;
};

class Console {
 public:
  Console(PollPoint& pollPoint, KeySource& keys, ToneOutput& tones, Clock& clock);

  // 80 x 25 text mode: colours 7 on 0, window the whole screen, screen cleared.
  void setTextMode();

  // Colours: palette numbers 0 to 15.
  void setColors(int foreground, int background);
  void setColors(int foreground, int background, int border);
  // A monochrome monitor: the attributes show as its looks (normal, intense, underline, reverse,
  // blank), not as colours.
  void setMonochrome(bool on) { video_.setMonochrome(on); }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Text window, rows top..bottom; setting it homes the cursor to its top-left.
  void setWindow(int top, int bottom);
  void setFullWindow() { setWindow(1, kRows); }
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }
  // Blank the window in the current colours and home the cursor.
  void clearWindow();

  void locate(int row, int column);
  // The cursor shows where the next character goes while a line input or a key question waits;
  // elsewhere it is hidden.
  void setCursorShown(bool on);
  bool cursorShown() const { return cursorShown_; }
  int row() const { return row_; }
  int column() const;  // 1 to 80 (80 also while a wrap is pending)

  // Printing, with the wrap rules and control characters 7, 8, 9, 10, 11, 12, 13, 28 to 31.
  void print(std::string_view text);
  void printLine(std::string_view text = {});
  void printNumber(double value);  // number form, no line end
  void tabTo(int column);

  void copyPage(int from, int to);
  // A screen-image file: 7-byte header, then the cells. With a page the bytes go there, else to the
  // header's address (0xB800:0 or 0xB000:0, the visible page). Raises PlatformError on a bad image.
  void loadImage(std::string_view fileBytes, std::optional<int> page);

  // Key poll: "" when no key is waiting; never waits.
  std::string inkey();
  // Whether the keyboard's signal keys signal the program (see KeySource).
  void setKeyboardSignals(bool on) { keys_.setKeyboardSignals(on); }
  // Line input: the prompt, "? " unless told not to, the reply split into items of the given kinds.
  // Asks again after "Redo from start" when an item cannot be read or the count is wrong.
  // Waits through the poll point with receive events held.
  std::vector<InputValue> input(std::string_view prompt, const std::vector<ItemKind>& kinds,
                                InputOptions options = {});
  std::string inputText(std::string_view prompt, InputOptions options = {});
  double inputNumber(std::string_view prompt, InputOptions options = {});
  // Whether the last line input was left with ESC (see InputOptions): its values are then those
  // of an empty reply, and the caller drops them.
  bool inputLeft() const { return inputLeft_; }

  // A tone of `hertz` for `ticks` clock ticks; it plays while the program runs on, and a second
  // tone waits for the first to end.
  void tone(double hertz, double ticks);
  // True while the last tone still plays.
  bool toneSounding() { return clock_.now() < toneEnds_; }

  Clock& clock() { return clock_; }
  PollPoint& pollPoint() { return pollPoint_; }
  VideoMemory& video() { return video_; }
  const VideoMemory& video() const { return video_; }

  // Test and debugging view: the 25 rows of a page as text (bytes as they are).
  std::vector<std::string> rows(int page = 0) const;

 private:
  std::uint8_t currentAttribute() const { return attribute(foreground_, background_); }
  // Tells the video memory where the cursor now stands.
  void placeCursor();
  static bool isControl(char c);
  void putCharacter(char c);
  void control(char c);
  void lineEnd();
  void scrollWindow(int lines);
  void blankRows(int first, int last);
  // `firstKey`: a key already taken that starts the reply (one-row replies only).
  std::string readLine(const InputOptions& options, std::string firstKey = {});
  // "Redo from start" where the prompt began, shown until a key comes or a second has passed;
  // the key, if any, is handed back to start the next reply.
  std::string redoOnRow(int row, int column);
  // Where the reply being typed stands: its start (the row moves when the window scrolls or the
  // reply is longer than the window) and the rows it may be drawn on.
  struct ReplyView {
    int startRow, startColumn, firstRow, lastRow;
    bool inWindow;
    std::size_t drawnLength = 0;
  };
  void drawReply(ReplyView& view, const std::string& text, std::size_t cursor);
  // A reply kept to one row: the cells from `firstColumn` to column 80 show the part of it
  // around the cursor, from its character `offset` on.
  struct ReplyField {
    int row, firstColumn;
    std::size_t offset = 0;
  };
  void drawField(ReplyField& field, const std::string& text, std::size_t cursor);

  PollPoint& pollPoint_;
  KeySource& keys_;
  ToneOutput& tones_;
  Clock& clock_;
  VideoMemory video_;
  int foreground_ = 7, background_ = 0;
  int top_ = 1, bottom_ = kRows;
  int row_ = 1, column_ = 1;  // column_ 81: column 80 was written, the next character wraps
  double toneEnds_ = 0;
  bool cursorShown_ = false;
  bool inputLeft_ = false;
};

// Shows the cursor for as long as it lives, then puts back what was.
class ShownCursor {
 public:
  explicit ShownCursor(Console& console) : console_(console), before_(console.cursorShown()) {
    console_.setCursorShown(true);
  }
  ~ShownCursor() { console_.setCursorShown(before_); }
  ShownCursor(const ShownCursor&) = delete;
  ShownCursor& operator=(const ShownCursor&) = delete;

 private:
  Console& console_;
  bool before_;
};

}  // namespace orvex
