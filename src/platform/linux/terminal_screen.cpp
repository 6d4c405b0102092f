#define NCURSES_WIDECHAR 1
#include "platform/linux/terminal_screen.h"

#include <curses.h>
#undef border  // curses' box-drawing macro; the name is the video memory's here
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "platform/linux/cp437.h"
#include "platform/linux/process_signals.h"

namespace orvex {

namespace {

// A terminfo string capability, or `fallback` when the terminal has none.
std::string capability(const char* name, const char* fallback) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return fallback;
  return value;
}

chtype lineChar(int arms) {
  switch (arms) {
    case kArmUp | kArmDown: return ACS_VLINE;
    case kArmLeft | kArmRight: return ACS_HLINE;
    case kArmDown | kArmRight: return ACS_ULCORNER;
    case kArmDown | kArmLeft: return ACS_URCORNER;
    case kArmUp | kArmRight: return ACS_LLCORNER;
    case kArmUp | kArmLeft: return ACS_LRCORNER;
    case kArmUp | kArmDown | kArmRight: return ACS_LTEE;
    case kArmUp | kArmDown | kArmLeft: return ACS_RTEE;
    case kArmUp | kArmLeft | kArmRight: return ACS_BTEE;
    case kArmDown | kArmLeft | kArmRight: return ACS_TTEE;
    default: return ACS_PLUS;
  }
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0)
      bytes.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno != EINTR)
      return;
  }
}

// The xterm window operation that asks for a text area of `height` rows by `width` columns.
std::string windowSize(int height, int width) {
  return "\033[8;" + std::to_string(height) + ";" + std::to_string(width) + "t";
}

}  // namespace

TerminalScreen::TerminalScreen(Clock& clock) : clock_(clock) {
  inputFd_ = STDIN_FILENO;
  outputFd_ = STDOUT_FILENO;
  if (!isatty(outputFd_)) throw std::runtime_error("standard output is not a terminal");

  // Only the character set follows the environment: numbers keep the C locale's decimal point.
  std::setlocale(LC_CTYPE, "");
  unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  shellMode_ = std::make_unique<struct termios>();
  shellModeKnown_ = tcgetattr(outputFd_, shellMode_.get()) == 0;
  struct sigaction stop {};
  sigaction(SIGTSTP, nullptr, &stop);
  savedStop_ = stop.sa_handler;

  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal (TERM=") + (term ? term : "") +
                             ")");
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // keys are read here, not by ncurses: never hold back output for them
  leaveok(stdscr, TRUE);
  curs_set(0);

  // Ctrl+C still asks the program to end, like Ctrl+Break on the PC.
  setKeyboardSignals(true);

  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16)
      depth_ = ColourDepth::Sixteen;
    else if (COLORS >= 8)
      depth_ = ColourDepth::Eight;
  }
  prepareGlyphs();

  reset_ =
      capability("sgr0", "\033[0m") + capability("cnorm", "\033[?25h") + capability("rmcup", "");
  if (shellModeKnown_) setTerminalRestore(outputFd_, *shellMode_, reset_);
  // After newterm, so ours take the place of the handlers ncurses put in for SIGINT and SIGTERM
  // (which end the process at once and skip the program's own clean-up).
  installSignalHandlers();
  layout();
}

TerminalScreen::~TerminalScreen() {
  clearTerminalRestore();
  endwin();
  delscreen(screen_);
  writeAll(outputFd_, sizeBack_);
  // ncurses' stop handler needs the screen that is now gone.
  struct sigaction stop {};
  sigaction(SIGTSTP, nullptr, &stop);
  stop.sa_handler = savedStop_;
  sigaction(SIGTSTP, &stop, nullptr);
}

void TerminalScreen::askForScreenSize(PollPoint& pollPoint, double seconds) {
  if (!tooSmall_ || !sizeBack_.empty()) return;
  sizeBack_ = windowSize(LINES, COLS);
  writeAll(outputFd_, windowSize(std::max(LINES, kRows), std::max(COLS, kColumns)));
  // A signal that ends the run asks for the old size too.
  if (shellModeKnown_) setTerminalRestore(outputFd_, *shellMode_, reset_ + sizeBack_);
  awaitingSize_ = true;
  const double until = clock_.now() + seconds;
  while (tooSmall_ && clock_.now() < until) pollPoint.wait(until, WaitFor::Time, Events::Hold);
  awaitingSize_ = false;
  sizeCame_ = false;
  redrawAll_ = true;
}

