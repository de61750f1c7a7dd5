// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checkpoint as an append finds it, under the record's lock.

#include <cstdint>
#include <optional>
#include <string>

#include "record/record_checkpoint.h"

namespace morvane {

class RecordFile;

// The checkpoint for the file as it stands, from the one `found` beside it (`size` bytes, the last whole line
// with hash `lastHash`): the one beside it when the file still ends as it
// says, or has only whole lines chained on since (a writer stopped before it
// replaced the checkpoint). Otherwise one counted anew, which keeps in `cut`
// that the end was not as the last append left it, or in `before` that the
// record had lines before it had a checkpoint.
RecordCheckpoint CheckpointBeforeAppend(const RecordFile& file, const std::optional<RecordCheckpoint>& found,
                                        std::uint64_t size, const std::string& lastHash);

}  // namespace morvane
