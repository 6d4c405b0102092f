/*
 * Looks up a mode code in the kModes table by name, exactly and with regard to case; a name that
 * matches no row gives nothing.
 */
#include "civ/modes.h"

namespace orvex {

bool modeListHas(std::string_view list, std::string_view name) {
  // An empty name would otherwise match the gap between two adjacent blanks.
  if (name.empty()) return false;
  while (!list.empty()) {
    std::size_t blank = list.find(' ');
    if (list.substr(0, blank) == name) return true;
    if (blank == std::string_view::npos) break;
    list.remove_prefix(blank + 1);
  }
  return false;
}

std::optional<ModeCode> modeOfClientName(std::string_view name) {
  for (const ModeRow& row : kModes)
    if (row.name == name || modeListHas(row.clientNames, name)) return row.code;
  return std::nullopt;
}

std::optional<ModeByName> modeOfDirectoryName(std::string_view upperName) {
  // All rows are tried by their own name first, so near is true only when no row's own name
  // matches.
  for (const ModeRow& row : kModes)
    if (row.name == upperName) return ModeByName{row.code, false};
  for (const ModeRow& row : kModes)
    if (modeListHas(row.directoryNames, upperName)) return ModeByName{row.code, true};
  return std::nullopt;
}

}  // namespace orvex
