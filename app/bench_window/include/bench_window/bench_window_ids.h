// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench window's template and its controls: the set-up at the top, a
// row of buttons, then a tile for each port of the run.

#include "resources/dialog_templates.h"

namespace morvane {

inline constexpr int DIALOG_BENCH = 190;

inline constexpr int BENCH_PORT_ROWS = 16;  // port check boxes, unused ones hidden
inline constexpr int BENCH_TILES = 16;      // one per ticked port, unused ones hidden

// The job: four radio buttons in this order, then the verify check box.
inline constexpr int IDC_BENCH_JOB_BACKUP = 3000;
inline constexpr int IDC_BENCH_JOB_UPGRADE_BACKUP = 3001;
inline constexpr int IDC_BENCH_JOB_UPGRADE = 3002;
inline constexpr int IDC_BENCH_JOB_VERIFY = 3003;
inline constexpr int IDC_BENCH_VERIFY_AFTER = 3004;
inline constexpr int IDC_BENCH_IMAGE = 3010;
inline constexpr int IDC_BENCH_IMAGE_BROWSE = 3011;
inline constexpr int IDC_BENCH_IMAGE_INFO = 3012;
inline constexpr int IDC_BENCH_FOLDER = 3013;
inline constexpr int IDC_BENCH_FOLDER_BROWSE = 3014;
inline constexpr int IDC_BENCH_FOLDER_INFO = 3015;
inline constexpr int IDC_BENCH_NO_PORTS = 3016;
inline constexpr int IDC_BENCH_START = 3020;
inline constexpr int IDC_BENCH_STOP = 3021;
inline constexpr int IDC_BENCH_RECORD = 3022;
inline constexpr int IDC_BENCH_STATUS = 3023;
// Port row i: its check box, and beside it why it cannot be ticked.
inline constexpr int IDC_BENCH_PORT_FIRST = 3100;
inline constexpr int IDC_BENCH_PORT_NOTE_FIRST = 3200;
// Tile i: its controls at IDC_BENCH_TILE_FIRST + i * BENCH_TILE_STRIDE + part.
inline constexpr int IDC_BENCH_TILE_FIRST = 3300;
inline constexpr int BENCH_TILE_STRIDE = 10;
enum BenchTilePart { TILE_FRAME, TILE_NAME, TILE_STATE, TILE_PROGRESS, TILE_TIME_LEFT, TILE_UNITS, TILE_RESULT };

constexpr int BenchPortId(int row) { return IDC_BENCH_PORT_FIRST + row; }
constexpr int BenchPortNoteId(int row) { return IDC_BENCH_PORT_NOTE_FIRST + row; }
constexpr int BenchTileId(int tile, BenchTilePart part) { return IDC_BENCH_TILE_FIRST + tile * BENCH_TILE_STRIDE + part; }

const DialogTemplate& BenchWindowTemplate();

}  // namespace morvane
