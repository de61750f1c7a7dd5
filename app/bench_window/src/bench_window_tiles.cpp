// SPDX-License-Identifier: GPL-3.0-or-later
// The bench window's tiles: each slot's state as the timer last copied it,
// sent to the controls only where it changed.

#include <initializer_list>

#include "bench_window/bench_window.h"
#include "bench_window/bench_window_ids.h"
#include "window_bench_display.h"

namespace morvane {

void BenchWindow::ShowTiles() {
  const WindowBenchDisplay::Snapshot now = display->Take();
  for (int i = 0; i < BENCH_TILES; ++i) {
    if (static_cast<std::size_t>(i) < now.ports.size()) {
      ShowTile(i, now.ports[static_cast<std::size_t>(i)]);
    } else if (tiles[i].frame.IsVisible()) {
      for (ControlWrapper* part : std::initializer_list<ControlWrapper*>{
               &tiles[i].frame, &tiles[i].name, &tiles[i].state, &tiles[i].progress, &tiles[i].timeLeft,
               &tiles[i].units, &tiles[i].result}) {
        part->Show(false);
      }
    }
  }
}

void BenchWindow::ShowTile(int index, const BenchPort& port) {
  Tile& tile = tiles[index];
  const BenchTileView view = TileFor(port);
  if (!tile.shown) {
    for (ControlWrapper* part : std::initializer_list<ControlWrapper*>{
             &tile.frame, &tile.name, &tile.state, &tile.progress, &tile.timeLeft, &tile.units, &tile.result}) {
      part->Show(true);
    }
    tile.name.SetText(port.port);
    tile.name.SetAccessibleName(port.port);
    tile.frame.SetAccessibleName(port.port + " tile");
    tile.progress.SetAccessibleName(port.port + " progress");
    tile.timeLeft.SetAccessibleName(port.port + " time left");
    tile.units.SetAccessibleName(port.port + " units");
    tile.result.SetAccessibleName(port.port + " last result");
  }
  // Only what changed is sent to the controls: a tick of sixteen quiet tiles costs nothing.
  const BenchTileView* before = tile.shown ? &*tile.shown : nullptr;
  if (!before || before->word != view.word) {
    tile.state.SetText(view.word);
    tile.state.SetLook(view.look);
    tile.state.SetAccessibleName(port.port + ": " + view.word);
  }
  if (!before || before->progress != view.progress) tile.progress.SetPos(view.progress);
  if (!before || before->timeLeft != view.timeLeft) {
    tile.timeLeft.SetText(view.timeLeft);
    tile.timeLeft.SetToolTip(view.timeLeft);
  }
  // Its accessible name says what the text is; the tool tip carries the counts
  // to a screen reader, as for the time left.
  if (!before || before->units != view.units) {
    tile.units.SetText(view.units);
    tile.units.SetToolTip(view.units);
  }
  if (!before || before->lastResult != view.lastResult) {
    tile.result.SetText(view.lastResult);
    tile.result.SetToolTip(view.lastResult);
  }
  tile.shown = view;
}

}  // namespace morvane
