#pragma once
// The main screen's commands that work the radio directly: frequency and mode entry, the memory
// channels, the VFO choice and the switch for status checking. Each runs in the main screen's
// window and returns to the main loop.

#include "core/services.h"
#include "link/civ_link.h"

namespace orvex {

// F: ask for a frequency in kHz and set it.
void frequencyEntry(Services& services, CivLink& civ);
// M: pick one of the six modes from a menu and set it.
void modeEntry(Services& services, CivLink& civ);

// S: select a memory channel by number and put the radio into memory mode.
void memoryChannelEntry(Services& services, CivLink& civ);
// U, D: step the selected channel by one, wrapping between 26 and 1.
void memoryUp(Services& services, CivLink& civ);
void memoryDown(Services& services, CivLink& civ);
// W: write the VFO into the selected channel.
void memoryWrite(Services& services, CivLink& civ);
// I: copy the selected channel to the VFO.
void memoryToVfo(Services& services, CivLink& civ);
// L: load channels one after another from the keyboard.
void manualLoad(Services& services, CivLink& civ);

// V: choose VFO A or VFO B.
void vfoSelect(Services& services, CivLink& civ);
// What V does once the letter is chosen ('A' or 'B'): the frame, the source, the status.
void selectVfo(Services& services, CivLink& civ, char letter);
// #, &: stop and resume reading the radio's frequency and mode back.
void disableStatusChecking(Services& services);
void enableStatusChecking(Services& services, CivLink& civ);

// The window cleared and an empty line printed: a prompt then stands on the window's second row.
void freshPrompt(Console& console);
// The mode menu of M and L in a cleared window, its three lines on rows 20, 22 and 24.
void showModeMenu(Console& console);

}  // namespace orvex
