// What vantrel's network server answers from: the radio model as the
// server's snapshot.
#pragma once

#include "hamlib_net/radio_snapshot.h"
#include "hamlib_net/set_request.h"
#include "vantrel/core/radio_model.h"

namespace vantrel {

// The model as the server shows it. Unknown (statusKnown false) until a
// report and both VFO answers have been read. On a VFO, split transmits on
// the other VFO; in memory mode the transmitter follows the channel, so a
// channel with a transmit half of its own (90-99) counts as split with the
// memory as its transmit "VFO".
hamlib_net::RadioSnapshot SnapshotOf(const RadioModel& model);

// The snapshot shows what the set asked for: the transceiver has reported it.
bool Shows(const hamlib_net::RadioSnapshot& radio, const hamlib_net::SetRequest& request);

}  // namespace vantrel
