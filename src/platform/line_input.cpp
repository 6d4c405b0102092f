#include "platform/line_input.h"

#include <algorithm>

#include "platform/keys.h"
#include "platform/number_form.h"
#include "platform/text_helpers.h"

namespace orvex {

namespace {
constexpr unsigned char kLineFeed = 10;  // Ctrl+J, which ends a line as Enter does
}  // namespace

LineEditor::Result LineEditor::key(std::string_view keyText) {
  if (keyText.size() == 2 && keyText[0] == '\0') {
    switch (static_cast<unsigned char>(keyText[1])) {
      case scan::Left:
        if (cursor_ > 0) --cursor_;
        break;
      case scan::Right:
        if (cursor_ < text_.size()) ++cursor_;
        break;
      case scan::Home: cursor_ = 0; break;
      case scan::End: cursor_ = text_.size(); break;
      case scan::Delete:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        break;
      default: break;
    }
    return Result::Editing;
  }
  if (keyText.size() != 1) return Result::Editing;
  auto c = static_cast<unsigned char>(keyText[0]);
  if (c == kEnter || c == kLineFeed) return Result::Done;
  if (c == kBackspace || c == 127) {
    if (cursor_ > 0) text_.erase(--cursor_, 1);
  } else if (c == kEscape) {
    text_.clear();
    cursor_ = 0;
  } else if (c >= 32 && text_.size() < kMaxLength) {
    text_.insert(cursor_++, 1, static_cast<char>(c));
  }
  return Result::Editing;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

struct Item {
  std::string text;
  bool quoted = false;
};

// nullopt when a closing quote is followed by anything but blanks and the next comma.
std::optional<std::vector<Item>> items(std::string_view reply) {
  std::vector<Item> found;
  std::size_t i = 0;
  for (;;) {
    while (i < reply.size() && isBlank(reply[i])) ++i;
    Item item;
    if (i < reply.size() && reply[i] == '"') {
      std::size_t close = reply.find('"', i + 1);
      item.quoted = true;
      if (close == std::string_view::npos) {
        item.text = reply.substr(i + 1);  // an open quote runs to the end of the reply
        i = reply.size();
      } else {
        item.text = reply.substr(i + 1, close - i - 1);
        i = close + 1;
        while (i < reply.size() && isBlank(reply[i])) ++i;
        if (i < reply.size() && reply[i] != ',') return std::nullopt;
      }
    } else {
      std::size_t comma = std::min(reply.find(',', i), reply.size());
      item.text = trimmed(reply.substr(i, comma - i));
      i = comma;
    }
    found.push_back(std::move(item));
    if (i >= reply.size()) break;
    ++i;  // the comma
  }
  return found;
}

}  // namespace

std::optional<std::vector<InputValue>> splitReply(std::string_view reply,
                                                  const std::vector<ItemKind>& kinds) {
  std::vector<InputValue> values;
  if (trimmed(reply).empty()) {
    for (ItemKind kind : kinds) {
      if (kind == ItemKind::Number)
        values.emplace_back(0.0);
      else
        values.emplace_back(std::string());
    }
    return values;
  }
  auto found = items(reply);
  if (!found || found->size() != kinds.size()) return std::nullopt;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const Item& item = (*found)[k];
    if (kinds[k] == ItemKind::Text) {
      values.emplace_back(item.text);
      continue;
    }
    if (item.quoted) return std::nullopt;
    if (item.text.empty()) {
      values.emplace_back(0.0);
      continue;
    }
    auto number = numberItemValue(item.text);
    if (!number) return std::nullopt;
    values.emplace_back(*number);
  }
  return values;
}

}  // namespace orvex
