// SPDX-License-Identifier: GPL-3.0-or-later
// The bench window's life: opening, its buttons, the run on its worker
// thread, Stop and closing, and the timer that watches both.
#include "bench_window/bench_window.h"

#include <sstream>

#include "bench_window/bench_window_ids.h"
#include "cli/arguments.h"
#include "cli/bench_run.h"
#include "resources/program_icon.h"
#include "service/result_codes.h"
#include "service/stop_request.h"
#include "ui/prompts.h"
#include "window_bench_display.h"

namespace morvane {

namespace {

// The window's caption, also used as the title of every message box it shows.
constexpr const char* CAPTION = "Service bench";
// Passed as argv[0] to ParseArguments, and set as the request's program name.
constexpr const char* PROGRAM = "morvane";
// Index i is the radio button for BenchJobKind value i. ShowChoices and ChosenJob cast between the
// two, so this order must match the enum's.
constexpr int JOB_IDS[] = {IDC_BENCH_JOB_BACKUP, IDC_BENCH_JOB_UPGRADE_BACKUP, IDC_BENCH_JOB_UPGRADE,
                           IDC_BENCH_JOB_VERIFY};

}  // namespace

// The display lives as long as the window. Each run resets it with the bench's initial ports, and
// the timer reads it.
BenchWindow::BenchWindow(std::function<void(Dialog& owner)> recordOpener)
    : Dialog(BenchWindowTemplate()), openRecord(std::move(recordOpener)), display(std::make_unique<WindowBenchDisplay>()) {}

// A std::thread still joinable when destroyed calls std::terminate. So a running bench is asked to
// stop and then waited for.
BenchWindow::~BenchWindow() {
  if (worker.joinable()) {
    RequestStop();
    worker.join();
  }
}

// Tile i's part p is bound to id 3300 + 10*i + p; for example, tile 2's progress bar is 3323.
void BenchWindow::DoDataExchange(DataExchange& exchange) {
  Dialog::DoDataExchange(exchange);
  for (int i = 0; i < 4; ++i) exchange.Control(JOB_IDS[i], jobButtons[i]);
  exchange.Control(IDC_BENCH_VERIFY_AFTER, verifyAfter);
  exchange.Control(IDC_BENCH_IMAGE, image);
  exchange.Control(IDC_BENCH_IMAGE_BROWSE, imageBrowse);
  exchange.Control(IDC_BENCH_IMAGE_INFO, imageInfo);
  exchange.Control(IDC_BENCH_FOLDER, folder);
  exchange.Control(IDC_BENCH_FOLDER_BROWSE, folderBrowse);
  exchange.Control(IDC_BENCH_FOLDER_INFO, folderInfo);
  exchange.Control(IDC_BENCH_NO_PORTS, noPorts);
  exchange.Control(IDC_BENCH_START, start);
  exchange.Control(IDC_BENCH_STOP, stop);
  exchange.Control(IDC_BENCH_RECORD, record);
  exchange.Control(IDC_BENCH_STATUS, status);
  for (int i = 0; i < BENCH_PORT_ROWS; ++i) {
    exchange.Control(BenchPortId(i), rows[i].box);
    exchange.Control(BenchPortNoteId(i), rows[i].note);
  }
  for (int i = 0; i < BENCH_TILES; ++i) {
    Tile& tile = tiles[i];
    exchange.Control(BenchTileId(i, TILE_FRAME), tile.frame);
    exchange.Control(BenchTileId(i, TILE_NAME), tile.name);
    exchange.Control(BenchTileId(i, TILE_STATE), tile.state);
    exchange.Control(BenchTileId(i, TILE_PROGRESS), tile.progress);
    exchange.Control(BenchTileId(i, TILE_TIME_LEFT), tile.timeLeft);
    exchange.Control(BenchTileId(i, TILE_UNITS), tile.units);
    exchange.Control(BenchTileId(i, TILE_RESULT), tile.result);
  }
}

// ShowChoices runs before ListPorts and UpdateSetUp: the ports are ticked from the loaded choices,
// and UpdateSetUp enables fields by the job already shown.
bool BenchWindow::OnInitDialog() {
  Dialog::OnInitDialog();
  SetIcon(PROGRAM_ICON_ID, false);
  SetIcon(PROGRAM_ICON_ID, true);
  SetCaption(CAPTION);
  image.SetAccessibleName("Image file");
  imageInfo.SetAccessibleName("Image file check");
  folder.SetAccessibleName("Backup folder");
  folderInfo.SetAccessibleName("Backup folder check");
  imageBrowse.SetAccessibleName("Browse for the image file");
  folderBrowse.SetAccessibleName("Browse for the backup folder");
  status.SetAccessibleName("Bench status");
  record.Enable(static_cast<bool>(openRecord));
  const std::optional<std::string> file = BenchChoicesFile();
  // When the system names no settings folder, the window opens with the defaults.
  const BenchChoices choices = file ? LoadBenchChoices(*file) : BenchChoices{};
  ShowChoices(choices);
  ListPorts(choices);
  UpdateSetUp();
  // The first tick checks the image and the folder even if unchanged, because checkedOnce is still
  // false.
  SetTimer(TIMER_BENCH_TICK, BENCH_TICK_MS);
  CenterWindow();
  return true;
}

void BenchWindow::OnOK() {}  // Enter starts nothing and closes nothing

void BenchWindow::OnCommand(int id) {
  switch (id) {
    case IDC_BENCH_JOB_BACKUP:
    case IDC_BENCH_JOB_UPGRADE_BACKUP:
    case IDC_BENCH_JOB_UPGRADE:
    case IDC_BENCH_JOB_VERIFY:
      // Which fields are enabled and checked depends on the job, so a job change enables and
      // checks them again.
      UpdateSetUp();
      CheckImage();
      CheckFolder();
      break;
    case IDC_BENCH_IMAGE_BROWSE: BrowseImage(); break;
    case IDC_BENCH_FOLDER_BROWSE: BrowseFolder(); break;
    case IDC_BENCH_START: Start(); break;
    case IDC_BENCH_STOP: Stop(); break;
    case IDC_BENCH_RECORD:
      if (openRecord) openRecord(*this);
      break;
    default: Dialog::OnCommand(id); break;
  }
}

// Only the first missing choice is reported, in this order: ports, then image, then folder.
void BenchWindow::Start() {
  if (Running()) return;
  const BenchChoices choices = ChosenNow();
  std::string missing;
  if (choices.ports.empty()) missing = "Tick the port of each receiver to service, then start the bench again.";
  else if (JobTakesImage(choices.job) && choices.image.empty()) missing = "Choose the image file, then start the bench again.";
  else if (JobTakesFolder(choices.job) && choices.folder.empty()) missing = "Choose the backup folder, then start the bench again.";
  if (!missing.empty()) {
    MessageBox("The bench did not start: " + missing, CAPTION);
    return;
  }
  // The choices are kept whether or not the run starts: they are the last ones made.
  if (const std::optional<std::string> file = BenchChoicesFile()) {
    const std::string why = SaveBenchChoices(*file, choices);
    status.SetText(why.empty() ? ""
                               : "the choices were not kept in " + *file + " (" + why +
                                     "): the bench runs with them all the same; make that folder writable to "
                                     "have them at the next start");
  }
  // argv keeps pointers into words, so words must stay alive and unchanged until ParseArguments
  // returns.
  std::vector<std::string> words = BenchCommandWords(choices);
  std::vector<const char*> argv{PROGRAM};
  for (const std::string& word : words) argv.push_back(word.c_str());
  std::ostringstream out;
  std::ostringstream err;
  int parsed = 0;
  std::optional<CliRequest> request = ParseArguments(static_cast<int>(argv.size()), argv.data(), out, err, parsed);
  if (!request) {
    std::string why = err.str();
    // Drops the 13-character "morvane-cli: " prefix and trailing newlines, so the box shows only
    // the reason.
    if (why.rfind("morvane-cli: ", 0) == 0) why = why.substr(13);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    MessageBox(why, CAPTION);
    return;
  }
  request->program = PROGRAM;
  // A stop request left from an earlier run would otherwise reach this one.
  ClearStopRequest();
  refusal.clear();
  exitCode = 0;
  workerDone = false;
  display->Reset({});
  // Resetting shown makes the first ticks of the new run draw every tile again.
  for (Tile& tile : tiles) tile.shown.reset();
  // The request is copied into the thread. refusal and exitCode are written before workerDone, and
  // the window reads them only after join in RunEnded.
  worker = std::thread([this, run = *request] {
    try {
      // RunBenchWith hands over the initial ports. The display is reset with them and returned, so
      // the bench writes the states the timer copies to the tiles.
      exitCode = RunBenchWith(run, [this](const std::vector<BenchPort>& initial) -> BenchDisplay& {
        display->Reset(initial);
        return *display;
      });
    } catch (const EarlyFailure& failure) {
      refusal = failure.message;
      exitCode = failure.exitCode;
    } catch (const std::exception& failure) {
      // Nothing the bench throws past its checks; should it, the window says so and stays.
      refusal = std::string("the bench stopped: ") + failure.what();
      // An unexpected exception ends the run with EXIT_FILE and its text.
      exitCode = EXIT_FILE;
    }
    workerDone = true;
  });
  status.SetText("the bench is running: plug in and switch on a receiver at each ticked port");
  // Running() is now true, so the set-up is disabled and Stop is enabled.
  UpdateSetUp();
}

bool BenchWindow::AgreesToStop(const std::string& action) {
  std::string written;
  // The ports come from a snapshot of the display, so the question names the ports writing at the
  // time it is asked, for example "COM3, /dev/ttyUSB0".
  for (const BenchPort& port : display->Take().ports) {
    if (BenchWrites(port)) written += (written.empty() ? "" : ", ") + port.port;
  }
  if (written.empty()) return true;
  return AskYesNo(action + " while a unit is written or restarting (" + written +
                      ")?\n\n"
                      "A unit being written stops at once and is left with incomplete software: do not switch it "
                      "off; upgrade it again, or restore it from its backup file.\n"
                      "A unit that was written is still awaited until it answers after its restart: a stop never "
                      "leaves a written unit unawaited, and one that does not come back is named as needing "
                      "attention.",
                  CAPTION);
}

void BenchWindow::Stop() {
  if (!Running() || !AgreesToStop("Stop the bench")) return;
  // Only asks the bench to stop. The worker ends on its own time, and the timer's RunEnded then
  // resets the window.
  RequestStop();
  status.SetText("stopping: each port ends once its unit is safe");
}

void BenchWindow::OnCancel() {
  // Closing during a run does not close yet. It asks the bench to stop, and UpdateSetUp, with
  // closing set, disables Stop. RunEnded closes the window once the worker has finished.
  if (Running()) {
    if (!AgreesToStop("Close the bench")) return;
    RequestStop();
    closing = true;
    status.SetText("closing: each port ends once its unit is safe");
    UpdateSetUp();
    return;
  }
  Dialog::OnCancel();
}

void BenchWindow::OnTimer(int id) {
  if (id != TIMER_BENCH_TICK) {
    Dialog::OnTimer(id);
    return;
  }
  // The image and the folder are checked as they are typed.
  if (!checkedOnce || image.Text() != checkedImage || ChosenJob() != checkedJob) CheckImage();
  if (!checkedOnce || folder.Text() != checkedFolder || ChosenJob() != checkedJob) CheckFolder();
  // Recorded after both checks, so a job change reaches both the image check and the folder check.
  checkedJob = ChosenJob();
  checkedOnce = true;
  if (!Running()) return;
  ShowTiles();
  // Tiles are drawn before workerDone is tested, so each port's final state is shown before the
  // join.
  if (workerDone) RunEnded();
}

void BenchWindow::RunEnded() {
  // workerDone is the thread's last step, so this join waits only for the thread to return.
  worker.join();
  // The stop was this run's: the process's next operation starts without it.
  ClearStopRequest();
  if (!refusal.empty()) {
    // Refused before any port was opened: nothing started, the message whole.
    ShowTiles();
    MessageBox(refusal, CAPTION);
    status.SetText("");
  } else {
    status.SetText(exitCode == EXIT_OK ? "the bench has ended: every unit ended ok"
                                       : "the bench has ended: see each port's last result (exit code " +
                                             std::to_string(exitCode) + ")");
  }
  UpdateSetUp();
  // A close asked for during the run is completed only now that the bench has ended.
  if (closing) {
    closing = false;
    EndDialog(IDCANCEL);
  }
}

}  // namespace morvane
