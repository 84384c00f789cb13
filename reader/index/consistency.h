// The consistency pass, run once at the end of opening when the
// consistency option asks for it: order the index, pull eye events into
// their blocks, pair blinks, and with repairs on merge blinks and mark
// samples; in every mode, keep configuration messages with their block
// when blocks follow closely.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "item_vector.h"
#include "recording.h"

namespace qvr {

// Whether a message item has a text that contains the given text (a
// message that cannot be decoded has none).  The pass reads no records
// itself: its caller decodes.
using MessageTextTest =
    std::function<bool(const QVRItem& message, const char* text)>;

void checkConsistency(ItemVector& items,
                      const std::vector<std::unique_ptr<Recording>>& recordings,
                      bool repairs, const MessageTextTest& messageContains);

// When two consecutive recording boundaries (in scan order) lie within
// 3 ms, the messages of a block from its first "RECCFG " message on move to
// just after the block end, keeping their order.
void moveMessagesNearCloseRecordings(
    ItemVector& items,
    const std::vector<std::unique_ptr<Recording>>& recordings,
    const MessageTextTest& messageContains);

}  // namespace qvr
