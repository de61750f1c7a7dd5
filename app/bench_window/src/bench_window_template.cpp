// SPDX-License-Identifier: GPL-3.0-or-later
// The bench window's template in dialog units. The port rows and the tiles
// are made in a loop: sixteen of each, the same shape at their own places.

#include <array>
#include <string>
#include <vector>

#include "bench_window/bench_window_ids.h"
#include "resources/control_ids.h"

namespace morvane {

namespace {

using K = ControlKind;

// Short names for the control flags that the rows below combine; a control with HIDDEN starts out
// unseen and empty until the window fills it.
constexpr int NONE = NO_CONTROL_ID;
constexpr unsigned TAB = CTL_TAB_STOP;
constexpr unsigned GROUP = CTL_GROUP;
constexpr unsigned HIDDEN = CTL_HIDDEN;
// Texts that are shown whole however long they are: read-only edits that scroll, in the tab order.
constexpr unsigned WHOLE_TEXT = TAB | CTL_MULTI_LINE | CTL_READ_ONLY;

// Every position below is in dialog units, and the rows end at WIDTH - 6 on the right, as the
// Ports box (6 + 628) and the Close button (574 + 60) do.
constexpr int WIDTH = 640;
constexpr int PORTS_TOP = 80;
constexpr int PORT_ROW_HEIGHT = 11;
constexpr int PORT_COLUMN_WIDTH = 312;
// The buttons sit under the Ports box, which is 14 units of heading plus eight port rows: 80 + 14
// + 8 * 11 + 4 = 186.
constexpr int BUTTONS_TOP = PORTS_TOP + 14 + 8 * PORT_ROW_HEIGHT + 4;
constexpr int TILES_TOP = BUTTONS_TOP + 18;
constexpr int TILE_WIDTH = 154;
constexpr int TILE_HEIGHT = 82;
constexpr int TILE_GAP = 4;
// The height leaves room for four rows of tiles, each 82 + 4 units, plus 2 below: 204 + 4 * 86 + 2
// = 550.
constexpr int HEIGHT = TILES_TOP + 4 * (TILE_HEIGHT + TILE_GAP) + 2;

std::vector<ControlTemplate> MakeControls() {
  // The four job radio buttons form one group begun by the first one's GROUP flag, and the check
  // box begins a group of its own.
  std::vector<ControlTemplate> c = {
      {NONE, K::GroupBox, "Job", 6, 2, 200, 74, 0},
      {IDC_BENCH_JOB_BACKUP, K::AutoRadioButton, "Backup &only", 14, 13, 180, 10, TAB | GROUP},
      {IDC_BENCH_JOB_UPGRADE_BACKUP, K::AutoRadioButton, "Upgrade with a &backup", 14, 24, 180, 10, 0},
      {IDC_BENCH_JOB_UPGRADE, K::AutoRadioButton, "&Upgrade", 14, 35, 180, 10, 0},
      {IDC_BENCH_JOB_VERIFY, K::AutoRadioButton, "Verify &against a file", 14, 46, 180, 10, 0},
      {IDC_BENCH_VERIFY_AFTER, K::AutoCheckBox, "&Verify after the restart", 14, 61, 180, 10, TAB | GROUP},
      {NONE, K::StaticText, "&Image file:", 214, 8, 56, 8, 0},
      {IDC_BENCH_IMAGE, K::Edit, "", 272, 6, 296, 13, TAB | CTL_BORDER | CTL_AUTO_HSCROLL},
      {IDC_BENCH_IMAGE_BROWSE, K::PushButton, "Bro&wse...", 574, 5, 60, 14, TAB},
      {IDC_BENCH_IMAGE_INFO, K::Edit, "", 272, 21, 362, 18, WHOLE_TEXT},
      {NONE, K::StaticText, "Backup fol&der:", 214, 44, 56, 8, 0},
      {IDC_BENCH_FOLDER, K::Edit, "", 272, 42, 296, 13, TAB | CTL_BORDER | CTL_AUTO_HSCROLL},
      {IDC_BENCH_FOLDER_BROWSE, K::PushButton, "Brows&e...", 574, 41, 60, 14, TAB},
      {IDC_BENCH_FOLDER_INFO, K::Edit, "", 272, 57, 362, 18, WHOLE_TEXT},
      {NONE, K::GroupBox, "Ports", 6, PORTS_TOP, WIDTH - 12, 14 + 8 * PORT_ROW_HEIGHT, 0},
      {IDC_BENCH_NO_PORTS, K::StaticText, "", 14, PORTS_TOP + 13, WIDTH - 28, 8, HIDDEN | CTL_NO_PREFIX},
  };
  for (int row = 0; row < BENCH_PORT_ROWS; ++row) {
    const int x = 14 + (row / 8) * PORT_COLUMN_WIDTH;
    const int y = PORTS_TOP + 12 + (row % 8) * PORT_ROW_HEIGHT;
    c.push_back({BenchPortId(row), K::AutoCheckBox, "", x, y, 150, 10, TAB | HIDDEN | CTL_NO_PREFIX});
    // The note starts 2 units right of the 150-wide check box and takes the rest of the column
    // less 8: 312 - 160 = 152 wide.
    c.push_back({BenchPortNoteId(row), K::StaticText, "", x + 152, y + 1, PORT_COLUMN_WIDTH - 160, 9, HIDDEN | CTL_NO_PREFIX});
  }
  const std::vector<ControlTemplate> buttons = {
      {IDC_BENCH_START, K::PushButton, "&Start", 6, BUTTONS_TOP, 60, 14, TAB},
      {IDC_BENCH_STOP, K::PushButton, "S&top", 70, BUTTONS_TOP, 60, 14, TAB | CTL_DISABLED},
      {IDC_BENCH_RECORD, K::PushButton, "Service &record...", 134, BUTTONS_TOP, 80, 14, TAB},
      {IDCANCEL, K::PushButton, "&Close", WIDTH - 66, BUTTONS_TOP, 60, 14, TAB},
      {IDC_BENCH_STATUS, K::StaticText, "", 220, BUTTONS_TOP + 3, WIDTH - 292, 9, CTL_NO_PREFIX},
  };
  // The buttons are appended after the port rows, so in the list they come after the ports and
  // before the tiles.
  c.insert(c.end(), buttons.begin(), buttons.end());
  for (int tile = 0; tile < BENCH_TILES; ++tile) {
    // Tiles go four to a row, 158 units apart. Tile 5 sits at x = 6 + 158 = 164, y = 204 + 86 =
    // 290, and the fourth column ends at 6 + 474 + 154 = 634.
    const int x = 6 + (tile % 4) * (TILE_WIDTH + TILE_GAP);
    const int y = TILES_TOP + (tile / 4) * (TILE_HEIGHT + TILE_GAP);
    const int in = x + 4;
    const int w = TILE_WIDTH - 8;
    c.push_back({BenchTileId(tile, TILE_FRAME), K::RaisedFrame, "", x, y, TILE_WIDTH, TILE_HEIGHT, HIDDEN});
    c.push_back({BenchTileId(tile, TILE_NAME), K::StaticText, "", in, y + 2, w, 8, HIDDEN | CTL_NO_PREFIX});
    c.push_back({BenchTileId(tile, TILE_STATE), K::StaticText, "", in, y + 10, w, 18, HIDDEN | CTL_NO_PREFIX});
    c.push_back({BenchTileId(tile, TILE_PROGRESS), K::ProgressBar, "", in, y + 29, w, 6, HIDDEN | CTL_BORDER});
    c.push_back({BenchTileId(tile, TILE_TIME_LEFT), K::StaticText, "", in, y + 36, w, 16, HIDDEN | CTL_NO_PREFIX});
    c.push_back({BenchTileId(tile, TILE_UNITS), K::StaticText, "", in, y + 52, w, 8, HIDDEN | CTL_NO_PREFIX});
    // The last result fills the tile from y + 61 to y + 80, which leaves 2 units of the 82-high
    // frame below it.
    c.push_back({BenchTileId(tile, TILE_RESULT), K::Edit, "", in, y + 61, w, TILE_HEIGHT - 63, HIDDEN | WHOLE_TEXT});
  }
  return c;
}

}  // namespace

const DialogTemplate& BenchWindowTemplate() {
  // Both are function-local statics built once on the first call, and the controls are static too,
  // so they live as long as the returned template.
  static const std::vector<ControlTemplate> controls = MakeControls();
  static const DialogTemplate dialog{DIALOG_BENCH, "Service bench", WIDTH, HEIGHT,
                                     DLG_CAPTION | DLG_SYSTEM_MENU | DLG_MINIMIZE_BOX, DIALOG_FONT, DIALOG_FONT_POINTS,
                                     controls};
  return dialog;
}

}  // namespace morvane
