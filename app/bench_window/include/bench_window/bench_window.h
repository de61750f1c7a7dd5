// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The service bench in a window: the job, the image, the backup folder and
// the ports chosen at the top, one tile per port below. Start runs the bench
// the terminal program runs ("bench -p ... -- JOB"), with the same checks
// and rules, on a thread of its own; the window's timer copies the slots'
// states to the tiles, so the window never waits on a port. Stop (and
// closing) ask first while a unit is written, and leave no written unit
// unawaited. The choices are kept for the next start (bench_choices.h).

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_window/bench_choices.h"
#include "bench_window/bench_tile.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace morvane {

class WindowBenchDisplay;

inline constexpr int TIMER_BENCH_TICK = 1;
inline constexpr unsigned BENCH_TICK_MS = 250;

class BenchWindow : public Dialog {
 public:
  // openRecord: opens the service record over this window ("Service
  // record..."); without one the button is disabled.
  explicit BenchWindow(std::function<void(Dialog& owner)> openRecord = {});
  ~BenchWindow() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(int id) override;
  void OnTimer(int id) override;
  void DoDataExchange(DataExchange& exchange) override;

  bool Running() const { return worker.joinable(); }

 private:
  struct Tile {
    StaticText frame, name, state, timeLeft, units;
    Edit result;
    ProgressBar progress;
    std::optional<BenchTileView> shown;
  };
  struct PortRow {
    Button box;
    StaticText note;
    std::string word;  // as -p takes it
    bool free = false;
  };

  void ListPorts(const BenchChoices& choices);
  void ShowChoices(const BenchChoices& choices);
  BenchChoices ChosenNow() const;
  BenchJobKind ChosenJob() const;
  void UpdateSetUp();
  void CheckImage();
  void CheckFolder();
  void BrowseImage();
  void BrowseFolder();
  void Start();
  void Stop();
  // Whether the user agrees to stop while a unit is written or awaited; true when none is.
  bool AgreesToStop(const std::string& action);
  void ShowTiles();
  void ShowTile(int index, const BenchPort& port);
  void RunEnded();

  std::function<void(Dialog&)> openRecord;
  Button jobButtons[4];
  Button verifyAfter, imageBrowse, folderBrowse, start, stop, record;
  Edit image, folder, imageInfo, folderInfo;
  StaticText noPorts, status;
  PortRow rows[16];
  Tile tiles[16];
  std::string checkedImage, checkedFolder;
  BenchJobKind checkedJob = BenchJobKind::BackupOnly;
  bool checkedOnce = false;

  std::unique_ptr<WindowBenchDisplay> display;
  std::thread worker;
  std::atomic<bool> workerDone{false};
  std::string refusal;  // the run was refused before it started: why (set by the worker)
  int exitCode = 0;
  bool closing = false;  // close once the run has ended
};

}  // namespace morvane
