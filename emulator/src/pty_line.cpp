// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "emulator_state.h"

namespace morvane {

void ReceiverEmulator::Impl::HangUp() {
  // Closing the line discards what the PC has not read yet; give it up to
  // two seconds to take what was already sent. The kernel hands written
  // bytes to the reading side a little later, hence the first pause.
  auto until = Clock::now() + std::chrono::seconds(2);
  int waiting = 0;
  SleepUntil(Clock::now() + std::chrono::milliseconds(50));
  while (slave.Get() >= 0 && ::ioctl(slave.Get(), FIONREAD, &waiting) == 0 && waiting > 0 &&
         Clock::now() < until && SleepUntil(Clock::now() + std::chrono::milliseconds(5))) {
  }
  master.Reset();
  slave.Reset();
  mode = Mode::Dead;
  pending.clear();
  Event("hangup");
}

bool ReceiverEmulator::Impl::MakeLink(std::string& error) {
  struct stat st {};
  if (::lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = "not replacing " + linkPath + ": it exists and is not a symbolic link";
    return false;
  }
  // A link left by an emulator that ended leads nowhere (its pty is gone) and is
  // replaced; one that leads to a terminal is a running emulator's line.
  struct stat target {};
  if (S_ISLNK(st.st_mode) && ::stat(linkPath.c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
      !options.replaceLink) {
    char to[4096];
    const ssize_t n = ::readlink(linkPath.c_str(), to, sizeof to - 1);
    error = "not replacing " + linkPath + ": it leads to " + (n > 0 ? std::string(to, static_cast<std::size_t>(n)) : "a terminal") +
            ", the line of a receiver emulator that is running; end it first, or give --replace-link";
    return false;
  }
  // A new link under a temporary name, renamed over any old one in one step.
  std::string temp = linkPath + ".new" + std::to_string(::getpid());
  ::unlink(temp.c_str());
  if (::symlink(devicePath.c_str(), temp.c_str()) != 0) {
    error = "cannot create link " + linkPath + ": " + std::strerror(errno);
    return false;
  }
  if (::rename(temp.c_str(), linkPath.c_str()) != 0) {
    error = "cannot create link " + linkPath + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  linkMade = true;
  return true;
}

void ReceiverEmulator::Impl::RemoveLink() {
  if (!linkMade) return;
  linkMade = false;
  // Only our own link: another emulator may have taken the path over since.
  char target[4096];
  ssize_t n = ::readlink(linkPath.c_str(), target, sizeof target - 1);
  if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == devicePath) ::unlink(linkPath.c_str());
}

bool ReceiverEmulator::Impl::OpenLine(std::string& error) {
  int m = -1, s = -1;
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  cfsetispeed(&raw, B115200);
  cfsetospeed(&raw, B115200);
  if (::openpty(&m, &s, name, &raw, nullptr) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  master.Reset(m);
  slave.Reset(s);
  // Stopped so, the line stays stopped whatever settings the PC's open makes.
  if (options.stoppedLine && ::tcflow(s, TCOOFF) != 0) {
    error = std::string("cannot stop the pseudo-terminal's output: ") + std::strerror(errno);
    master.Reset();
    slave.Reset();
    return false;
  }
  devicePath = name;
  ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK);
  ::fcntl(m, F_SETFD, FD_CLOEXEC);
  ::fcntl(s, F_SETFD, FD_CLOEXEC);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    master.Reset();
    slave.Reset();
    return false;
  }
  wakeRead.Reset(pipeFds[0]);
  wakeWrite.Reset(pipeFds[1]);
  return true;
}

}  // namespace morvane
