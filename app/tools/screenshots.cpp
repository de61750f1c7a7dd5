// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a PNG of each dialog's window for the documentation:
//   morvane-screenshots OUTPUT_DIR [IMAGE BACKUP_FOLDER RECORD]
// Each dialog is run modally and captured once its window is up, then closed.
// A new dialog is one more row in SHOTS. With an image, a backup folder and a
// record, the service bench is shown at work on the ports COM1 to COM4
// (scripts/screenshots.sh puts emulated receivers there: one at line speed,
// one done, one that refuses a block, one switched off), then the record its
// run wrote.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "app/about_dialog.h"
#include "app/control_panel_dialog.h"
#include "bench_window/bench_choices.h"
#include "bench_window/bench_window.h"
#include "bench_window/bench_window_ids.h"
#include "record_window/record_window.h"
#include "remote/remote_keypad_dialog.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/qt_bridge.h"
#include "ui/window_image.h"

using namespace morvane;

namespace {

std::int32_t g_shotPortIndex = 0;
// Outside 0 to 3, so the keypad opens no serial device for its picture.
std::int32_t g_keypadPortIndex = -1;

std::string g_recordPath;

struct Shot {
  const char* fileName;
  std::function<std::unique_ptr<Dialog>()> make;
  // Run once the window is up; then the picture waits until `ready` holds.
  std::function<void(Dialog&)> begin;
  std::function<bool(const Dialog&)> ready;
};

std::string TileWord(const Dialog& dialog, int tile) {
  return WidgetText(DialogAccess::Control(dialog, BenchTileId(tile, TILE_STATE)));
}

// The bench at work: one unit being written, one done, one failed, one port waiting.
bool BenchShowsEveryState(const Dialog& dialog) {
  return TileWord(dialog, 0) == "DO NOT REMOVE" && TileWord(dialog, 1) == "OK" && TileWord(dialog, 2) == "FAILED" &&
         TileWord(dialog, 3) == "WAITING";
}

const std::vector<Shot> DIALOG_SHOTS = {
    {"control-panel.png", [] { return std::make_unique<ControlPanelDialog>(g_shotPortIndex); }, {}, {}},
    {"about.png", [] { return std::make_unique<AboutDialog>(); }, {}, {}},
    {"remote-keypad.png", [] { return std::make_unique<RemoteKeypadDialog>(g_keypadPortIndex); }, {}, {}},
};

const std::vector<Shot> SERVICE_SHOTS = {
    {"service-bench.png", [] { return std::make_unique<BenchWindow>([](Dialog&) {}); },
     [](Dialog& dialog) { dialog.OnCommand(IDC_BENCH_START); }, &BenchShowsEveryState},
    {"service-record.png", [] { return std::make_unique<RecordWindow>(g_recordPath, nullptr); }, {},
     [](const Dialog& dialog) { return static_cast<const RecordWindow&>(dialog).Rows().RowCount() > 0; }},
};

// How long a shot may wait for its window to show what it should.
constexpr int READY_LIMIT_MS = 120000;
constexpr int READY_POLL_MS = 100;

const Shot* g_shot = nullptr;
Dialog* g_target = nullptr;
std::string g_targetPath;
bool g_saved = false;

void Capture(Dialog& dialog) {
  g_saved = SaveWindowImage(dialog, g_targetPath);
  dialog.EndDialog(IDCANCEL);
}

void CaptureWhenReady(Dialog& dialog, int waitedMs) {
  if (g_target != &dialog) return;
  if (g_shot->ready(dialog)) {
    Capture(dialog);
  } else if (waitedMs >= READY_LIMIT_MS) {
    std::fprintf(stderr, "%s: the window did not show what it should within %d s\n", g_shot->fileName,
                 READY_LIMIT_MS / 1000);
    dialog.EndDialog(IDCANCEL);
  } else {
    QTimer::singleShot(READY_POLL_MS, [&dialog, waitedMs] { CaptureWhenReady(dialog, waitedMs + READY_POLL_MS); });
  }
}

void CaptureWhenRunning(Dialog& dialog, bool running) {
  if (!running || &dialog != g_target) return;
  if (g_shot->begin) g_shot->begin(dialog);
  if (!g_shot->ready) {
    Capture(dialog);
    return;
  }
  CaptureWhenReady(dialog, 0);
}

class ScreenshotApp : public Application {
 public:
  ScreenshotApp(std::string directory, std::vector<Shot> shotList)
      : outputDirectory(std::move(directory)), shots(std::move(shotList)) {}

  bool InitInstance() override {
    SetModalObserver(&CaptureWhenRunning);
    for (const Shot& shot : shots) {
      g_shot = &shot;
      std::unique_ptr<Dialog> dialog = shot.make();
      g_target = dialog.get();
      g_targetPath = outputDirectory + "/" + shot.fileName;
      g_saved = false;
      dialog->DoModal();
      g_target = nullptr;
      if (g_saved) {
        std::printf("saved %s\n", g_targetPath.c_str());
      } else {
        std::fprintf(stderr, "could not save %s\n", g_targetPath.c_str());
        failed = true;
      }
    }
    SetModalObserver(nullptr);
    return false;
  }

  std::string outputDirectory;
  std::vector<Shot> shots;
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [IMAGE BACKUP_FOLDER RECORD]\n",
                 argc > 0 ? argv[0] : "morvane-screenshots");
    return 2;
  }
  std::vector<Shot> shots = DIALOG_SHOTS;
  if (argc == 5) {
    // The bench's choices as a technician would leave them; its file is in
    // the XDG_CONFIG_HOME the script gives.
    BenchChoices choices;
    choices.job = BenchJobKind::UpgradeWithBackup;
    choices.verifyAfter = true;
    choices.image = argv[2];
    choices.folder = argv[3];
    choices.ports = {"COM1", "COM2", "COM3", "COM4"};
    const std::optional<std::string> file = BenchChoicesFile();
    const std::string saved = file ? SaveBenchChoices(*file, choices) : "no folder for settings";
    if (!saved.empty()) {
      std::fprintf(stderr, "cannot keep the bench's choices: %s\n", saved.c_str());
      return 1;
    }
    g_recordPath = argv[4];
    shots.insert(shots.end(), SERVICE_SHOTS.begin(), SERVICE_SHOTS.end());
  }
  ScreenshotApp app(argv[1], shots);
  RunApplication(1, argv, app);
  return app.failed ? 1 : 0;
}
