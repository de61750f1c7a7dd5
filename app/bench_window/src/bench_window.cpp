// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_window/bench_window.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "base/utf8_path.h"
#include "bench_window/bench_window_ids.h"
#include "cli/arguments.h"
#include "cli/bench_run.h"
#include "cli/image_check.h"
#include "link/com_ports.h"
#include "resources/program_icon.h"
#include "service/result_codes.h"
#include "service/stop_request.h"
#include "ui/prompts.h"
#include "window_bench_display.h"

namespace morvane {

namespace {

constexpr const char* CAPTION = "Service bench";
constexpr const char* PROGRAM = "morvane";
constexpr const char* NO_PORTS_TEXT =
    "no serial port found: connect the receiver's cable or adapter, or name its device with MORVANE_COM1";
constexpr Rgb REFUSED_COLOUR = 0xC62828;
constexpr int JOB_IDS[] = {IDC_BENCH_JOB_BACKUP, IDC_BENCH_JOB_UPGRADE_BACKUP, IDC_BENCH_JOB_UPGRADE,
                           IDC_BENCH_JOB_VERIFY};

// The port's label as ports lists it: its Com number, its device, a USB adapter's serial number.
std::string PortLabel(const ComPort& port) {
  std::string label = port.com > 0 ? "COM" + std::to_string(port.com) + "  " + port.info.device : port.info.device;
  if (!port.info.serialNumber.empty()) label += "  serial " + port.info.serialNumber;
  return label;
}

TextLook Refused(bool refused) {
  TextLook look;
  if (refused) look.foreground = REFUSED_COLOUR;
  return look;
}

}  // namespace

BenchWindow::BenchWindow(std::function<void(Dialog& owner)> recordOpener)
    : Dialog(BenchWindowTemplate()), openRecord(std::move(recordOpener)), display(std::make_unique<WindowBenchDisplay>()) {}

BenchWindow::~BenchWindow() {
  if (worker.joinable()) {
    RequestStop();
    worker.join();
  }
}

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
  const BenchChoices choices = file ? LoadBenchChoices(*file) : BenchChoices{};
  ShowChoices(choices);
  ListPorts(choices);
  UpdateSetUp();
  SetTimer(TIMER_BENCH_TICK, BENCH_TICK_MS);
  CenterWindow();
  return true;
}

void BenchWindow::ShowChoices(const BenchChoices& choices) {
  for (int i = 0; i < 4; ++i) jobButtons[i].SetChecked(static_cast<int>(choices.job) == i);
  verifyAfter.SetChecked(choices.verifyAfter);
  image.SetText(choices.image);
  folder.SetText(choices.folder);
}

void BenchWindow::ListPorts(const BenchChoices& choices) {
  const std::vector<ComPort> ports = PortsInComOrder();
  noPorts.SetText(NO_PORTS_TEXT);
  noPorts.Show(ports.empty());
  for (int i = 0; i < BENCH_PORT_ROWS; ++i) {
    PortRow& row = rows[i];
    const bool used = static_cast<std::size_t>(i) < ports.size();
    row.box.Show(used);
    row.note.Show(used);
    if (!used) continue;
    const ComPort& port = ports[static_cast<std::size_t>(i)];
    row.word = port.com > 0 ? "COM" + std::to_string(port.com) : port.info.device;
    row.free = port.access.state == PortState::FREE;
    row.box.SetText(PortLabel(port));
    row.box.SetToolTip(port.info.description);
    // A port another program holds, or this user may not open, cannot be ticked: the note says why.
    row.box.Enable(row.free);
    const std::string note = row.free ? "" : DescribeAccess(port.access);
    row.note.SetText(note);
    row.note.SetToolTip(note);
    row.note.SetAccessibleName(note.empty() ? port.info.description : note);
    row.box.SetChecked(row.free &&
                       std::find(choices.ports.begin(), choices.ports.end(), row.word) != choices.ports.end());
  }
}

BenchJobKind BenchWindow::ChosenJob() const {
  for (int i = 0; i < 4; ++i) {
    if (jobButtons[i].IsChecked()) return static_cast<BenchJobKind>(i);
  }
  return BenchJobKind::UpgradeWithBackup;
}

BenchChoices BenchWindow::ChosenNow() const {
  BenchChoices choices;
  choices.job = ChosenJob();
  choices.verifyAfter = verifyAfter.IsChecked() && JobWrites(choices.job);
  choices.image = image.Text();
  choices.folder = folder.Text();
  for (const PortRow& row : rows) {
    if (row.box.IsVisible() && row.free && row.box.IsChecked()) choices.ports.push_back(row.word);
  }
  return choices;
}

void BenchWindow::UpdateSetUp() {
  const bool idle = !Running();
  const BenchJobKind job = ChosenJob();
  for (Button& button : jobButtons) button.Enable(idle);
  // The verify after the restart is for a job that writes the unit.
  verifyAfter.Enable(idle && JobWrites(job));
  image.Enable(idle && JobTakesImage(job));
  imageBrowse.Enable(idle && JobTakesImage(job));
  folder.Enable(idle && JobTakesFolder(job));
  folderBrowse.Enable(idle && JobTakesFolder(job));
  for (PortRow& row : rows) row.box.Enable(idle && row.free);
  start.Enable(idle);
  stop.Enable(!idle && !closing);
}

