// SPDX-License-Identifier: GPL-3.0-or-later
// The port list over a fake /sys, /dev and /proc tree: which devices count as
// ports, their Com order, their descriptions and the access probe.

#include "link/port_list.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "link/serial_port.h"
#include "pty_pair.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// Far above the kernel's pid limit (2^22), so never this test's own pid.
constexpr std::int64_t OTHER_PID = 5000001;

class FakeSystem {
 public:
  FakeSystem() : root(fs::temp_directory_path() / ("port_list_test_" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "sys" / "class" / "tty");
    fs::create_directories(root / "dev");
    fs::create_directories(root / "proc");
    roots = {(root / "sys").string(), (root / "dev").string(), (root / "proc").string()};
  }
  ~FakeSystem() { fs::remove_all(root); }

  std::string Dev(const std::string& name) const { return (root / "dev" / name).string(); }

  // ttyS<n> as the serial8250 driver shows it: type 0 when no UART answered.
  void AddUart(int n, int type, bool deviceNode = true) {
    const std::string name = "ttyS" + std::to_string(n);
    Write(root / "sys" / "class" / "tty" / name / "type", std::to_string(type) + "\n");
    if (deviceNode) Write(root / "dev" / name, "");
  }

  // A USB adapter in USB socket `socket`: ttyUSB hangs below the interface,
  // ttyACM is the interface itself. An empty `product` leaves the file out.
  void AddAdapter(const std::string& name, const std::string& socket, const std::string& product,
                  bool byPath = true, const std::string& serial = "") {
    const fs::path usb = root / "sys" / "devices" / "usb1" / ("1-" + socket);
    const fs::path interface = usb / ("1-" + socket + ":1.0");
    const bool acm = name.rfind("ttyACM", 0) == 0;
    const fs::path device = acm ? interface : interface / name;
    fs::create_directories(device);
    if (!product.empty()) Write(usb / "product", product + "\n");
    if (!serial.empty()) Write(usb / "serial", serial + "\n");
    const fs::path classDir = root / "sys" / "class" / "tty" / name;
    fs::create_directories(classDir);
    fs::create_directory_symlink(device, classDir / "device");
    Write(root / "dev" / name, "");
    if (byPath) {
      fs::create_directories(root / "dev" / "serial" / "by-path");
      fs::create_symlink("../../" + name, root / "dev" / "serial" / "by-path" /
                                              ("pci-0000:00:14.0-usb-0:" + socket + ":1.0-port0"));
    }
  }

  // udev's link for an adapter, named by its maker, product and serial number.
  void AddById(const std::string& link, const std::string& name) {
    fs::create_directories(root / "dev" / "serial" / "by-id");
    fs::create_symlink("../../" + name, root / "dev" / "serial" / "by-id" / link);
  }

  // `cmdline`: its words, each ended by a NUL byte, as the kernel gives them.
  void AddHolder(std::int64_t pid, const std::string& comm, const std::string& device,
                 const std::string& cmdline = "") {
    const fs::path dir = root / "proc" / std::to_string(pid);
    fs::create_directories(dir / "fd");
    Write(dir / "comm", comm + "\n");
    if (!cmdline.empty()) Write(dir / "cmdline", cmdline);
    fs::create_symlink("/dev/null", dir / "fd" / "0");
    fs::create_symlink(device, dir / "fd" / "5");
  }

  // A process known only by its name and its lock on `device` in /proc/locks:
  // another user's, whose descriptors cannot be read.
  void AddLocker(std::int64_t pid, const std::string& comm, const std::string& device) {
    Write(root / "proc" / std::to_string(pid) / "comm", comm + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    char line[128];
    std::snprintf(line, sizeof line, "%d: FLOCK  ADVISORY  WRITE %lld %02x:%02x:%llu 0 EOF\n", ++locks,
                  static_cast<long long>(pid), ::major(info.st_dev), ::minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ofstream(root / "proc" / "locks", std::ios::app) << line;
  }

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  fs::path root;
  SystemRoots roots;
  int locks = 0;
};

std::vector<std::string> Devices(const std::vector<PortInfo>& ports) {
  std::vector<std::string> devices;
  for (const PortInfo& p : ports) devices.push_back(p.device);
  return devices;
}

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~ScopedVariable() { ::unsetenv(name_); }

 private:
  const char* name_;
};

}  // namespace

