// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operations' messages, written once, and the small texts built from
// numbers. Any front end shows them as they stand.
//
//   ShowMessage(MSG_NO_ANSWER_2);
//   ShowMessage(OpenPortErrorText(PortNumber(portIndex)));

#include <cstdint>
#include <string>

namespace morvane {

inline constexpr const char* MSG_CONNECT_OK = "connect ok!";
inline constexpr const char* MSG_NO_ANSWER = "no answer！";
inline constexpr const char* MSG_NO_ANSWER_1 = "no answer1！";
inline constexpr const char* MSG_NO_ANSWER_2 = "no answer2！";
inline constexpr const char* MSG_ALLOC_MEMORY_ERROR = "alloc memory error！";
// Bytes still waiting after the last block: the read lost its framing.
inline constexpr const char* MSG_RECEIVE_DATA_ERROR = "receive data error！";

// Every operation runs the line at this speed.
inline constexpr std::uint32_t LINE_BAUD = 115200;

// COM n for a port index: n = index + 1, in a type wide enough for any index.
std::int64_t PortNumber(std::int32_t portIndex);
// "open port%d error!" with n in place of %d.
std::string OpenPortErrorText(std::int64_t port);
// "%d/%d blocks" with done and total.
std::string BlocksText(std::uint32_t done, std::uint32_t total);

}  // namespace morvane
