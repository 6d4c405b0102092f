#include "app/status_panel.h"

#include <algorithm>
#include <string>

#include "platform/number_form.h"
#include "platform/text_helpers.h"

namespace orvex {

namespace {

// An item cut to its field, from `column` to the column before the next item (80 for the last):
// a longer text would wrap onto the window's other rows. Control characters, which the console
// would act on, show as blanks.
void printItem(Console& console, int column, int lastColumn, std::string text) {
  text.resize(
      std::min<std::size_t>(text.size(), static_cast<std::size_t>(lastColumn - column + 1)));
  console.locate(25, column);
  console.print(blankedControls(std::move(text)));
}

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

  console.setColors(0, 7);
  if (!status.frequencyText.empty())
    printItem(console, 1, 25, " VFO FREQ->" + status.frequencyText);
  if (!status.sourceText.empty()) printItem(console, 26, 44, " SOURCE-> " + status.sourceText);
  if (!status.modeText.empty()) printItem(console, 45, 58, " MODE-> " + status.modeText + " ");
  if (status.selectedMemory > 0)
    printItem(console, 59, kColumns, " SELECTED MEMORY->" + numberForm(status.selectedMemory));
  console.setColors(7, 0);
}

}  // namespace orvex
