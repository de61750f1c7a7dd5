// SPDX-License-Identifier: GPL-3.0-or-later
// Who a device that may not be opened belongs to, and where this user stands
// with its group: what the advice for a NO_PERMISSION rests on.

#include "link/port_error.h"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>
#endif

namespace morvane {

#ifdef _WIN32

void AddDeviceOwnership(PortAccess&, const std::string&) {}

#else

namespace {

// Whether this process has `gid` among its groups now.
bool InSession(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Whether the group database lists this user in `gid`; nullopt when the user
// cannot be looked up.
std::optional<bool> InDatabase(gid_t gid) {
  const passwd* user = ::getpwuid(::geteuid());
  if (user == nullptr) return std::nullopt;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return std::nullopt;
  }
  return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

}  // namespace

void AddDeviceOwnership(PortAccess& access, const std::string& device) {
  struct stat info {};
  if (device.empty() || ::stat(device.c_str(), &info) != 0) return;
  DeviceOwnership& owned = access.device;
  const passwd* owner = ::getpwuid(info.st_uid);
  owned.owner = owner != nullptr ? owner->pw_name : std::to_string(info.st_uid);
  const group* group = ::getgrgid(info.st_gid);
  owned.group = group != nullptr ? group->gr_name : std::to_string(info.st_gid);
  owned.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  if (InSession(info.st_gid)) {
    owned.membership = GroupMembership::MEMBER;
  } else if (const std::optional<bool> listed = InDatabase(info.st_gid); listed.has_value()) {
    owned.membership = *listed ? GroupMembership::SINCE_LOGIN : GroupMembership::NOT_MEMBER;
  }
}

#endif

}  // namespace morvane
