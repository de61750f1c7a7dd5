// SPDX-License-Identifier: GPL-3.0-or-later
#include "scratch_file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace morvane {

namespace {

namespace fs = std::filesystem;

pid_t fuseServer = -1;

std::string Why(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool Found(const std::string& program) { return Run("command -v " + program); }

// Whether the kernel mounts `type`, loading its module if need be.
bool KernelHas(const std::string& type) {
  const auto listed = [&] {
    std::ifstream in("/proc/filesystems");
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() >= type.size() && line.compare(line.size() - type.size(), type.size(), type) == 0 &&
          (line.size() == type.size() || line[line.size() - type.size() - 1] == '\t')) {
        return true;
      }
    }
    return false;
  };
  return listed() || (Run("modprobe " + type) && listed());
}

std::string Quoted(const fs::path& p) {
  std::string quoted = "'";
  quoted += p.string();
  quoted += '\'';
  return quoted;
}

// An empty image file of `size` (sparse) in `images`, made into `kind`.
std::string MakeImage(const std::string& mkfs, const std::string& size, const fs::path& images, fs::path& image) {
  fs::create_directories(images);
  image = images / ("image-" + std::to_string(getpid()));
  if (!Run("truncate -s " + size + " " + Quoted(image))) return "cannot make an image file in " + images.string();
  if (!Run(mkfs + " " + Quoted(image))) return mkfs + " failed on a " + size + " image";
  return "";
}

bool Mounted(const fs::path& where) {
  struct stat inside {};
  struct stat above {};
  return stat(where.c_str(), &inside) == 0 && stat(where.parent_path().c_str(), &above) == 0 &&
         inside.st_dev != above.st_dev;
}

std::string MountLoop(const std::string& type, const std::string& mkfs, const std::string& size,
                      const fs::path& where, const fs::path& images) {
  if (access("/dev/loop-control", F_OK) != 0) return "no loop devices here (/dev/loop-control is missing)";
  fs::path image;
  if (const std::string failed = MakeImage(mkfs, size, images, image); !failed.empty()) return failed;
  // The loop device lets go of the image when the mount ends (autoclear).
  const bool mounted = Run("mount -t " + type + " -o loop " + Quoted(image) + " " + Quoted(where));
  fs::remove(image);
  return mounted ? "" : "mounting a " + type + " loop image failed: no free loop device, or the kernel refused it";
}

// FAT through FUSE where the kernel has no vfat: the server runs in the
// foreground as a child, and ends with the process that started it.
std::string MountFuseFat(const std::string& size, const fs::path& where, const fs::path& images) {
  if (!Found("fusefat")) return "the kernel has no vfat and fusefat is not installed";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "the kernel has no vfat and /dev/fuse cannot be opened";
  fs::path image;
  if (const std::string failed = MakeImage("mkfs.vfat", size, images, image); !failed.empty()) return failed;
  const pid_t server = fork();
  if (server == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("fusefat", "fusefat", "-f", "-s", "-o", "rw+", image.c_str(), where.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (server < 0) return Why("cannot start fusefat");
  fuseServer = server;
  // Waits for the mount to appear, or for the server to give up.
  for (int i = 0; i < 1000 && !Mounted(where); ++i) {
    int status = 0;
    if (waitpid(server, &status, WNOHANG) == server) {
      fuseServer = -1;
      return "fusefat could not mount the image";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Mounted(where) ? "" : "fusefat did not mount the image within 10 s";
}

}  // namespace

std::string MountScratch(FileSystem kind, const std::string& size, const fs::path& where, const fs::path& images) {
  fs::create_directory(where);
  if (unshare(CLONE_NEWNS) != 0) return Why("no mount namespace of its own can be made here");
  // Without this a mount would reach the namespace the test runs in.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Why("mounts cannot be made private here: / is no mount point (a chroot?)");
  }
  switch (kind) {
    case FileSystem::Tmpfs:
      if (mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return Why("cannot mount tmpfs");
      return "";
    case FileSystem::Btrfs:
      if (!Found("mkfs.btrfs")) return "mkfs.btrfs is not installed";
      if (!KernelHas("btrfs")) return "the kernel has no btrfs";
      return MountLoop("btrfs", "mkfs.btrfs -q", size, where, images);
    case FileSystem::Xfs:
      if (!Found("mkfs.xfs")) return "mkfs.xfs is not installed";
      if (!KernelHas("xfs")) return "the kernel has no xfs";
      return MountLoop("xfs", "mkfs.xfs -q -m reflink=1", size, where, images);
    case FileSystem::Fat:
      if (!Found("mkfs.vfat")) return "mkfs.vfat is not installed";
      if (KernelHas("vfat")) return MountLoop("vfat", "mkfs.vfat", size, where, images);
      return MountFuseFat(size, where, images);
  }
  return "unknown file system";
}

void UnmountScratch(const fs::path& where) {
  umount2(where.c_str(), 0);
  if (fuseServer > 0) {
    kill(fuseServer, SIGTERM);
    waitpid(fuseServer, nullptr, 0);
    fuseServer = -1;
  }
}

bool FillUp(const fs::path& folder, std::uint64_t leaveFree) {
  // Only a small file system mounted for the test is filled, and never past
  // its own size: a folder on the machine's disk is left as it is.
  struct statvfs room {};
  if (!Mounted(folder) || statvfs(folder.c_str(), &room) != 0) return false;
  const std::uint64_t bound = static_cast<std::uint64_t>(room.f_blocks) * room.f_frsize;
  if (bound > MAX_SCRATCH) return false;
  const fs::path filler = folder / "filler";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::vector<char> chunk(64 * 1024, 'f');
  off_t size = 0;
  while (static_cast<std::uint64_t>(size) < bound) {
    const ssize_t n = write(fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    size += n;
  }
  // A full btrfs may refuse the flush; the truncation below frees room again.
  if (fsync(fd) != 0) {
  }
  const off_t keep = size > static_cast<off_t>(leaveFree) ? size - static_cast<off_t>(leaveFree) : 0;
  if (ftruncate(fd, keep) != 0) {
  }
  fsync(fd);
  syncfs(fd);
  close(fd);
  return true;
}

}  // namespace morvane
