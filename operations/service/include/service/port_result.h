// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an operation on one port came to: its code (service/result_codes.h),
// its message and what it moved. Each program shows it in its own way.

#include <cstdint>
#include <string>

namespace morvane {

struct PortResult {
  std::string port;          // the label: "COM1" or a path
  std::string operation;     // "connect", "read", ...
  int exitCode = 0;
  std::string message;       // the failure's text, or what was done
  std::string warning;       // upgrade: the warning not to switch the receiver off yet
  std::string file;          // the file written, compared or sent, if any
  int variant = -1;          // the receiver's or the file's software variant, if known
  std::uint32_t blocks = 0;  // blocks moved
  // verify only: the first block that differs (-1: none) and how many differ.
  std::int64_t firstDifference = -1;
  std::uint32_t differingBlocks = 0;
  std::string sha256;        // read, verify, backup: of the blocks received, when all came
  // backup and upgrade: whether the receiver's flash was written to (-1: does not apply).
  int receiverWritten = -1;
  // upgrade --verify: whether the receiver held the image after its restart
  // (-1: not verified), and the SHA-256 of the image's blocks and of what it held.
  int verified = -1;
  bool restartAnswered = false;  // upgrade --verify: the receiver answered again after its restart
  std::string imageSha256;
  std::string receiverSha256;
};

PortResult MakeResult(const std::string& operation, int exitCode, std::string message);

PortResult MakeResult(const std::string& operation, int exitCode, std::string message);

}  // namespace morvane
