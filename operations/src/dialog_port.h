// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operation dialogs' port: COM(portIndex + 1), named in the service
// record and opened for an exchange with the command that starts it.

#include <cstdint>
#include <string>

namespace morvane {

class Dialog;
class OperationRecord;
class ReceiverChannel;

// Names the port of COM(portIndex + 1) and the file in the operation's service record line.
void BeginRecord(OperationRecord& record, std::int32_t portIndex, std::string file = {});

// Opens COM(portIndex + 1) for an exchange and sends `command`. When the port
// cannot be opened, shows "open port%d error!" owned by `owner`, ends the
// record with it and returns false.
bool OpenPortAndSend(Dialog& owner, ReceiverChannel& channel, std::int32_t portIndex, std::uint8_t command,
                     OperationRecord& record);

}  // namespace morvane
