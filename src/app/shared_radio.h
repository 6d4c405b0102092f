#pragma once
// The network server's view of the radio: its reads are the record of the radio's reports, its
// sets the routines the panel's own commands go through.

#include "core/services.h"
#include "link/civ_link.h"
#include "net/rig_protocol.h"

namespace orvex {

// What the radio last reported, as the protocol answers it; never the panel's texts, so a reply
// being read, status checking off or a typed text change nothing of it.
RigReading readingOf(const RadioStatus& status);
// The radio's facts as the protocol gives them: its ranges, channels and Hamlib's model.
RigFacts rigFactsOf(const RadioProfile& radio);
// The same, marked unavailable while the radio cannot be reached: the controller port is not
// open on channel 1, or an error prompt waits for the operator.
RigReading readingOf(const Services& services, const CivLink& civ);

// A set from a client, carried out like the operator's F, M, V and S. Answered with what the
// radio did: 0; rigerr::TimedOut when the radio cannot be reached, a failure ended the set (no
// prompt is shown for it) or its status request got no reply; rigerr::Rejected when the radio
// refused a frame among the bytes that request read. A frequency or mode set that names the side
// the radio is not on switches to it, sets it and switches back.
int carryOutRigSet(Services& services, CivLink& civ, const RigRequest& request);

}  // namespace orvex
