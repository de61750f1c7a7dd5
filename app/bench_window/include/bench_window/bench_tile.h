// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a port's tile shows: the bench's own word for the slot in large
// coloured letters, its progress and time left, its count of units and the
// last unit's result whole. The words are the terminal program's.

#include <chrono>
#include <string>

#include "service/bench_view.h"
#include "ui/controls.h"

namespace morvane {

struct BenchTileView {
  std::string word;       // WAITING, WORKING, DO NOT REMOVE, OK, FAILED, NEEDS ATTENTION (ENDED: stopped before any unit)
  TextLook look;          // bold, large, in the word's colour
  int progress = 0;       // 0..100
  std::string timeLeft;   // "unit 2: upgrade 45%, 0:31 left", the slot's state in words
  std::string units;      // "units: 3 done, 2 ok, 1 failed"
  std::string lastResult; // the last unit's result and warning, whole
};

BenchTileView TileFor(const BenchPort& port);
// Whether the slot's unit is being written, or was and is awaited: it must not be taken away.
bool BenchWrites(const BenchPort& port);

}  // namespace morvane
