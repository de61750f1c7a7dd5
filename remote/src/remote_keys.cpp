// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/remote_keys.h"

#include "resources/control_ids.h"
#include "ui/virtual_keys.h"

namespace morvane {

namespace {

// Fills the pcKeys slots of keys that have no PC key. FindRemoteKeyByVirtualKey rejects VK_UNKNOWN
// up front; otherwise VK_UNKNOWN would match KEY_MUTE, the first row that holds NONE.
constexpr unsigned NONE = VK_UNKNOWN;
// Relies on the digit virtual-key codes being consecutive: DIGIT(7) is VK_DIGIT_0 + 7, and NUMPAD
// counts the same way from VK_NUMPAD_0.
constexpr unsigned DIGIT(unsigned d) { return VK_DIGIT_0 + d; }
constexpr unsigned NUMPAD(unsigned d) { return VK_NUMPAD_0 + d; }

// Row i must hold key code i, as checked below. Both lookups return the first row that matches, so
// a PC key or button ID placed in two rows would only ever find the earlier one.
constexpr std::array<RemoteKey, REMOTE_KEY_COUNT> KEYS = {{
    {KEY_MUTE,      "KEY_MUTE",      IDC_KEY_MUTE,      {NONE, NONE}},
    {KEY_TEXT,      "KEY_TEXT",      IDC_KEY_TEXT,      {NONE, NONE}},
    {KEY_CH_UP,     "KEY_CH_UP",     IDC_KEY_CH_UP,     {VK_UP, NONE}},
    {KEY_EXIT,      "KEY_EXIT",      IDC_KEY_EXIT,      {VK_ESCAPE, VK_DELETE}},
    {KEY_SAT_TV,    "KEY_SAT_TV",    IDC_KEY_SAT_TV,    {NONE, NONE}},
    {KEY_VOL_RIGHT, "KEY_VOL_RIGHT", IDC_KEY_VOL_RIGHT, {VK_RIGHT, NONE}},
    {KEY_OK,        "KEY_OK",        IDC_KEY_OK,        {VK_RETURN, NONE}},
    {KEY_VOL_LEFT,  "KEY_VOL_LEFT",  IDC_KEY_VOL_LEFT,  {VK_LEFT, NONE}},
    {KEY_RECALL,    "KEY_RECALL",    IDC_KEY_RECALL,    {NONE, NONE}},
    {KEY_PAUSE,     "KEY_PAUSE",     IDC_KEY_PAUSE,     {NONE, NONE}},
    {KEY_CH_DOWN,   "KEY_CH_DOWN",   IDC_KEY_CH_DOWN,   {VK_DOWN, NONE}},
    {KEY_UHF,       "KEY_UHF",       IDC_KEY_UHF,       {NONE, NONE}},
    {KEY_FAV_DOWN,  "KEY_FAV_DOWN",  IDC_KEY_FAV_DOWN,  {NONE, NONE}},
    {KEY_FAV_UP,    "KEY_FAV_UP",    IDC_KEY_FAV_UP,    {NONE, NONE}},
    {KEY_0,         "KEY_0",         IDC_KEY_0,         {DIGIT(0), NUMPAD(0)}},
    {KEY_9,         "KEY_9",         IDC_KEY_9,         {DIGIT(9), NUMPAD(9)}},
    {KEY_8,         "KEY_8",         IDC_KEY_8,         {DIGIT(8), NUMPAD(8)}},
    {KEY_7,         "KEY_7",         IDC_KEY_7,         {DIGIT(7), NUMPAD(7)}},
    {KEY_6,         "KEY_6",         IDC_KEY_6,         {DIGIT(6), NUMPAD(6)}},
    {KEY_5,         "KEY_5",         IDC_KEY_5,         {DIGIT(5), NUMPAD(5)}},
    {KEY_4,         "KEY_4",         IDC_KEY_4,         {DIGIT(4), NUMPAD(4)}},
    {KEY_3,         "KEY_3",         IDC_KEY_3,         {DIGIT(3), NUMPAD(3)}},
    {KEY_2,         "KEY_2",         IDC_KEY_2,         {DIGIT(2), NUMPAD(2)}},
    {KEY_1,         "KEY_1",         IDC_KEY_1,         {DIGIT(1), NUMPAD(1)}},
    {KEY_POWER,     "KEY_POWER",     IDC_KEY_POWER,     {NONE, NONE}},
    {KEY_TV_RADIO,  "KEY_TV_RADIO",  IDC_KEY_TV_RADIO,  {NONE, NONE}},
    {KEY_AUDIO,     "KEY_AUDIO",     IDC_KEY_AUDIO,     {NONE, NONE}},
    {KEY_INFO,      "KEY_INFO",      IDC_KEY_INFO,      {NONE, NONE}},
    {KEY_FAV,       "KEY_FAV",       IDC_KEY_FAV,       {NONE, NONE}},
    {KEY_MENU,      "KEY_MENU",      IDC_KEY_MENU,      {VK_SPACE, NONE}},
    {KEY_EPG,       "KEY_EPG",       IDC_KEY_EPG,       {NONE, NONE}},
    {KEY_PNS,       "KEY_PNS",       IDC_KEY_PNS,       {NONE, NONE}},
}};

// Checked at compile time. Swapping, say, the KEY_0 and KEY_9 rows leaves row 14 with code 15, and
// the build fails.
constexpr bool InCodeOrder() {
  for (std::size_t i = 0; i < KEYS.size(); ++i) {
    if (KEYS[i].code != i) return false;
  }
  return true;
}
static_assert(InCodeOrder(), "the key table is indexed by key code");

}  // namespace

// The span views the static table, so it stays valid for the whole program, and
// RemoteKeyTable()[c] is the key with code c.
std::span<const RemoteKey> RemoteKeyTable() { return KEYS; }

// Linear search of the 32 rows. Any ID that is not a key button, such as IDCANCEL or a COM radio,
// gives nullptr.
const RemoteKey* FindRemoteKeyByButton(int buttonId) {
  for (const RemoteKey& key : KEYS) {
    if (key.buttonId == buttonId) return &key;
  }
  return nullptr;
}

// Both PC-key slots of each row are tried in code order. For example, VK_DELETE finds KEY_EXIT in
// its second slot, and NUMPAD(4) finds KEY_4 (code 20).
const RemoteKey* FindRemoteKeyByVirtualKey(unsigned virtualKey) {
  if (virtualKey == VK_UNKNOWN) return nullptr;
  for (const RemoteKey& key : KEYS) {
    for (unsigned pcKey : key.pcKeys) {
      if (pcKey == virtualKey) return &key;
    }
  }
  return nullptr;
}

}  // namespace morvane