TEST(PortList, OnBoardUartsWithHardwareComeFirstByNumberThenAdaptersBySocket) {
  FakeSystem sys;
  sys.AddUart(0, 4);
  sys.AddUart(1, 0);                      // registered, no UART behind it
  sys.AddUart(10, 4);                     // numeric order: after ttyS2
  sys.AddUart(2, 1);
  sys.AddUart(3, 4, /*deviceNode=*/false);
  // Socket 1 before socket 2, whatever the kernel's numbering.
  sys.AddAdapter("ttyUSB1", "1", "FT232R USB UART");
  sys.AddAdapter("ttyACM0", "2", "Pocket Modem");
  sys.AddAdapter("ttyUSB0", "3", "", /*byPath=*/false);

  const auto ports = ListSerialPorts(sys.roots);
  EXPECT_EQ(Devices(ports),
            (std::vector<std::string>{sys.Dev("ttyS0"), sys.Dev("ttyS2"), sys.Dev("ttyS10"),
                                      sys.Dev("ttyUSB1"), sys.Dev("ttyACM0"), sys.Dev("ttyUSB0")}));
  ASSERT_EQ(ports.size(), 6u);
  EXPECT_EQ(ports[0].description, "16550A UART");
  EXPECT_EQ(ports[1].description, "8250 UART");
  EXPECT_EQ(ports[3].description, "FT232R USB UART");
  EXPECT_EQ(ports[4].description, "Pocket Modem");
  EXPECT_EQ(ports[5].description, "USB serial adapter");
}

TEST(PortList, AdaptersWithoutByPathLinksFollowByKindAndNumber) {
  FakeSystem sys;
  sys.AddAdapter("ttyUSB10", "1", "", false);
  sys.AddAdapter("ttyUSB2", "2", "", false);
  sys.AddAdapter("ttyACM1", "3", "", false);
  EXPECT_EQ(Devices(ListSerialPorts(sys.roots)),
            (std::vector<std::string>{sys.Dev("ttyACM1"), sys.Dev("ttyUSB2"), sys.Dev("ttyUSB10")}));
}

// A bench names its slots by adapter: each USB adapter carries its serial
// number and udev's by-id link; on-board ports and adapters without them carry "".
TEST(PortList, AdaptersCarryTheirSerialNumberAndByIdName) {
  FakeSystem sys;
  sys.AddUart(0, 4);
  sys.AddAdapter("ttyUSB0", "1", "FT232R USB UART", true, "A10KZP3Q");
  sys.AddAdapter("ttyACM0", "2", "Pocket Modem", true, "0042");
  sys.AddAdapter("ttyUSB1", "3", "USB-Serial Controller");  // a PL2303 has no serial number
  sys.AddById("usb-FTDI_FT232R_USB_UART_A10KZP3Q-if00-port0", "ttyUSB0");
  sys.AddById("usb-Pocket_Modem_0042-if00", "ttyACM0");
  sys.AddById("usb-Pocket_Modem_0042-if02", "ttyACM0");  // a second interface's link: the first name counts
  sys.AddById("usb-Prolific_USB-Serial_Controller-if00-port0", "ttyUSB1");

  const auto ports = ListSerialPorts(sys.roots);
  ASSERT_EQ(Devices(ports), (std::vector<std::string>{sys.Dev("ttyS0"), sys.Dev("ttyUSB0"), sys.Dev("ttyACM0"),
                                                      sys.Dev("ttyUSB1")}));
  struct Expected {
    const char* serial;
    std::string byId;
  };
  const Expected expected[] = {
      {"", ""},
      {"A10KZP3Q", sys.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP3Q-if00-port0")},
      {"0042", sys.Dev("serial/by-id/usb-Pocket_Modem_0042-if00")},
      {"", sys.Dev("serial/by-id/usb-Prolific_USB-Serial_Controller-if00-port0")},
  };
  for (std::size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].serialNumber, expected[i].serial) << ports[i].device;
    EXPECT_EQ(ports[i].byId, expected[i].byId) << ports[i].device;
    // The record asks the same of the device a port opens, or of its by-id link.
    EXPECT_EQ(UsbSerialNumber(ports[i].device, sys.roots), expected[i].serial) << ports[i].device;
    if (!expected[i].byId.empty()) {
      EXPECT_EQ(UsbSerialNumber(expected[i].byId, sys.roots), expected[i].serial);
    }
  }
  EXPECT_EQ(UsbSerialNumber(sys.Dev("ttyUSB9"), sys.roots), "") << "a device that is not there";
}

