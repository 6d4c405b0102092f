#include <string>

#include "panel/front_panel.h"
#include "platform/number_form.h"
#include "platform/text_helpers.h"

namespace orvex {

namespace {

// A channel number typed with a fraction selects the nearest whole channel, halves to even.
int wholeChannel(double n) { return nearestWhole(n); }

// The channel after or before the selected one, wrapping between the radio's last channel and its
// first; with none selected yet, up gives the first and down the last.
void stepMemory(Services& services, CivLink& civ, int step) {
  FlagRaised stepping(services.flags.memoryStepActive);
  const RadioProfile& radio = services.profile;
  int selected = wholeChannel(services.status.selectedMemory);
  int n = selected == 0 ? (step > 0 ? radio.firstChannel : radio.lastChannel) : selected + step;
  if (n > radio.lastChannel) n = radio.firstChannel;
  if (n < radio.firstChannel) n = radio.lastChannel;
  civ.selectMemory(n);
  // On a VFO the radio's frequency has not changed, so there is nothing to read back.
  if (services.status.showsMemorySource()) civ.requestStatus();
}

// L's channel prompt below the proposal; the lines follow any earlier ones, refused answers
// included. Returns the channel accepted, or 0 when the operator ends the loading.
int askLoadChannel(Services& services) {
  Console& console = services.console;
  const RadioProfile& radio = services.profile;
  int proposal = wholeChannel(services.status.selectedMemory) + 1;
  if (proposal > radio.lastChannel || proposal < radio.firstChannel) proposal = radio.firstChannel;
  for (;;) {
    console.printLine();
    console.print("NEXT MEMORY");
    console.printNumber(proposal);
    console.printLine();
    console.printLine();
    double x = console.inputNumber("MEMORY #");
    if (x == 0) return 0;
    if (radio.hasChannel(x)) return wholeChannel(x);
    services.errorTone();
  }
}

// L's frequency prompt: the text as typed, once its value is in range.
std::string askLoadFrequency(Services& services) {
  Console& console = services.console;
  for (;;) {
    freshPrompt(console);
    std::string f = console.inputText("FREQUENCY (KHz)");
    if (services.profile.inRange(valueOfText(f))) return f;
    services.errorTone();
  }
}

// One pass of L. Once a channel is accepted the frequency and a mode must be given and the
// channel is written; false when the operator ended the loading at the channel prompt.
bool loadOneChannel(Services& services, CivLink& civ) {
  Console& console = services.console;
  RadioStatus& status = services.status;
  console.clearWindow();
  int x = askLoadChannel(services);
  if (x == 0) return false;
  status.selectedMemory = static_cast<float>(x);
  std::string f = askLoadFrequency(services);
  if (status.statusCheckingDisabled) status.showTypedFrequency(f);
  showModeMenu(console);
  // A channel must get a mode the radio has: without RTTY its letter is passed over.
  std::string letters(modeLetters);
  if (!services.profile.rtty) std::erase(letters, 'R');
  char key = services.waitForKeyIn(letters);
  services.keyBeep();
  const long abandoned = services.abandonedRoutines();
  civ.selectMemory(x);
  civ.waitSeconds(0.2);
  civ.setFrequency(f);
  civ.waitSeconds(0.2);
  civ.setMode(civ.modeFromLetter(key));
  civ.waitSeconds(0.2);
  memoryWrite(services, civ);
  // Noted only when every frame of the channel went out.
  std::optional<std::array<std::uint8_t, 4>> sent = encodeFrequency(f);
  if (sent && services.abandonedRoutines() == abandoned)
    services.memories.note(x, frequencyHzOf(*sent), civ.modeFromLetter(key), "",
                           MemoryWrite::Keyboard);
  return true;
}

}  // namespace

void memoryChannelEntry(Services& services, CivLink& civ) {
  services.routine([&] {
    Console& console = services.console;
    double n;
    for (;;) {
      freshPrompt(console);
      std::string text = console.inputText("MEMORY CHANNEL");
      if (text.empty()) return;
      services.keyBeep();
      n = valueOfText(text);
      if (services.profile.hasChannel(n)) break;
      services.errorTone();
    }
    civ.selectMemory(wholeChannel(n));
  });
}

void memoryUp(Services& services, CivLink& civ) {
  services.routine([&] { stepMemory(services, civ, +1); });
}

void memoryDown(Services& services, CivLink& civ) {
  services.routine([&] { stepMemory(services, civ, -1); });
}

void memoryWrite(Services& services, CivLink& civ) {
  services.routine([&] { civ.sendFrame(civ::VfoToMemory); });
}

void memoryToVfo(Services& services, CivLink& civ) {
  services.routine([&] {
    civ.sendFrame(civ::MemoryToVfo);
    services.status.backOnVfo();
    civ.requestStatus();
  });
}

void manualLoad(Services& services, CivLink& civ) {
  services.routine([&] {
    {
      // Raised for the whole loop, sending included: the setters then send their frames alone.
      FlagRaised loading(services.flags.manualLoadActive);
      while (loadOneChannel(services, civ)) {
      }
    }
    civ.requestStatus();
  });
}

}  // namespace orvex
