// Hamlib's own clients, replayed: every line they sent to rigctld in a recording is sent to the
// program on the simulated radio, on virtual time, and each reply must have the shape of
// rigctld's reply to it (the values are this radio's), except where the list of expected
// differences says otherwise and why. Then a client that reads as Hamlib 4.6's network backend
// does: exactly the lines it waits for, so that a missing or extra line shows as a stream out of
// step.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "net/shared_fixture.h"

namespace orvex::testing {
namespace {

const std::string kData = ORVEX_NET_DATA;

struct Exchange {
  double at = 0;
  std::string line;   // without its line end
  std::string reply;  // everything rigctld sent back to it
};

// The bytes of a Python byte-string literal: b'...' with \\, \n, \r, \t, \', \xHH.
std::string bytesOf(std::string_view literal) {
  std::string out;
  literal = literal.substr(2, literal.size() - 3);
  for (std::size_t i = 0; i < literal.size(); ++i) {
    char c = literal[i];
    if (c != '\\' || i + 1 >= literal.size()) {
      out += c;
      continue;
    }
    char e = literal[++i];
    if (e == 'n')
      out += '\n';
    else if (e == 'r')
      out += '\r';
    else if (e == 't')
      out += '\t';
    else if (e == 'x') {
      out += static_cast<char>(std::stoi(std::string(literal.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else
      out += e;
  }
  return out;
}

std::vector<Exchange> recording(const std::string& name) {
  std::ifstream in(kData + "/" + name);
  EXPECT_TRUE(in) << name;
  std::vector<Exchange> out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    double at = 0;
    std::string kind;
    fields >> at >> kind;
    std::string literal;
    std::getline(fields >> std::ws, literal);
    if (kind == "C>") {
      std::string sent = bytesOf(literal);
      out.push_back({at, sent.substr(0, sent.find('\n')), ""});
    } else if (kind == "S>" && !out.empty()) {
      out.back().reply += bytesOf(literal);
    }
  }
  return out;
}

std::map<std::string, std::string> expectedDifferences() {
  std::ifstream in(kData + "/expected_differences.txt");
  EXPECT_TRUE(in);
  std::map<std::string, std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    EXPECT_GT(line.size(), tab + 10) << "a reason for " << line;
    out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

// A reply's shape: one item a line (or an extended form's separator), an RPRT line whole, an
// extended item by its key, a value as "value".
std::vector<std::string> shapeOf(std::string_view reply) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= reply.size(); ++i) {
    if (i < reply.size() && reply[i] != '\n' && reply[i] != ';' && reply[i] != '|') continue;
    std::string_view item = reply.substr(from, i - from);
    from = i + 1;
    if (i == reply.size() && item.empty()) break;
    if (item.starts_with("RPRT "))
      out.emplace_back(item);
    else if (std::size_t colon = item.find(':'); colon != std::string_view::npos)
      out.emplace_back(item.substr(0, colon + 1));
    else
      out.emplace_back("value");
  }
  return out;
}

std::string shown(const std::vector<std::string>& shape) {
  std::string out;
  for (const std::string& item : shape) out += "[" + item + "]";
  return out;
}

// The dummy radio stands on 145 MHz, out of this radio's range: a frequency set is moved to the
// same offset from the simulated radio's 14250 kHz.
std::string forThisRadio(const std::string& line) {
  if (!line.starts_with("F ")) return line;
  double hz = std::stod(line.substr(2));
  if (hz < 30e6) return line;
  return "F " + std::to_string(static_cast<long>(hz - 145e6 + 14.25e6));
}

struct Replay : ::testing::TestWithParam<const char*> {};

TEST_P(Replay, EveryReplyHasTheShapeOfRigctldsOrAListedReason) {
  const std::map<std::string, std::string> differences = expectedDifferences();
  Shared t;
  MemoryClient client = t.net.connect(t.start);
  t.s.run();
  for (const Exchange& e : recording(GetParam())) {
    double at = std::max(t.start + e.at, t.s.clock.now());
    client.send(forThisRadio(e.line) + "\n", at);
    t.s.run();
    std::string ours = client.take();
    ASSERT_FALSE(ours.empty()) << e.line << ": no reply";
    EXPECT_EQ(ours.back(), '\n') << e.line;
    auto listed = differences.find(e.line);
    if (listed == differences.end()) {
      EXPECT_EQ(shown(shapeOf(ours)), shown(shapeOf(e.reply))) << e.line << "\nours:\n" << ours;
    } else {
      // A listed line must still differ: a difference that went away is taken off the list.
      EXPECT_NE(shown(shapeOf(ours)), shown(shapeOf(e.reply)))
          << e.line << " is listed (" << listed->second << ") but answers as rigctld does";
    }
  }
  EXPECT_TRUE(client.closedByProgram()) << "each recording ends with q";
  // Reads alone (an open, a poll) put nothing on the bus.
  bool sets = false;
  for (const Exchange& e : recording(GetParam()))
    sets = sets || parseRigCommand(forThisRadio(e.line)).changesRadio();
  if (!sets) {
    EXPECT_TRUE(t.frames().empty()) << Panel::describe(t.frames());
  }
}

// 4.5.4 and 4.6.5 opening and polling in WSJT-X's order (fldigi's f and m among them), 4.6.5
// setting a mode, and the loggers' lines (CQRLOG's compound poll and capability dump, Log4OM's
// VFO info) against 4.5.4.
INSTANTIATE_TEST_SUITE_P(Recordings, Replay,
                         ::testing::Values("hamlib-454-open.log", "hamlib-454-wsjtx.log",
                                           "hamlib-465-open.log", "hamlib-465-wsjtx.log",
                                           "hamlib-465-setmode.log", "hamlib-454-loggers.log"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(Replay, TheLoggersFindTheCapabilityLinesTheyRead) {
  Shared t;
  MemoryClient client = t.net.connect(t.start);
  client.send("+\\dump_caps\n", t.start);
  t.s.run();
  std::string caps = client.take();
  // CQRLOG reads these by their keys, the value after a tab.
  for (const char* key : {"Hamlib version:\t", "Can set Power Stat:\t", "Can get VFO:\tY",
                          "Can send Morse:\t", "Can send Voice:\t"})
    EXPECT_NE(caps.find(std::string("\n") + key), std::string::npos) << key;
}

// Hamlib 4.6's network backend: each command and the number of lines it reads back. "done" ends
// the state dump; the lock mode is read as its value and then a line more.
struct ClientStep {
  const char* line;
  int linesRead;  // 0: up to and with "done"
};
constexpr ClientStep kHamlib46[] = {
    {"\\get_powerstat", 1},
    {"\\chk_vfo", 1},
    {"\\dump_state", 0},
    {"v", 1},
    {"f", 1},
    {"\\get_powerstat", 1},
    {"m", 2},
    {"s", 2},
    {"t", 1},
    {"\\get_lock_mode", 2},
    {"M USB 2400", 1},
    {"F 14074000.000000", 1},
    {"f", 1},
    {"m", 2},
    {"V VFOB", 1},
    {"f", 1},
    {"q", 1},
};

TEST(Hamlib46Client, ReadsExactlyTheLinesItWaitsForAndIsNeverOutOfStep) {
  Shared t;
  MemoryClient client = t.net.connect(t.start);
  t.s.run();
  std::string stream;
  double at = t.start;
  for (const ClientStep& step : kHamlib46) {
    at = std::max(at, t.s.clock.now()) + 0.05;
    client.send(std::string(step.line) + "\n", at);
    t.s.run();
    stream += client.take();
    std::vector<std::string> lines;
    bool done = false;
    while (!done) {
      std::size_t end = stream.find('\n');
      ASSERT_NE(end, std::string::npos)
          << step.line << ": the client waits for a line that never comes, after " << lines.size();
      lines.push_back(stream.substr(0, end));
      stream.erase(0, end + 1);
      done = step.linesRead ? static_cast<int>(lines.size()) == step.linesRead
                            : lines.back() == "done";
    }
    EXPECT_EQ(stream, "") << step.line << ": lines left over, read as the next reply";
    if (std::string_view(step.line).starts_with("M ") || step.line[0] == 'F' ||
        step.line[0] == 'V') {
      EXPECT_EQ(lines.back(), "RPRT 0") << step.line;
    }
  }
  EXPECT_EQ(t.radio.model.vfo(radio::Vfo::A).hz, 14074000u);
  EXPECT_TRUE(client.closedByProgram());
}

}  // namespace
}  // namespace orvex::testing
