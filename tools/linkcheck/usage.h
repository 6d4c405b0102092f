/*
 * Holds the two texts main prints about the program's arguments. A bad argument puts kUsageLine on
 * standard error after its message and ends with status 2; --help puts kUsage on standard output
 * and ends with 0. Both are written as they stand, past the escaping that other output lines get,
 * so their line breaks survive. main adds no newline after either, so each text has to end in its
 * own. Being inline constexpr, they can sit in a header that several sources include and still be
 * one object each.
 */
#pragma once
// The text orvex-linkcheck --help prints.

namespace orvex::linkcheck {

// The one line a bad argument gets, after its message.
inline constexpr const char kUsageLine[] =
    "usage: orvex-linkcheck [--monitor] [PORT] | orvex-linkcheck --decode FILE | "
    "orvex-linkcheck --help | orvex-linkcheck --version\n";

// The quoted pieces join into one string with nothing between them, so each needs its own \n or
// its closing space. Several statements restate code elsewhere and have to change with it: the
// exit codes are the return values of the run functions, "7 10125 CW" and "7 no reply" are the
// forms channelReadLine builds, and the order of sends is that of readMemories. The walk's time
// depends on kRadioPause: two selects per channel at 0.2 s each come to 10.4 s over 26 channels,
// before the time of the reads.
inline constexpr const char kUsage[] =
    "usage: orvex-linkcheck [PORT]\n"
    "       orvex-linkcheck [-C DIR] --save-profile [PORT]\n"
    "       orvex-linkcheck --monitor [PORT]\n"
    "       orvex-linkcheck --decode FILE\n"
    "       orvex-linkcheck --read-memories [--back vfo-a|vfo-b|N] [PORT]\n"
    "       orvex-linkcheck --help | --version\n"
    "Checks the CI-V link between this PC and the radio as orvex uses it, one line per finding.\n"
    "PORT is COM1 or COM2 (./COM1 and ./COM2, else /dev/ttyS0 and /dev/ttyS1 when a UART is\n"
    "there) or a device path; without it, the controller port of ./ORVEX.PIF, else COM1. The\n"
    "port is opened at 1200 baud, 8N1, locked for exclusive use, and put back as it was. With\n"
    "a profile file ORVEX.RIG the radio it names is asked for, at its address and rate.\n"
    "  port      opened, naming the device it stands for (./COM1 and where it leads, or\n"
    "            /dev/ttyS0), or error 68 and its cause (absent, in use by another program,\n"
    "            which is named)\n"
    "  echo      of its own request: present (a CI-V bus converter, powered), absent (none, not\n"
    "            powered, not a one-wire CI-V interface, or echo-back off when the radio\n"
    "            answers), or garbled\n"
    "  radio     at 28h (or ORVEX.RIG's radio): its frequency and mode, and the round trip\n"
    "            in milliseconds\n"
    "  heard     if 28h is silent: frames from other addresses (transceive names the radio)\n"
    "  address   then reads to the usual Icom defaults, 04h to A4h, to find the radio's address\n"
    "  noise     bytes that form no frame\n"
    "  rate      if no radio answers: 300, 600, 2400, 4800, 9600 and 19200 baud tried in turn\n"
    "  bus       jam codes (FC) from collisions, and a second controller on the bus\n"
    "The check sends only read commands (03h frequency, 04h mode) to the radio.\n"
    "--save-profile then writes ORVEX.RIG: the known radio with the address, frequency length\n"
    "and rate found (rate= when not 1200), else those fields with orvex's own channels and\n"
    "range; at the other rates every known radio's address is read too.\n"
    "-C DIR works in the station folder DIR (ORVEX.PIF, COM1, COM2, ORVEX.RIG).\n"
    "--read-memories walks the radio's memory channels (1 to 26, or those of ORVEX.RIG's\n"
    "radio): for each it sends 08h n and 08h (select the channel, as orvex's S does), then\n"
    "the two reads, and prints one line per channel on standard output, \"7 10125 CW\"\n"
    "(frequency in kHz, every hertz) or \"7 no reply\"; progress goes to standard error. At\n"
    "the end it selects --back (VFO A unless told: the radio cannot say where it was) and says\n"
    "so. An empty channel shows what the VFO held, so the walk cannot tell it from a filled\n"
    "one. It refreshes ORVEX.MEM in the current folder with what it read, and runs only while\n"
    "no orvex runs there. 26 channels take about 16 to 20 s.\n"
    "--monitor listens only and sends nothing: every frame on the bus as it passes, decoded,\n"
    "from every address, until Ctrl+C; then a summary: frames per command, the radio's\n"
    "answers and their times (median, slowest), no replies, refusals (FA), collisions (FC)\n"
    "and fragments.\n"
    "--decode FILE prints that summary for a trace of orvex --trace or the frame log of\n"
    "orvex-radio --log.\n"
    "Exit status: 0 when the radio answers at 28h at 1200 baud (or ORVEX.RIG's), with the echo\n"
    "present or absent (echo-back off, as on many USB CI-V ports), 1 otherwise, 2 for a bad\n"
    "argument.\n"
    "--save-profile: 0 written, 1 no radio answered, 2 the file cannot be written.\n"
    "--monitor: 0, 2 when the port cannot be opened.\n"
    "--decode: 0, 1 when the file holds no frame, 2 when it cannot be read.\n"
    "--read-memories: 0, 1 when a channel was silent, 2 for a port or argument error.\n";

}  // namespace orvex::linkcheck