TEST(PortList, AByIdNameAloneStandsForItsLink) {
  FakeSystem sys;
  sys.AddAdapter("ttyUSB0", "1", "FT232R USB UART", true, "A10KZP3Q");
  sys.AddById("usb-FTDI_FT232R_USB_UART_A10KZP3Q-if00-port0", "ttyUSB0");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"usb-FTDI_FT232R_USB_UART_A10KZP3Q-if00-port0",
       sys.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP3Q-if00-port0")},
      // Unplugged now: the path its link gets when it is plugged in.
      {"usb-FTDI_FT232R_USB_UART_XXXXXXXX-if00-port0", sys.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_XXXXXXXX-if00-port0")},
      {"usb-Prolific_USB-Serial_Controller-if00", sys.Dev("serial/by-id/usb-Prolific_USB-Serial_Controller-if00")},
      // Not of udev's form for an adapter, and no link: no port.
      {"usb-backup.bin", ""},
      {"usb-FTDI_X-ifxy-port0", ""},
      {"usb-FTDI_X-if00-port", ""},
      {"usb--if00", ""},
      {"A10KZP3Q", ""},                                      // the serial number alone is no link's name
      {"", ""},
      {".", ""},
      {"..", ""},
      {"../by-path", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialByIdPath(c.name, sys.roots), c.path) << c.name;
}

TEST(PortList, ComNIsTheNthPortAndNothingBeyondTheList) {
  FakeSystem sys;
  sys.AddUart(0, 0);
  sys.AddUart(1, 0);
  sys.AddAdapter("ttyUSB0", "2", "FT232R USB UART");
  ::unsetenv("MORVANE_COM1");
  ::unsetenv("MORVANE_COM2");
  // The only port is one USB adapter: Com 1 is that adapter.
  EXPECT_EQ(ComPortDevice(1, sys.roots), sys.Dev("ttyUSB0"));
  for (std::int64_t n : {std::int64_t{2}, std::int64_t{0}, std::int64_t{-1}, INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(ComPortDevice(n, sys.roots), "") << n;
  }
  EXPECT_EQ(DescribeComPort(2, sys.roots), "no serial port: connect the receiver's cable or adapter");
}

TEST(PortList, EmptySystemHasNoPorts) {
  FakeSystem sys;
  EXPECT_TRUE(ListSerialPorts(sys.roots).empty());
  SystemRoots missing{"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/proc"};
  EXPECT_TRUE(ListSerialPorts(missing).empty());
  ::unsetenv("MORVANE_COM1");
  EXPECT_EQ(ComPortDevice(1, missing), "");
}

TEST(PortList, VariableOverridesTheListUnlessEmpty) {
  FakeSystem sys;
  sys.AddAdapter("ttyUSB0", "1", "FT232R USB UART");
  {
    // Taken verbatim, format characters included.
    ScopedVariable v("MORVANE_COM1", "/dev/%s%n%d");
    EXPECT_EQ(ComPortDevice(1, sys.roots), "/dev/%s%n%d");
    EXPECT_EQ(ComOverride(1), "/dev/%s%n%d");
  }
  {
    ScopedVariable v("MORVANE_COM1", "");
    EXPECT_EQ(ComPortDevice(1, sys.roots), sys.Dev("ttyUSB0"));
    EXPECT_EQ(ComOverride(1), "");
  }
  {
    ScopedVariable v("MORVANE_COM7", "/dev/pts/9");
    EXPECT_EQ(ComPortDevice(7, sys.roots), "/dev/pts/9");
  }
}

TEST(PortProbe, TellsFreeMissingAndHeldDevices) {
  FakeSystem sys;
  sys.AddAdapter("ttyUSB0", "1", "FT232R USB UART");
  sys.AddAdapter("ttyUSB1", "2", "FT232R USB UART");
  sys.AddHolder(OTHER_PID, "minicom", sys.Dev("ttyUSB1"));
  sys.AddHolder(::getpid(), "morvane", sys.Dev("ttyUSB0"));  // this process: not a holder

  EXPECT_EQ(ProbePort(sys.Dev("ttyUSB0"), sys.roots).state, PortState::FREE);
  EXPECT_EQ(ProbePort(sys.Dev("ttyUSB9"), sys.roots).state, PortState::NO_DEVICE);
  EXPECT_EQ(ProbePort("", sys.roots).state, PortState::NO_DEVICE);
  const PortAccess held = ProbePort(sys.Dev("ttyUSB1"), sys.roots);
  EXPECT_EQ(held.state, PortState::IN_USE);
  EXPECT_EQ(held.holderName, "minicom");
  EXPECT_EQ(held.holderPid, OTHER_PID);
}

// Where several processes have a port open, the one to close is the one that
// holds its lock, as this program's exclusive open takes it, also when its
// descriptors cannot be read; others are named lowest pid first.
TEST(PortProbe, NamesTheProcessHoldingTheLockBeforeOtherOpeners) {
  const struct {
    const char* name;
    bool lockHolderOpensToo;  // false: only /proc/locks shows it
  } cases[] = {{"lock holder seen in /proc/PID/fd", true}, {"lock holder of another user", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.AddAdapter("ttyUSB0", "1", "FT232R USB UART");
    sys.AddAdapter("ttyUSB1", "2", "FT232R USB UART");
    for (std::int64_t pid = OTHER_PID; pid < OTHER_PID + 4; ++pid) sys.AddHolder(pid, "cat", sys.Dev("ttyUSB0"));
    if (c.lockHolderOpensToo) sys.AddHolder(OTHER_PID + 9, "morvane-cli", sys.Dev("ttyUSB0"));
    sys.AddLocker(OTHER_PID + 9, "morvane-cli", sys.Dev("ttyUSB0"));
    sys.AddLocker(::getpid(), "morvane", sys.Dev("ttyUSB1"));  // this process's own lock: not a holder

    const PortAccess held = ProbePort(sys.Dev("ttyUSB0"), sys.roots);
    EXPECT_EQ(held.state, PortState::IN_USE);
    EXPECT_EQ(held.holderName, "morvane-cli");
    EXPECT_EQ(held.holderPid, OTHER_PID + 9);
    EXPECT_EQ(ProbePort(sys.Dev("ttyUSB1"), sys.roots).state, PortState::FREE);
  }
  // Without a lock, the lowest pid, whatever order the directory lists them in.
  FakeSystem sys;
  sys.AddAdapter("ttyUSB0", "1", "FT232R USB UART");
  for (std::int64_t pid = OTHER_PID + 5; pid >= OTHER_PID; --pid) sys.AddHolder(pid, "cat" + std::to_string(pid), sys.Dev("ttyUSB0"));
  EXPECT_EQ(ProbePort(sys.Dev("ttyUSB0"), sys.roots).holderPid, OTHER_PID);
}

// A console of the system (console=ttyS0) is never free: /proc/consoles names
// it with its device number, /sys/class/tty/console/active by name.
TEST(PortProbe, AConsoleOfTheSystemIsListedAsTheConsole) {
  PtyPair pty;
  ASSERT_TRUE(pty.IsOpen());
  struct stat info {};
  ASSERT_EQ(::stat(pty.DevicePath().c_str(), &info), 0);
  const std::string ptyNumber = std::to_string(::major(info.st_rdev)) + ":" + std::to_string(::minor(info.st_rdev));
  const struct {
    const char* name;
    std::string consoles;  // /proc/consoles
    std::string active;    // /sys/class/tty/console/active
    bool ttyS0, ttyS1, pty;
  } cases[] = {
      {"none", "", "", false, false, false},
      {"/proc/consoles", "ttyS0                -W- (EC p a)    4:64\n", "", true, false, false},
      {"console/active", "", "tty0 ttyS1\n", false, true, false},
      {"device number", "ttyS5                -W- (EC p a)    " + ptyNumber + "\n", "", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.AddUart(0, 4);
    sys.AddUart(1, 4);
    if (!c.consoles.empty()) FakeSystem::Write(sys.root / "proc" / "consoles", c.consoles);
    if (!c.active.empty()) FakeSystem::Write(sys.root / "sys" / "class" / "tty" / "console" / "active", c.active);
    const auto state = [](bool console) { return console ? PortState::CONSOLE : PortState::FREE; };
    EXPECT_EQ(ProbePort(sys.Dev("ttyS0"), sys.roots).state, state(c.ttyS0));
    EXPECT_EQ(ProbePort(sys.Dev("ttyS1"), sys.roots).state, state(c.ttyS1));
    EXPECT_EQ(ProbePort(pty.DevicePath(), sys.roots).state, state(c.pty));
  }
  const PortAccess console{PortState::CONSOLE, "", 0};
  EXPECT_STREQ(PortStateWord(console.state), "console");
  EXPECT_EQ(DescribeAccess(console),
            "the system's console (the kernel writes its messages there): choose the port the receiver's cable is on");
}

// Every open refuses the console device itself before opening it, so its
// line is never touched; what it stands for is beside it.
TEST(SerialPortOpen, TheConsoleDeviceIsNeverOpened) {
  struct stat info {};
  if (::stat("/dev/console", &info) != 0) GTEST_SKIP() << "no /dev/console here";
  SerialPort port;
  EXPECT_FALSE(port.OpenDevice("/dev/console", 115200));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.OpenError().state, PortState::CONSOLE);
  EXPECT_EQ(port.OpenError().systemCode, 0);
}

// The kernel cuts "comm" to 15 bytes: the command line names the program whole,
// unless it is no name the cut one begins (a process that renamed itself).
TEST(PortProbe, NamesTheHolderByItsWholeProgramName) {
  using namespace std::string_literals;
  struct Case {
    const char* comm;
    std::string cmdline;
    const char* named;
  };
  const Case cases[] = {
      {"morvane-receive", "/usr/bin/morvane-receiver\0--link\0/tmp/a\0"s, "morvane-receiver"},
      {"morvane-receive", "/usr/bin/python3\0/opt/morvane-receiver.py\0"s, "morvane-receiver.py"},
      {"sshd", "sshd: tech@pts/0\0"s, "sshd"},
      {"minicom", "", "minicom"},
      {"a-very-long-nam", "other\0"s, "a-very-long-nam"},
  };
  for (const Case& c : cases) {
    FakeSystem sys;
    sys.AddAdapter("ttyUSB0", "1", "FT232R USB UART");
    sys.AddHolder(OTHER_PID, c.comm, sys.Dev("ttyUSB0"), c.cmdline);
    const PortAccess held = ProbePort(sys.Dev("ttyUSB0"), sys.roots);
    EXPECT_EQ(held.holderName, c.named) << c.comm;
    EXPECT_NE(DescribeAccess(held).find(std::string("in use by ") + c.named + " (pid "), std::string::npos);
  }
}

// A device whose group may not write it: joining a group would not help, so
// the advice names its owner, group and mode.
TEST(PortProbe, DeviceWithoutReadWriteAccessNamesItsOwnerGroupAndMode) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any device";
  FakeSystem sys;
  sys.AddUart(0, 4);
  ASSERT_EQ(::chmod(sys.Dev("ttyS0").c_str(), 0440), 0);
  const PortAccess access = ProbePort(sys.Dev("ttyS0"), sys.roots);
  EXPECT_EQ(access.state, PortState::NO_PERMISSION);
  EXPECT_EQ(access.systemCode, EACCES);
  const passwd* user = ::getpwuid(::geteuid());
  const group* own = ::getgrgid(::getegid());
  ASSERT_TRUE(user != nullptr && own != nullptr);
  EXPECT_EQ(access.device.membership, GroupMembership::MEMBER);
  EXPECT_EQ(DescribeAccess(access), "no permission (Permission denied): the device belongs to user " +
                                        std::string(user->pw_name) + " and group " + own->gr_name +
                                        " (mode 0440): ask the PC's administrator for read and write access");
}

TEST(PortDescription, SaysWhatTheComButtonOpensAndWhetherItCan) {
  FakeSystem sys;
  sys.AddUart(0, 4);
  sys.AddAdapter("ttyUSB0", "1", "FT232R USB UART");
  sys.AddHolder(OTHER_PID, "minicom", sys.Dev("ttyS0"));
  for (const char* v : {"MORVANE_COM1", "MORVANE_COM2", "MORVANE_COM3"}) ::unsetenv(v);

  EXPECT_EQ(DescribeComPort(1, sys.roots),
            sys.Dev("ttyS0") + " - 16550A UART\nin use by minicom (pid 5000001): close it, then try again");
  EXPECT_EQ(DescribeComPort(2, sys.roots), sys.Dev("ttyUSB0") + " - FT232R USB UART");
  EXPECT_EQ(DescribeComPort(3, sys.roots), "no serial port: connect the receiver's cable or adapter");
  ScopedVariable v("MORVANE_COM3", "/nonexistent/tty");
  EXPECT_EQ(DescribeComPort(3, sys.roots),
            "/nonexistent/tty\nno serial port (No such file or directory): connect the receiver's cable or adapter");
}

// One wording for every port fault: what happened, the system's reason when
// a call gave one, and what to do next; the state's word for JSON beside it.
TEST(PortDescription, AccessTexts) {
  struct Case {
    PortAccess access;
    const char* word;
    const char* text;
  };
  const auto failed = [](PortState state, int code, const char* text) {
    PortAccess access{state, "", 0};
    access.systemCode = code;
    access.systemText = text;
    return access;
  };
  const auto owned = [&](const char* owner, const char* group, std::uint32_t mode, GroupMembership membership) {
    PortAccess access = failed(PortState::NO_PERMISSION, EACCES, "Permission denied");
    access.device = {owner, group, mode, membership};
    return access;
  };
  const Case cases[] = {
      {{PortState::FREE, "", 0}, "free", ""},
      {{PortState::NO_DEVICE, "", 0}, "no device", "no serial port: connect the receiver's cable or adapter"},
      {failed(PortState::NO_DEVICE, ENOENT, "No such file or directory"), "no device",
       "no serial port (No such file or directory): connect the receiver's cable or adapter"},
      {{PortState::NO_PERMISSION, "", 0}, "no permission", "no permission: add your user to the dialout group"},
      // The advice follows the device's group and where the user stands with it.
      {owned("root", "dialout", 0660, GroupMembership::NOT_MEMBER), "no permission",
       "no permission (Permission denied): add your user to the dialout group"},
      {owned("root", "uucp", 0660, GroupMembership::NOT_MEMBER), "no permission",
       "no permission (Permission denied): add your user to the uucp group"},
      {owned("root", "dialout", 0660, GroupMembership::SINCE_LOGIN), "no permission",
       "no permission (Permission denied): log in again: your user joined the dialout group after this session began"},
      {owned("root", "root", 0600, GroupMembership::NOT_MEMBER), "no permission",
       "no permission (Permission denied): the device belongs to user root and group root (mode 0600): ask the PC's "
       "administrator for read and write access"},
      {owned("root", "dialout", 0660, GroupMembership::MEMBER), "no permission",
       "no permission (Permission denied): the device belongs to user root and group dialout (mode 0660): ask the "
       "PC's administrator for read and write access"},
      {owned("root", "dialout", 0660, GroupMembership::UNKNOWN), "no permission",
       "no permission (Permission denied): add your user to the dialout group"},
      {{PortState::IN_USE, "gtkterm", 77}, "in use", "in use by gtkterm (pid 77): close it, then try again"},
      // The holder found says more than the system's "busy".
      {failed(PortState::IN_USE, EBUSY, "Device or resource busy"), "in use",
       "in use by another program (Device or resource busy): close it, then try again"},
      {{PortState::IN_USE, "", 0, true, "morvane-receiver", 88}, "in use",
       "locked by a program that ended: restart morvane-receiver (pid 88) at the other end of the line to clear it"},
      {{PortState::IN_USE, "", 0, true}, "in use",
       "locked by a program that ended: restart the program at the other end of the line to clear it"},
      {failed(PortState::NOT_SERIAL, ENOTTY, "Inappropriate ioctl for device"), "not a serial port",
       "not a serial port (Inappropriate ioctl for device): choose the port the receiver's cable is on"},
      {{PortState::REFUSED, "", 0}, "refused", "the device does not take the line settings: use another port or adapter"},
      {failed(PortState::OTHER, EIO, "Input/output error"), "error",
       "cannot be opened (Input/output error): check the cable or adapter, then try again"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeAccess(c.access), c.text);
    EXPECT_STREQ(PortStateWord(c.access.state), c.word);
  }
  PortAccess held{PortState::IN_USE, "gtkterm", 77};
  held.systemCode = EBUSY;
  held.systemText = "Device or resource busy";
  EXPECT_EQ(DescribeAccess(held), "in use by gtkterm (pid 77): close it, then try again");
}

TEST(SerialPortName, DeviceNameIsTheComPortDevice) {
  for (std::int64_t n : {std::int64_t{1}, std::int64_t{4}, std::int64_t{0}, INT64_MIN}) {
    const std::string variable = "MORVANE_COM" + std::to_string(n);
    ::unsetenv(variable.c_str());
    EXPECT_EQ(SerialPort::DeviceName(n), ComPortDevice(n)) << n;
    ScopedVariable v(variable.c_str(), "/dev/%s%n%d");
    EXPECT_EQ(SerialPort::DeviceName(n), "/dev/%s%n%d") << n;
  }
  EXPECT_EQ(SerialPort::DeviceName(0), "");
}

TEST(PortProbe, NamesTheRealProcessThatHoldsATty) {
  PtyPair pty;
  ASSERT_TRUE(pty.IsOpen());
  const std::string redirect = "exec sleep 30 3<>" + pty.DevicePath();
  const char* argv[] = {"sh", "-c", redirect.c_str(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  // Wait for the shell to have opened the tty and become sleep.
  PortAccess access;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    access = ProbePort(pty.DevicePath());
    if (access.state == PortState::IN_USE && access.holderName == "sleep") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(access.state, PortState::IN_USE);
  EXPECT_EQ(access.holderName, "sleep");
  EXPECT_EQ(access.holderPid, child);
  EXPECT_EQ(DescribeAccess(access), "in use by sleep (pid " + std::to_string(child) + "): close it, then try again");
  // This process holds it too (the test's own side): that does not count.
  EXPECT_EQ(ProbePort(pty.DevicePath()).state, PortState::FREE);
}

// The program at the other end of a pty (a receiver emulator) holds both
// sides open; that is no other user of the line. /dev/null is no line at all.
TEST(PortProbe, ThePtysOtherEndIsNoHolderAndADeviceThatIsNoLineSaysSo) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) ::_exit(1);
    const std::string slave = ::ptsname(master);
    if (::open(slave.c_str(), O_RDWR | O_NOCTTY) < 0) ::_exit(1);
    (void)!::write(report[1], slave.c_str(), slave.size());
    ::close(report[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(report[1]);
  char name[64] = {};
  const ssize_t got = ::read(report[0], name, sizeof name - 1);
  ::close(report[0]);
  const PortAccess access = got > 0 ? ProbePort(name) : PortAccess{};
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_GT(got, 0);
  EXPECT_EQ(access.state, PortState::FREE) << DescribeAccess(access);

  const PortAccess null = ProbePort("/dev/null");
  EXPECT_EQ(null.state, PortState::NOT_SERIAL);
  EXPECT_EQ(DescribeAccess(null), "not a serial port: choose the port the receiver's cable is on");
}

}  // namespace morvane
