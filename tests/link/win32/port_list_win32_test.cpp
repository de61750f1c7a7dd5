// SPDX-License-Identifier: GPL-3.0-or-later
// The port list on Windows, under Wine: COM1 to COM4 are the prefix's ports
// with receivers behind them (with-receivers.sh); COM9 has no device.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "com_ports.h"
#include "link/port_list.h"

namespace morvane {

using namespace comtest;

TEST(PortListWin32, ListsThePresentComPortsInNumberOrder) {
  std::vector<std::string> devices;
  for (const PortInfo& info : ListSerialPorts()) {
    devices.push_back(info.device);
    EXPECT_FALSE(info.description.empty()) << info.device;
  }
  const std::vector<std::string> first(devices.begin(), devices.begin() + std::min<std::size_t>(4, devices.size()));
  EXPECT_EQ(first, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
}

TEST(PortListWin32, ComNIsComNAndAbsentPortsSayNoDevice) {
  EXPECT_EQ(ComPortDevice(3), "COM3");
  struct Case {
    const char* device;
    PortState state;
  };
  // The device path form is how COM10 and above are written.
  for (const Case& c : {Case{"COM1", PortState::FREE}, Case{"COM9", PortState::NO_DEVICE},
                        Case{"\\\\.\\COM1", PortState::FREE}, Case{"\\\\.\\COM9", PortState::NO_DEVICE},
                        Case{"", PortState::NO_DEVICE}}) {
    EXPECT_EQ(ProbePort(c.device).state, c.state) << c.device;
  }
  EXPECT_EQ(DescribeComPort(ABSENT_PORT), "COM9\nno serial port: connect the receiver's cable or adapter");
}

}  // namespace morvane
