// The rigctld command lines: the replies Hamlib's clients read, in the plain and the extended
// forms, and a refusal with its code for every line the radio cannot carry out.

#include "net/rig_protocol.h"

#include <gtest/gtest.h>

#include "platform/version.h"

namespace orvex {
namespace {

// On VFO B at 14074.055 kHz USB, channel 12 selected; VFO A last reported on 7040 kHz FM, the
// memory side not since start.
RigReading reading() {
  RigReading r;
  r.vfo = RigVfo::B;
  r.memory = 12;
  r.sides[static_cast<int>(RigVfo::A)] = {true, 7040000, ModeCode::Fm};
  r.sides[static_cast<int>(RigVfo::B)] = {true, 14074055, ModeCode::Usb};
  return r;
}
const RigReading kReading = reading();

// Every reply of a line, one after another, as the server sends them.
std::string answer(std::string_view line, int error = 0, const RigReading& r = kReading) {
  std::string out;
  for (const RigRequest& request : parseRigLine(line)) out += rigReply(request, r, error);
  return out;
}

TEST(RigProtocol, ReadsAnswerTheirValuesInEveryForm) {
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {"f", "14074055\n"},
      {"\\get_freq", "14074055\n"},
      {"m", "USB\n2400\n"},
      {"v", "VFOB\n"},
      {"s", "0\nVFOB\n"},
      {"t", "0\n"},
      {"e", "12\n"},
      {"\\get_powerstat", "1\n"},
      {"\\chk_vfo", "0\n"},
      {"f\r", "14074055\n"},
      {"  f  ", "14074055\n"},
      {"+f", "get_freq:\nFrequency: 14074055\nRPRT 0\n"},
      {"+\\get_mode", "get_mode:\nMode: USB\nPassband: 2400\nRPRT 0\n"},
      {";m", "get_mode:;Mode: USB;Passband: 2400;RPRT 0\n"},
      {"|s", "get_split_vfo:|Split: 0|TX VFO: VFOB|RPRT 0\n"},
      {"+ v", "get_vfo:\nVFO: VFOB\nRPRT 0\n"},
      {"+\\chk_vfo", "ChkVFO: 0\n"},
      {"\\get_lock_mode", "0\nRPRT 0\n"},  // rigctld's own: the value, then its result
      {"+\\get_lock_mode", "get_lock_mode:\nLocked: 0\nRPRT 0\n"},
      {"\\get_vfo_list", "VFOA VFOB MEM\n"},
      {"\\get_vfo_info VFOB", "14074055\nUSB\n2400\n0\n0\n"},
      {"+\\get_vfo_info VFOA",
       "get_vfo_info: VFOA\nFreq: 7040000\nMode: FM\nWidth: 15000\nSplit: 0\nSatMode: 0\nRPRT 0\n"},
      {"l KEYSPD", "RPRT -1\n"},  // no levels on this radio
      {"+\\get_level AF", "get_level: AF\nRPRT -1\n"},
      {"", ""},
      {"   ", ""},
      {"q", "RPRT 0\n"},
      {"Q", "RPRT 0\n"},
      {"+q", "RPRT 0\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.line), c.reply) << c.line;
}

TEST(RigProtocol, AReadNamingASideIsAnsweredFromThatSidesLastReport) {
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {"f VFOA", "7040000\n"},
      {"f Main", "7040000\n"},
      {"m VFOA", "FM\n15000\n"},
      {"f VFOB", "14074055\n"},
      {"f Sub", "14074055\n"},
      {"f currVFO", "14074055\n"},
      {"f TX", "14074055\n"},
      {"+f VFOA", "get_freq: VFOA\nFrequency: 7040000\nRPRT 0\n"},
      // The memory side has not reported since start.
      {"f MEM", "RPRT -11\n"},
      {"m MEM", "RPRT -11\n"},
      {"\\get_vfo_info MEM", "0\nNone\n0\n0\n0\nRPRT -11\n"},
      {"+\\get_vfo_info MEM",
       "get_vfo_info: MEM\nFreq: 0\nMode: None\nWidth: 0\nSplit: 0\nSatMode: 0\nRPRT -11\n"},
      {"\\get_vfo_info", "RPRT -1\n"},
      {"\\get_vfo_info VFOC", "RPRT -1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.line), c.reply) << c.line;
  // Nothing reported at all: the current side is not available either.
  EXPECT_EQ(answer("f", 0, RigReading{}), "RPRT -11\n");
  EXPECT_EQ(answer("v", 0, RigReading{}), "VFOA\n");
}

TEST(RigProtocol, WhileTheRadioCannotBeReachedItsReadsTimeOutAndTheFixedAnswersStand) {
  RigReading closed = reading();
  closed.available = false;
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {"f", "RPRT -5\n"},   {"m", "RPRT -5\n"},
      {"v", "RPRT -5\n"},   {"\\get_vfo_info VFOA", "0\nNone\n0\n0\n0\nRPRT -5\n"},
      {"\\chk_vfo", "0\n"}, {"\\get_powerstat", "1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.line, 0, closed), c.reply) << c.line;
}

TEST(RigProtocol, ALineOfSeveralCommandsGetsOneReplyBlockEachAndAMarkAppliesToOne) {
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {"+f +m +v",
       "get_freq:\nFrequency: 14074055\nRPRT 0\n"
       "get_mode:\nMode: USB\nPassband: 2400\nRPRT 0\n"
       "get_vfo:\nVFO: VFOB\nRPRT 0\n"},
      {"fmv", "14074055\nUSB\n2400\nVFOB\n"},
      {"f m", "14074055\nUSB\n2400\n"},
      {"+f m", "get_freq:\nFrequency: 14074055\nRPRT 0\nUSB\n2400\n"},
      {"+fm", "get_freq:\nFrequency: 14074055\nRPRT 0\nUSB\n2400\n"},
      {";f;v", "get_freq:;Frequency: 14074055;RPRT 0\nget_vfo:;VFO: VFOB;RPRT 0\n"},
      {"|f |v", "get_freq:|Frequency: 14074055|RPRT 0\nget_vfo:|VFO: VFOB|RPRT 0\n"},
      {"\\get_powerstat \\chk_vfo", "1\n0\n"},
      {"f VFOA m", "7040000\nUSB\n2400\n"},
      {"F 7040000 f", "RPRT 0\n14074055\n"},  // the set's answer comes from the server
      // An unknown command takes the rest of the line with it: its arguments are unknown.
      {"f X m", "14074055\nRPRT -4\n"},
      {"\\set_level AF 0.5", "RPRT -4\n"},
      {"f q m", "14074055\nRPRT 0\n"},  // nothing after a quit
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.line), c.reply) << c.line;
}

TEST(RigProtocol, SetsCarryTheirValuesAndAnswerTheirResult) {
  const struct {
    const char* line;
    RigAction action;
    bool changesRadio;
  } cases[] = {
      {"F 14074055", RigAction::SetFrequency, true},
      {"\\set_freq 14074055.000000", RigAction::SetFrequency, true},
      {"M PKTUSB 0", RigAction::SetMode, true},
      {"V MEM", RigAction::SetVfo, true},
      {"E 26", RigAction::SetMemory, true},
      {"S 0 VFOA", RigAction::SetSplit, false},
      {"T 0", RigAction::SetPtt, false},
      {"V currVFO", RigAction::SetVfo, false},  // the side it is on: nothing to do
      {"V Main", RigAction::SetVfo, true},
      {"F 29999990.4", RigAction::SetFrequency, true},  // the top of the range, to the hertz
      {"F 99999.5", RigAction::SetFrequency, true},
  };
  for (const auto& c : cases) {
    RigRequest r = parseRigCommand(c.line);
    EXPECT_EQ(r.action, c.action) << c.line;
    EXPECT_EQ(r.changesRadio(), c.changesRadio) << c.line;
    EXPECT_EQ(rigReply(r, kReading), "RPRT 0\n") << c.line;
  }
  EXPECT_EQ(parseRigCommand("F 14074055.4").hz, 14074055u);
  EXPECT_EQ(parseRigCommand("E 26").channel, 26);
  EXPECT_EQ(parseRigCommand("V MEM").vfo, RigVfo::Memory);
  EXPECT_EQ(parseRigCommand("V Sub").vfo, RigVfo::B);
  EXPECT_EQ(parseRigCommand("V Main").vfo, RigVfo::A);
  EXPECT_EQ(parseRigCommand("F 29999990.4").hz, 29999990u);
  // A VFO word straight after the name is the side the set is for.
  const struct {
    const char* line;
    std::optional<RigVfo> target;
    const char* arguments;
  } sides[] = {
      {"F VFOB 7040000", RigVfo::B, "VFOB 7040000"},
      {"M Sub USB 2400", RigVfo::B, "Sub USB 2400"},
      {"M MEM LSB 0", RigVfo::Memory, "MEM LSB 0"},
      {"F currVFO 7040000", std::nullopt, "currVFO 7040000"},
      {"F 7040000", std::nullopt, "7040000"},
  };
  for (const auto& c : sides) {
    RigRequest r = parseRigCommand(c.line);
    EXPECT_TRUE(r.changesRadio()) << c.line;
    EXPECT_EQ(r.target, c.target) << c.line;
    EXPECT_EQ(r.arguments, c.arguments) << c.line;
  }
  EXPECT_EQ(parseRigCommand("M Sub USB 2400").mode, ModeCode::Usb);
  EXPECT_EQ(answer("+F 7040000"), "set_freq: 7040000\nRPRT 0\n");
  EXPECT_EQ(answer(";\\set_mode USB 2400"), "set_mode: USB 2400;RPRT 0\n");
  EXPECT_EQ(answer("F 7040000", rigerr::BusBusy), "RPRT -14\n");
  EXPECT_EQ(answer("+F 7040000", rigerr::BusBusy), "set_freq: 7040000\nRPRT -14\n");
}

TEST(RigProtocol, ClientModesLandOnTheRadiosSix) {
  const struct {
    const char* name;
    ModeCode mode;
  } cases[] = {
      {"USB", ModeCode::Usb},
      {"PKTUSB", ModeCode::Usb},
      {"LSB", ModeCode::Lsb},
      {"PKTLSB", ModeCode::Lsb},
      {"CW", ModeCode::Cw},
      {"CWR", ModeCode::Cw},
      {"RTTY", ModeCode::Rtty},
      {"RTTYR", ModeCode::Rtty},
      {"AM", ModeCode::Am},
      {"FM", ModeCode::Fm},
      {"PKTFM", ModeCode::Fm},
      {"PKTAM", ModeCode::Am},
      // Hamlib 4.5 and 4.6 send the data modes by the first of their names
      {"FM-D", ModeCode::Fm},
      {"AM-D", ModeCode::Am},
      {"USB-D", ModeCode::Usb},
      {"LSB-D", ModeCode::Lsb},
      {"CW-R", ModeCode::Cw},
      {"RTTY-R", ModeCode::Rtty},
  };
  for (const auto& c : cases) {
    RigRequest r = parseRigCommand(std::string("M ") + c.name + " -1");
    EXPECT_EQ(r.action, RigAction::SetMode) << c.name;
    EXPECT_EQ(r.mode, c.mode) << c.name;
  }
}

TEST(RigProtocol, EveryLineTheRadioCannotCarryOutGetsItsCode) {
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {"X", "RPRT -4\n"},  // unknown
      {"\\set_level AF 0.5", "RPRT -4\n"},
      {"\\", "RPRT -4\n"},
      {"F", "RPRT -1\n"},  // an argument missing
      {"F abc", "RPRT -1\n"},
      {"F 99999", "RPRT -1\n"},  // below 100 kHz
      {"F 30000000", "RPRT -1\n"},
      {"F 29999990.5", "RPRT -1\n"},  // rounds to 29999991: above the radio's top
      {"F 99999.4", "RPRT -1\n"},
      {"F nan", "RPRT -1\n"},
      {"F -7000000", "RPRT -1\n"},
      {"M WFM 0", "RPRT -1\n"},
      {"M FMN 0", "RPRT -1\n"},  // a narrow mode the radio lacks is not quietly widened
      {"M usb 0", "RPRT -1\n"},  // mode names are exact, as Hamlib's are
      {"M USB", "RPRT -1\n"},
      {"M USB wide", "RPRT -1\n"},
      {"V VFOC", "RPRT -1\n"},
      {"E 0", "RPRT -1\n"},
      {"E 27", "RPRT -1\n"},
      {"E 3.5", "RPRT -1\n"},
      {"S 1 VFOB", "RPRT -11\n"},  // no split
      {"T 1", "RPRT -11\n"},       // no transmitting through this link
      {"T 3", "RPRT -11\n"},
      {"T 4", "RPRT -1\n"},
      {"+", "RPRT -1\n"},
      {"+X", "X:\nRPRT -4\n"},
      {";T 1", "set_ptt: 1;RPRT -11\n"},
  };
  for (const auto& c : cases) {
    RigRequest r = parseRigCommand(c.line);
    EXPECT_FALSE(r.changesRadio()) << c.line;
    EXPECT_EQ(rigReply(r, kReading), c.reply) << c.line;
  }
}

TEST(RigProtocol, TheStateDumpIsWhatHamlibsNetworkClientParses) {
  std::string dump = answer("\\dump_state");
  EXPECT_EQ(dump.substr(0, 9), "1\n3014\n0\n");
  // The radio's range with its six modes, VFO A, VFO B and memory; then the list's end.
  EXPECT_NE(dump.find("\n100000.000000 30000000.000000 0x3f -1 -1 0x10000003 0x1\n"
                      "0 0 0 0 0 0 0\n"),
            std::string::npos);
  EXPECT_NE(dump.find("\n0x20 15000\n"), std::string::npos) << "FM's passband";
  // Six empty capability masks after the empty preamplifier and attenuator lines: Hamlib reads
  // the third as the levels it may ask for.
  EXPECT_NE(dump.find("\n0\n\n\n0x0\n0x0\n0x0\n0x0\n0x0\n0x0\nvfo_ops=0x0\n"), std::string::npos);
  std::string tail = dump.substr(dump.find("vfo_ops="));
  EXPECT_EQ(tail,
            "vfo_ops=0x0\nptt_type=0x0\ntargetable_vfo=0x3\nhas_set_vfo=1\nhas_get_vfo=1\n"
            "has_set_freq=1\nhas_get_freq=1\ntimeout=2000\nrig_model=3014\n"
            "rigctld_version=ORVEX " +
                std::string(programVersion()) + "\nhamlib_version=ORVEX " +
                std::string(programVersion()) + "\ndone\n");
  std::string extended = answer("+\\dump_state");
  EXPECT_EQ(extended, "dump_state:\n" + dump + "RPRT 0\n");
}

TEST(RigProtocol, TheCapabilityDumpHasTheLinesLoggersRead) {
  std::string caps = answer("\\dump_caps");
  EXPECT_EQ(caps.substr(0, caps.find('\n')), "Caps dump for model: 3014");
  for (std::string line :
       {"Hamlib version:\tORVEX " + std::string(programVersion()), std::string("Can get VFO:\tY"),
        std::string("Can set Power Stat:\tN"), std::string("Can get Power Stat:\tN"),
        std::string("Can send Morse:\tN"), std::string("Can send Voice:\tN"),
        std::string("Mode list: LSB USB AM CW RTTY FM ")})
    EXPECT_NE(caps.find("\n" + line + "\n"), std::string::npos) << line;
  // In Hamlib 4.6's order: the power lines before Morse, Morse before voice.
  EXPECT_LT(caps.find("Can set Power Stat:"), caps.find("Can send Morse:"));
  EXPECT_LT(caps.find("Can wait Morse:"), caps.find("Can send Voice:"));
  const std::string end = "Can get mW2power:\tN\n\nOverall backend warnings: 0\nRPRT 0\n";
  EXPECT_EQ(caps.substr(caps.size() - end.size()), end);
  EXPECT_EQ(answer("+\\dump_caps"), "dump_caps:\n" + caps);
  EXPECT_EQ(answer("1"), caps);
}

TEST(RigProtocol, TheModeListNamesEachModeWithItsPassband) {
  std::string modes = answer("\\get_modes");
  EXPECT_EQ(modes.substr(0, modes.find('\n')), "LSB USB AM CW RTTY FM ");
  EXPECT_NE(modes.find("\n\tFM\tNormal: 15 kHz,\tNarrow: 15 kHz,\tWide: 15 kHz"),
            std::string::npos);
  EXPECT_NE(modes.find("\n\tUSB\tNormal: 2.4 kHz,"), std::string::npos);
  EXPECT_EQ(modes.back(), '\n');
}

// Another radio's facts: its ranges and channels limit the sets, and the dumps give them with its
// Hamlib number and name.
TEST(RigProtocol, TheRadiosFactsLimitTheSetsAndFillTheDumps) {
  RigFacts ic726;
  ic726.rangesHz = {{500'000, 30'000'000}, {50'000'000, 54'000'000}};
  ic726.lastChannel = 99;
  ic726.model = 3015;
  ic726.modelName = "IC-726";
  const std::pair<const char*, bool> sets[] = {
      {"F 50100000", true},  {"F 30000000", true}, {"F 54000000", true},
      {"F 40000000", false}, {"F 400000", false},  {"F 54000001", false},
      {"E 99", true},        {"E 100", false},     {"E 0", false},
  };
  for (const auto& [line, taken] : sets)
    EXPECT_EQ(parseRigCommand(line, ic726).changesRadio(), taken) << line;

  RigReading reading = kReading;
  reading.radio = ic726;
  std::string dump = rigReply(parseRigCommand("\\dump_state"), reading);
  EXPECT_EQ(dump.substr(0, 9), "1\n3015\n0\n");
  EXPECT_NE(dump.find("\n500000.000000 30000000.000000 0x3f -1 -1 0x10000003 0x1\n"
                      "50000000.000000 54000000.000000 0x3f -1 -1 0x10000003 0x1\n"
                      "0 0 0 0 0 0 0\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\nrig_model=3015\n"), std::string::npos);
  std::string caps = rigReply(parseRigCommand("\\dump_caps"), reading);
  EXPECT_NE(caps.find("Caps dump for model: 3015\nModel name:\tIC-726\n"), std::string::npos);
  EXPECT_NE(caps.find("Memories:\n\t1..99:"), std::string::npos);
  EXPECT_NE(caps.find("\t50000000 Hz - 54000000 Hz\n"), std::string::npos);
}

}  // namespace
}  // namespace orvex
