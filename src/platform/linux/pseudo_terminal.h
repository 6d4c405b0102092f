#pragma once
// A pseudo-terminal pair standing in for a serial adapter: the program opens the slave side as its
// port, a test or the radio simulator drives the master side. The slave is raw, so every byte value
// passes unchanged in both directions.

#include <string>

namespace orvex {

class PseudoTerminal {
 public:
  // Raises std::system_error when no pty can be had.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int masterFd() const { return master_; }  // -1 after closeMaster()
  const std::string& slavePath() const { return slavePath_; }

  // Make `path` a symlink to the slave (e.g. "./COM1"), replacing whatever is there. The link is
  // removed again when this object goes away.
  void linkAt(const std::string& path);

  // Close the master side, as when an adapter is pulled out: the slave then reports a hangup.
  void closeMaster();

 private:
  int master_ = -1;
  int slaveKeeper_ = -1;  // keeps the slave configured while nobody else has it open
  std::string slavePath_;
  std::string link_;
};

}  // namespace orvex
