// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One look for a receiver on a port, the step every wait for one is made of
// (switched on, gone, back from its reboot): the port opened unless it is
// open, then one connection check. The port stays open between looks while
// its device is there.

#include <memory>
#include <string>

#include "service/connection_check.h"
#include "service/port_target.h"

namespace morvane {

class TransferLine;

enum class LookDevice {
  ByComNumber,  // a Com number's device is looked up anew at each open (an adapter plugged in late)
  AsGiven       // the target's device itself, as the last operation opened it
};

enum class Sighting {
  Answered,  // the receiver acknowledged
  Silent,    // the port is open and nothing that counts came
  Other,     // something came that is no acknowledgement
  Absent,    // no device to open
  Lost,      // the command did not go out whole: the device went away; the port is closed again
  Unusable,  // the device is there and cannot be opened (held, no permission)
  Stopped    // a stop was requested (only for a check that heeds one)
};

// The device a look opens for `target` by its Com number, before any link is followed.
std::string LookedUpDevice(const PortTarget& target);
// Whether that device is not there now (nor, for a Com number, any device).
bool LookedUpDeviceMissing(const PortTarget& target);

class ReceiverLook {
 public:
  ReceiverLook(PortTarget target, LookDevice how);
  ~ReceiverLook();
  ReceiverLook(const ReceiverLook&) = delete;
  ReceiverLook& operator=(const ReceiverLook&) = delete;

  // Opens the port unless it is open; false with the open's failure text.
  bool Open(std::string& failure);
  // Opens if need be, then checks once as `check` says. Unusable comes with
  // the open's failure text in `failure`.
  Sighting Look(const ConnectionCheck& check, std::string& failure);
  // Drops what the line still says until it is quiet; false when stopped.
  bool DrainUntilQuiet();
  // The device the port was opened at: a link followed to its end.
  const std::string& Device() const { return device_; }

 private:
  Sighting OpenIfClosed(std::string& failure);

  PortTarget target_;
  LookDevice how_;
  std::unique_ptr<TransferLine> line_;
  std::string device_;
};

}  // namespace morvane
