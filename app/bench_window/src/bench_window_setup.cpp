// SPDX-License-Identifier: GPL-3.0-or-later
// The bench window's set-up: the ports present, the choices shown and read
// back, and the image and the folder checked as they are chosen.

#include <algorithm>

#include "base/utf8_path.h"
#include "bench_window/bench_window.h"
#include "bench_window/bench_window_ids.h"
#include "cli/bench_run.h"
#include "cli/image_check.h"
#include "link/com_ports.h"
#include "ui/prompts.h"

namespace morvane {

namespace {

constexpr const char* NO_PORTS_TEXT =
    "no serial port found: connect the receiver's cable or adapter, or name its device with MORVANE_COM1";

// The port's label as ports lists it: its Com number, its device, a USB adapter's serial number.
std::string PortLabel(const ComPort& port) {
  std::string label = port.com > 0 ? "COM" + std::to_string(port.com) + "  " + port.info.device : port.info.device;
  if (!port.info.serialNumber.empty()) label += "  serial " + port.info.serialNumber;
  return label;
}

}  // namespace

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
    row.word = BenchPortWord(port.com, port.info.device);
    row.free = port.access.state == PortState::FREE;
    row.box.SetText(PortLabel(port));
    row.box.SetToolTip(PortLabel(port) + "\n" + port.info.description);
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
  // As the job's words name it: "-" is a file of that name, never standard input.
  const std::string path = checkedImage[0] == '-' ? "./" + checkedImage : checkedImage;
  const ImageCheck check = CheckImageFile(path, JobWrites(job));
  imageInfo.SetText(check.text);
  imageInfo.SetToolTip(check.text);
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

}  // namespace morvane
