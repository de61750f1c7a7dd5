// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operations' messages, written once, and the small texts built from
// numbers. Any front end shows them as they stand.
//
//   ShowMessage(MSG_NO_ANSWER_2);
//   blocksText.SetText(BlocksText(sent, total));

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

// "%d/%d blocks" with done and total.
std::string BlocksText(std::uint32_t done, std::uint32_t total);

// What an upgrade that ended after some blocks left in the receiver, as
// every program tells it: "24/256 blocks written: the receiver now holds
// incomplete software; upgrade it again before you switch it off."
std::string IncompleteSoftwareText(std::uint32_t written, std::uint32_t total);

}  // namespace morvane
