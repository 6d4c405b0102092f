#pragma once
// The pieces of the console's line input that need no screen: the edited line and the splitting of
// a reply into its items.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvex {

enum class ItemKind { Number, Text };
using InputValue = std::variant<double, std::string>;

// The line being typed: a buffer and an insertion point, fed one key text at a time.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  enum class Result { Editing, Done };
  // Printable bytes (32 to 126, 128 to 255) insert; Backspace (8 or 127), Delete, Left, Right,
  // Home and End edit; ESC empties the line; Enter (13) or Ctrl+J (10) ends it. Other keys are
  // passed over.
  Result key(std::string_view keyText);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }

 private:
  std::string text_;
  std::size_t cursor_ = 0;
};

// Splits a reply at commas into one value per kind: a double-quoted text may hold commas, blanks
// and tabs around an unquoted item are dropped, an empty item is 0 or "". nullopt means "Redo from
// start": a wrong count, an unreadable number, or something after a closing quote.
std::optional<std::vector<InputValue>> splitReply(std::string_view reply,
                                                  const std::vector<ItemKind>& kinds);

}  // namespace orvex