void BenchWindow::CheckImage() {
  const BenchJobKind job = ChosenJob();
  checkedImage = image.Text();
  if (!JobTakesImage(job) || checkedImage.empty()) {
    imageInfo.SetText("");
    imageInfo.SetToolTip("");
    return;
  }
  const ImageCheck check = CheckImageFile(checkedImage, JobWrites(job));
  imageInfo.SetText(check.text);
  imageInfo.SetToolTip(check.text);
  imageInfo.SetLook(Refused(!check.ok));
}

void BenchWindow::CheckFolder() {
  const BenchJobKind job = ChosenJob();
  checkedFolder = folder.Text();
  if (!JobTakesFolder(job) || checkedFolder.empty()) {
    folderInfo.SetText("");
    folderInfo.SetToolTip("");
    return;
  }
  const std::string reason = UnitFolderReason(checkedFolder);
  const std::string text =
      reason.empty() ? "each unit's file goes here as {port}-{n}-{time}.bin"
                     : checkedFolder + ": the units' files cannot be written in this folder (" + reason +
                           "). Make the folder, or choose another.";
  folderInfo.SetText(text);
  folderInfo.SetToolTip(text);
  folderInfo.SetLook(Refused(!reason.empty()));
}

void BenchWindow::BrowseImage() {
  FileRequest request;
  request.kind = FileDialogKind::Open;
  request.title = "open rom(*.bin) file";
  request.filter = "rom image file(*.bin)|*.bin||";
  request.fileMustExist = true;
  request.hideReadOnly = true;
  request.initialName = image.Text();
  request.owner = this;
  FileDialog dialog(request);
  if (dialog.DoModal() != IDOK) return;
  image.SetText(dialog.GetPathName());
  CheckImage();
}

void BenchWindow::BrowseFolder() {
  // The folder of the file named in it: the units' files are named by the bench.
  FileRequest request;
  request.kind = FileDialogKind::Save;
  request.title = "choose the backup folder";
  request.filter = "rom image file(*.bin)|*.bin||";
  request.initialName = "{port}-{n}-{time}.bin";
  request.hideReadOnly = true;
  request.owner = this;
  FileDialog dialog(request);
  if (dialog.DoModal() != IDOK) return;
  folder.SetText(PathUtf8(Utf8Path(dialog.GetPathName()).parent_path()));
  CheckFolder();
}

void BenchWindow::OnOK() {}  // Enter starts nothing and closes nothing

void BenchWindow::OnCommand(int id) {
  switch (id) {
    case IDC_BENCH_JOB_BACKUP:
    case IDC_BENCH_JOB_UPGRADE_BACKUP:
    case IDC_BENCH_JOB_UPGRADE:
    case IDC_BENCH_JOB_VERIFY:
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
    status.SetText(why.empty() ? "" : "the choices were not kept in " + *file + " (" + why + ")");
  }
  std::vector<std::string> words = BenchCommandWords(choices);
  std::vector<const char*> argv{PROGRAM};
  for (const std::string& word : words) argv.push_back(word.c_str());
  std::ostringstream out;
  std::ostringstream err;
  int parsed = 0;
  std::optional<CliRequest> request = ParseArguments(static_cast<int>(argv.size()), argv.data(), out, err, parsed);
  if (!request) {
    std::string why = err.str();
    if (why.rfind("morvane-cli: ", 0) == 0) why = why.substr(13);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    MessageBox(why, CAPTION);
    return;
  }
  request->program = PROGRAM;
  ClearStopRequest();
  refusal.clear();
  exitCode = 0;
  workerDone = false;
  display->Reset({});
  for (Tile& tile : tiles) tile.shown.reset();
  worker = std::thread([this, run = *request] {
    try {
      exitCode = RunBenchWith(run, [this](const std::vector<BenchPort>& initial) -> BenchDisplay& {
        display->Reset(initial);
        return *display;
      });
    } catch (const EarlyFailure& failure) {
      refusal = failure.message;
      exitCode = failure.exitCode;
    }
    workerDone = true;
  });
  status.SetText("the bench is running: plug in and switch on a receiver at each ticked port");
  UpdateSetUp();
}

bool BenchWindow::AgreesToStop(const std::string& action) {
  std::string written;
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
  RequestStop();
  status.SetText("stopping: each port ends once its unit is safe");
}

void BenchWindow::OnCancel() {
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
  checkedJob = ChosenJob();
  checkedOnce = true;
  if (!Running()) return;
  ShowTiles();
  if (workerDone) RunEnded();
}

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
  if (!before || before->units != view.units) tile.units.SetText(view.units);
  if (!before || before->lastResult != view.lastResult) {
    tile.result.SetText(view.lastResult);
    tile.result.SetToolTip(view.lastResult);
  }
  tile.shown = view;
}

void BenchWindow::RunEnded() {
  worker.join();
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
  if (closing) {
    closing = false;
    EndDialog(IDCANCEL);
  }
}

}  // namespace morvane
