#include <gtest/gtest.h>

#include "link/serial_port.h"

TEST(SerialPortWin32, NeverOpenedPortDoesNothing) {
  SerialPort port;
  std::uint8_t byte = 0x5A;
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.BytesWaiting(), 0U);
  EXPECT_EQ(port.Write(&byte, 1), 0U);
  EXPECT_EQ(port.Read(&byte, 1), 0U);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_FALSE(port.SetBinaryMode(1));
}
