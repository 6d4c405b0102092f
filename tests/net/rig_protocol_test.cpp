// The rigctld command lines: the replies Hamlib's clients read, in the plain and the extended
// forms, and a refusal with its code for every line the radio cannot carry out.

#include "net/rig_protocol.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

const RigReading kReading = [] {
  RigReading r;
  r.vfo = RigVfo::B;
  r.memory = 12;
  r.sides[static_cast<int>(RigVfo::B)] = {true, 14074055, ModeCode::Usb};
  return r;
}();

std::string answer(std::string_view line, int error = 0) {
  return rigReply(parseRigCommand(line), kReading, error);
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
      {"", ""},
      {"   ", ""},
      {"q", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.line), c.reply) << c.line;
}

TEST(RigProtocol, AnUnknownRadioReadsAsNothingRatherThanAnError) {
  RigReading none;
  EXPECT_EQ(rigReply(parseRigCommand("f"), none), "0\n");
  EXPECT_EQ(rigReply(parseRigCommand("m"), none), "None\n0\n");
  EXPECT_EQ(rigReply(parseRigCommand("e"), none), "0\n");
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
      {"USB", ModeCode::Usb},    {"PKTUSB", ModeCode::Usb}, {"LSB", ModeCode::Lsb},
      {"PKTLSB", ModeCode::Lsb}, {"CW", ModeCode::Cw},      {"CWR", ModeCode::Cw},
      {"RTTY", ModeCode::Rtty},  {"RTTYR", ModeCode::Rtty}, {"AM", ModeCode::Am},
      {"FM", ModeCode::Fm},      {"PKTFM", ModeCode::Fm},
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
      {"ff", "RPRT -4\n"},
      {"\\", "RPRT -4\n"},
      {"F", "RPRT -1\n"},  // an argument missing
      {"F abc", "RPRT -1\n"},
      {"F 14074000 extra", "RPRT -1\n"},
      {"F 99999", "RPRT -1\n"},  // below 100 kHz
      {"F 30000000", "RPRT -1\n"},
      {"F nan", "RPRT -1\n"},
      {"F -7000000", "RPRT -1\n"},
      {"M WFM 0", "RPRT -1\n"},
      {"M usb 0", "RPRT -1\n"},  // mode names are exact, as Hamlib's are
      {"M USB", "RPRT -1\n"},
      {"M USB wide", "RPRT -1\n"},
      {"V VFOC", "RPRT -1\n"},
      {"E 0", "RPRT -1\n"},
      {"E 27", "RPRT -1\n"},
      {"E 3.5", "RPRT -1\n"},
      {"S 1 VFOB", "RPRT -11\n"},  // no split
      {"T 1", "RPRT -11\n"},       // no transmitting through this link
      {"f VFOA", "RPRT -1\n"},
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
  EXPECT_EQ(dump.substr(0, 6), "1\n2\n0\n");
  // The radio's range with its six modes, VFO A, VFO B and memory; then the list's end.
  EXPECT_NE(dump.find("\n100000.000000 30000000.000000 0x3f -1 -1 0x10000003 0x1\n"
                      "0 0 0 0 0 0 0\n"),
            std::string::npos);
  EXPECT_NE(dump.find("\nptt_type=0x0\n"), std::string::npos);
  EXPECT_EQ(dump.substr(dump.size() - 5), "done\n");
  std::string extended = answer("+\\dump_state");
  EXPECT_EQ(extended, "dump_state:\n" + dump + "RPRT 0\n");
}

}  // namespace
}  // namespace orvex
