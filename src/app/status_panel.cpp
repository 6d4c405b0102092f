#include "app/status_panel.h"

#include <algorithm>
#include <string>

#include "platform/number_form.h"
#include "platform/text_helpers.h"

namespace orvex {

namespace {

// An item cut to its field, from `column` to the column before the next item (80 for the last):
// a longer text would wrap onto the window's other rows. Control characters, which the console
// would act on, show as blanks. The rest of the field is blanked as a cleared window is, so no
// letter of a longer text drawn before stays beside a shorter one; "" blanks the whole field.
void printItem(Console& console, int column, int lastColumn, std::string text) {
  const std::size_t width = static_cast<std::size_t>(lastColumn - column + 1);
  text.resize(std::min(text.size(), width));
  const std::size_t shown = text.size();
  console.locate(25, column);
  console.setColors(0, 7);
  console.print(blankedControls(std::move(text)));
  console.setColors(7, 0);
  console.print(std::string(width - shown, ' '));
}

std::string shownIf(bool shown, std::string text) { return shown ? text : std::string(); }

}  // namespace

void drawStatusPanel(Console& console, const RadioStatus& status) {
  if (status.statusCheckingDisabled) {
    console.setColors(0, 7);
    console.locate(19, 28);
    console.print(" STATUS CHECKING DISABLED ");
    console.setColors(7, 0);
  }
  LocalTime now = console.clock().localTime();
  console.locate(19, 60);
  console.print(dateText(now) + "  " + timeText(now));

  printItem(console, 1, 25,
            shownIf(!status.frequencyText.empty(), " VFO FREQ->" + status.frequencyText));
  printItem(console, 26, 44, shownIf(!status.sourceText.empty(), " SOURCE-> " + status.sourceText));
  printItem(console, 45, 58, shownIf(!status.modeText.empty(), " MODE-> " + status.modeText + " "));
  printItem(
      console, 59, kColumns,
      shownIf(status.selectedMemory > 0, " SELECTED MEMORY->" + numberForm(status.selectedMemory)));
}

}  // namespace orvex
