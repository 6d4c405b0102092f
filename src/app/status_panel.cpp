#include "app/status_panel.h"

#include "platform/number_form.h"

namespace orvex {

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
  if (!status.frequencyText.empty()) {
    console.locate(25, 1);
    console.print(" VFO FREQ->" + status.frequencyText);
  }
  if (!status.sourceText.empty()) {
    console.locate(25, 26);
    console.print(" SOURCE-> " + status.sourceText);
  }
  if (!status.modeText.empty()) {
    console.locate(25, 45);
    console.print(" MODE-> " + status.modeText + " ");
  }
  if (status.selectedMemory > 0) {
    console.locate(25, 59);
    console.print(" SELECTED MEMORY->" + numberForm(status.selectedMemory));
  }
  console.setColors(7, 0);
}

}  // namespace orvex
