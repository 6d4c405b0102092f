/*
 * Holds the help text as one constant, which main prints to standard output for --help and to
 * standard error after a message about bad arguments.
 */
#pragma once
// The text orvex-directory --help prints.

namespace orvex::dirtool {

// The compiler joins these literals into one string, so each line carries its own newline; main
// streams the text with nothing after it. Nothing ties the words to the code, so a change there
// must be repeated here: the defaults are those set in Arguments (CHIRP lists, sorting by
// frequency, the table for memories), the exit statuses are kExitDone, kExitLeftOut and
// kExitFailed, and "unknown" is the word memoryTableLines prints. With -C the folder is entered
// before the command runs, so a relative FILE is looked up in FOLDER, not where the tool was
// started.
inline constexpr const char kUsage[] =
    "usage: orvex-directory [-C FOLDER] COMMAND ...\n"
    "Works on the station directory ORVEX.DIR of the current folder (or FOLDER, where the\n"
    "command then runs as if started there).\n"
    "  list [--all]                  number, name, frequency (kHz) and mode of each entry;\n"
    "                                --all shows the empty entries too\n"
    "  check                         every entry orvex cannot use, with its line and why\n"
    "  import FILE [--replace] [--dry-run]\n"
    "                                the rows of a CHIRP CSV or a rigmem CSV added after the\n"
    "                                last entry, or in place of every entry (--replace);\n"
    "                                --dry-run says what would be done and writes nothing\n"
    "  export [--format chirp|rigmem] [FILE]\n"
    "                                the entries as a CHIRP (default) or rigmem CSV, to FILE\n"
    "                                or standard output\n"
    "  delete N | delete N-M         entries removed; later entries move up\n"
    "  compact                       every empty entry removed\n"
    "  sort [--by frequency|name]    entries in order of frequency (default) or name\n"
    "  memories [--format table|chirp|rigmem] [FILE]\n"
    "                                what orvex wrote into the radio's memory channels\n"
    "                                (ORVEX.MEM): a table of every channel, \"unknown\" for one\n"
    "                                never written, or the known channels as a CHIRP or rigmem\n"
    "                                CSV numbered by channel, to FILE or standard output\n"
    "  memories --into-directory     the known channels added after the last entry, leaving\n"
    "                                out one equal to an entry already there\n"
    "Rows outside 100 to 29999.99 kHz (or the ranges of the radio the folder's ORVEX.RIG\n"
    "names) or with a mode other than LSB USB AM CW RTTY FM (or a near one: NFM WFM NAM CWR\n"
    "RTTYR DIG PKT) are left out, each named on standard error.\n"
    "While orvex (or another orvex-directory that writes) runs in the folder, nothing is\n"
    "written.\n"
    "Exit status: 0 done, 1 a row or entry left out (check: something found), 2 failed and\n"
    "nothing written.\n";

}  // namespace orvex::dirtool