void TerminalScreen::prepareGlyphs() {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const auto cp = static_cast<wchar_t>(cp437ToUnicode(byte));
    wideGlyph_[b] = 0;
    if (unicode_) {
      if (wcwidth(cp) == 1) wideGlyph_[b] = cp;
    } else if (cp < 0x80) {
      wideGlyph_[b] = cp;
    } else {
      char bytes[MB_LEN_MAX];
      std::mbstate_t state{};
      if (std::wcrtomb(bytes, cp, &state) != static_cast<std::size_t>(-1) && wcwidth(cp) == 1)
        wideGlyph_[b] = cp;  // the locale's own character set has it
    }
    if (int arms = boxArms(byte))
      lineGlyph_[b] = lineChar(arms);
    else if ((b >= 0xB0 && b <= 0xB2))
      lineGlyph_[b] = ACS_CKBOARD;
    else
      lineGlyph_[b] = static_cast<unsigned char>(asciiStandIn(byte));
  }
}

void TerminalScreen::show(VideoMemory& video) {
  video_ = &video;
  redrawAll_ = true;
}

void TerminalScreen::layout() {
  tooSmall_ = LINES < kRows || COLS < kColumns;
  originRow_ = tooSmall_ ? 0 : (LINES - kRows) / 2;
  originColumn_ = tooSmall_ ? 0 : (COLS - kColumns) / 2;
  redrawAll_ = true;
}

short TerminalScreen::pairFor(int foreground, int background) {
  // ncurses puts the terminal back to pair 0 after every update; a pair of its own for the same
  // colours would set them afresh for every changed cell, the clock's digit each second.
  short foreground0 = -1, background0 = -1;
  if (pair_content(0, &foreground0, &background0) == OK && foreground == foreground0 &&
      background == background0)
    return 0;
  short& pair = pairs_[foreground & 15][background & 15];
  if (pair == 0 && nextPair_ < COLOR_PAIRS && nextPair_ <= 256) {
    if (init_pair(nextPair_, static_cast<short>(foreground), static_cast<short>(background)) == OK)
      pair = nextPair_++;
  }
  return pair;
}

void TerminalScreen::drawCell(int index) {
  const int row = index / kColumns, column = index % kColumns;
  const Cell cell = video_->cell(0, row + 1, column + 1);
  const CellColours look =
      video_->monochrome() ? monochromeLook(cell.attribute) : cellColours(cell.attribute, depth_);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.reverse) attrs |= A_REVERSE;
  if (look.underline) attrs |= A_UNDERLINE;
  const short pair =
      depth_ == ColourDepth::None || !look.coloured ? 0 : pairFor(look.foreground, look.background);
  const int y = originRow_ + row, x = originColumn_ + column;
  const std::uint8_t character = look.blank ? ' ' : cell.character;
  if (wchar_t glyph = wideGlyph_[character]) {
    wchar_t text[2] = {glyph, 0};
    cchar_t shown;
    setcchar(&shown, text, attrs, pair, nullptr);
    mvadd_wch(y, x, &shown);  // the bottom-right cell reports an error but is drawn
  } else {
    attr_set(attrs, pair, nullptr);
    mvaddch(y, x, static_cast<chtype>(lineGlyph_[character]));
    attr_set(A_NORMAL, 0, nullptr);
  }
}

void TerminalScreen::drawMargin() {
  // The border colour fills what lies around the 80 x 25 screen.
  const CellColours look = video_->monochrome()
                               ? monochromeLook(0x07)
                               : cellColours(attribute(7, video_->border()), depth_);
  const short pair =
      depth_ == ColourDepth::None || !look.coloured ? 0 : pairFor(look.foreground, look.background);
  attr_set(look.reverse ? A_REVERSE : A_NORMAL, pair, nullptr);
  for (int y = 0; y < LINES; ++y) {
    for (int x = 0; x < COLS; ++x) {
      const bool inside = y >= originRow_ && y < originRow_ + kRows && x >= originColumn_ &&
                          x < originColumn_ + kColumns;
      if (!inside) mvaddch(y, x, ' ');
    }
  }
  attr_set(A_NORMAL, 0, nullptr);
}

