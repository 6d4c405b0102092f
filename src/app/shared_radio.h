#pragma once
// The network server's view of the radio: its reads are the panel's record, its sets the
// routines the panel's own commands go through.

#include "core/services.h"
#include "link/civ_link.h"
#include "net/rig_protocol.h"

namespace orvex {

// What the panel shows, as the protocol reports it: the side the radio is on. The frequency is the
// radio's report to the hertz while the panel still shows that report, else the panel's text.
RigReading readingOf(const RadioStatus& status);

// A set from a client, carried out like the operator's F, M, V and S; 0 when done.
int carryOutRigSet(Services& services, CivLink& civ, const RigRequest& request);

}  // namespace orvex
