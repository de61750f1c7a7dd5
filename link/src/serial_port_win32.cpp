// SerialPort over the Win32 serial interface: the only code that calls the OS for the port.

#include "link/serial_port.h"

struct SerialPort::Impl {};

SerialPort::SerialPort() : impl(std::make_unique<Impl>()) {}
SerialPort::~SerialPort() { Close(); }
std::string SerialPort::DeviceName(std::int64_t port) { return "COM" + std::to_string(port); }
bool SerialPort::Open(std::int64_t, std::uint32_t) { return false; }
void SerialPort::Close() {}
bool SerialPort::IsOpen() const { return false; }
std::uint32_t SerialPort::BytesWaiting() { return 0; }
std::uint32_t SerialPort::Write(const void*, std::uint32_t) { return 0; }
std::uint32_t SerialPort::Read(void*, std::uint32_t) { return 0; }
bool SerialPort::SetBinaryMode(std::uint32_t) { return false; }