void TerminalScreen::flush() {
  bool changed = false;
  if (takeWindowResize()) {
    struct winsize size {};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
      resize_term(size.ws_row, size.ws_col);
    layout();
    clearok(curscr, TRUE);  // what the terminal shows after a resize is anyone's guess
    erase();
    changed = true;
    sizeCame_ = awaitingSize_ && !tooSmall_;
  }
  if (tooSmall_ && awaitingSize_) {
    // The terminal may still grow: no notice yet.
  } else if (tooSmall_) {
    if (redrawAll_) {
      erase();
      mvprintw(0, 0, "The screen needs a terminal of at least %d x %d (this one is %d x %d).",
               kColumns, kRows, COLS, LINES);
      redrawAll_ = false;
      changed = true;
    }
    if (video_) video_->clearDamage();  // drawn in full once the terminal is large enough
  } else if (video_) {
    if (redrawAll_ || video_->borderChanged()) {
      drawMargin();
      changed = true;
    }
    const auto& damage = video_->damage();
    for (int i = 0; i < kRows * kColumns; ++i) {
      if (redrawAll_ || damage[i]) {
        drawCell(i);
        changed = true;
      }
    }
    redrawAll_ = false;
    video_->clearDamage();
  }
  // The cursor where the console says, while it is shown; hidden under the notice.
  const CursorPlace cursor = video_ && !tooSmall_ ? video_->cursor() : CursorPlace{};
  if (cursor.shown != drawnCursor_.shown) {
    curs_set(cursor.shown ? 1 : 0);
    leaveok(stdscr, cursor.shown ? FALSE : TRUE);
  }
  if (cursor.shown) move(originRow_ + cursor.row - 1, originColumn_ + cursor.column - 1);
  if (cursor != drawnCursor_) changed = true;
  drawnCursor_ = cursor;
  if (changed) refresh();
  for (; bells_ > 0; --bells_) beep();
}

void TerminalScreen::readInput() {
  char buffer[256];
  const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), clock_.now());
  } else if (n < 0 && errno == EINTR) {
    throwIfTerminationRequested();
  } else if (n == 0 || errno != EAGAIN) {
    keyboardGone();
  }
}

void TerminalScreen::keyboardGone() {
  // The terminal is gone (end of input, a hang-up, a closed descriptor), whether or not a SIGHUP
  // came with it: the run ends as for a hang-up rather than waiting for keys that cannot come.
  inputOpen_ = false;
  throw TerminationRequested(SIGHUP);
}

void TerminalScreen::pumpInput() {
  while (inputOpen_) {
    pollfd fd{inputFd_, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0 || fd.revents == 0) return;
    if (fd.revents & POLLNVAL) keyboardGone();
    readInput();
  }
}

// A lone ESC may be the Escape key typed a moment ago or the start of a sequence on its way. A
// poll that answered "no key" then would let a command run on past an ESC typed ahead of it (a
// block load writing its first entry), so the poll waits out the rest of the escape wait, at most
// 50 ms, for the bytes that would follow. Only then: every other poll returns at once.
void TerminalScreen::settleEscape() {
  while (inputOpen_ && !decoder_.hasKey() && decoder_.escapePending()) {
    const double left = decoder_.deadline() - clock_.now();
    if (left <= 0) return;
    pollfd fd{inputFd_, POLLIN, 0};
    const int n = ::poll(&fd, 1, static_cast<int>(std::ceil(left * 1000)));
    if (n < 0 && errno == EINTR) {
      throwIfTerminationRequested();
    } else if (n < 0 || (n > 0 && (fd.revents & POLLNVAL))) {
      return;
    } else if (n > 0) {
      readInput();
    }
  }
}

std::optional<std::string> TerminalScreen::takeKey() {
  if (!decoder_.hasKey()) pumpInput();
  if (!decoder_.hasKey()) settleEscape();
  decoder_.flush(clock_.now());
  dropKeysWhileTooSmall();
  return decoder_.takeKey();
}

void TerminalScreen::dropKeysWhileTooSmall() {
  // Only the notice shows: a key would act on a screen the operator cannot see. One bell for what
  // came in together, so a paste does not ring for every character.
  if (!tooSmall_ || !decoder_.hasKey()) return;
  while (decoder_.takeKey()) {
  }
  bells_ = std::max(bells_, 1);
}

void TerminalScreen::setKeyboardSignals(bool on) {
  struct termios mode {};
  if (tcgetattr(inputFd_, &mode) != 0) return;
  if (on)
    mode.c_lflag |= ISIG;
  else
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  tcsetattr(inputFd_, TCSANOW, &mode);
  def_prog_mode();  // kept when the screen is set up again after a suspend or a resize
}

void TerminalScreen::service(short revents) {
  using namespace readiness;
  sizeCame_ = false;
  if (revents & Invalid)
    keyboardGone();
  else if (revents & (Readable | HungUp | Failed))
    readInput();
  decoder_.flush(clock_.now());
  dropKeysWhileTooSmall();
}

}  // namespace orvex
