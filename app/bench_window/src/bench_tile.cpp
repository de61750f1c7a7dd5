// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_window/bench_tile.h"

#include "cli/bench_text.h"
#include "service/bench_marker.h"

namespace morvane {

namespace {

constexpr int STATE_SIZE_PERCENT = 200;

Rgb WordColour(const std::string& word) {
  if (word == "WORKING") return 0x1565C0;          // blue
  if (word == "DO NOT REMOVE") return 0xB26A00;    // amber, dark enough to read on a light ground
  if (word == "OK") return 0x2E7D32;               // green
  if (word == "FAILED") return 0xC62828;           // red
  if (word == "NEEDS ATTENTION") return 0x8E24AA;  // purple
  return 0x757575;                                 // grey: waiting, ended
}

}  // namespace

bool BenchWrites(const BenchPort& port) {
  // An upgrade's step has its blocks once it begins sending them (a backup before it is a step of its own).
  return (port.state == BenchState::Working && port.operation == "upgrade" && port.total > 0) ||
         port.state == BenchState::Saving || port.state == BenchState::NeedsAttention;
}

BenchTileView TileFor(const BenchPort& port) {
  BenchTileView view;
  view.word = BenchMarker(port);
  // While a unit is being written it must not be taken away either; one that
  // did not come back in time keeps its own word, the one that calls for a person.
  if (BenchWrites(port) && port.state != BenchState::NeedsAttention) view.word = "DO NOT REMOVE";
  view.look.foreground = WordColour(view.word);
  view.look.bold = true;
  view.look.sizePercent = STATE_SIZE_PERCENT;
  if (port.state == BenchState::Working && port.total > 0) {
    view.progress = static_cast<int>(std::uint64_t{port.done} * 100 / port.total);
  } else if (port.state == BenchState::Saving || port.state == BenchState::NeedsAttention ||
             port.state == BenchState::Leaving) {
    view.progress = 100;
  }
  view.timeLeft = BenchStateText(port);
  const std::size_t ok = BenchOkCount(port);
  view.units = "units: " + std::to_string(port.exitCodes.size()) + " done, " + std::to_string(ok) + " ok, " +
               std::to_string(port.exitCodes.size() - ok) + " failed";
  view.lastResult = port.lastResult;
  if (!port.lastWarning.empty()) view.lastResult += (view.lastResult.empty() ? "" : "\n") + port.lastWarning;
  if (!port.portFailure.empty()) view.lastResult += (view.lastResult.empty() ? "" : "\n") + port.portFailure;
  return view;
}

}  // namespace morvane
