#pragma once

// The station's MAVLink library: the frame layer with its channel tables, the message
// table, the generated message functions (mavlink_msg_<name>_pack_chan, _pack, _encode_chan,
// _encode, _decode, _get_<field>), the enumerations, the metadata tables and the attitude
// conversions.

#include "MAVLinkFrame.h"
#include "MAVLinkTables.h"
#include "MAVLinkMessageHelpers.h"
#include "MAVLinkGeneratedEnums.h"
#include "MAVLinkGeneratedMessages.h"
#include "MAVLinkConversions.h"
