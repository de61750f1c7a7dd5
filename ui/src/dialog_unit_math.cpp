// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog units to pixels: the arithmetic shared by every platform.

#include <cstdint>
#include <cstdlib>

#include "ui/dialog_units.h"

namespace morvane {

int MulDivRounded(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = std::llabs(c) / 2;
  const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
  return static_cast<int>(((product < 0) != (c < 0)) ? -magnitude : magnitude);
}

DialogBaseUnits BaseUnitsFromMetrics(int widthOf52Letters, int fontHeight) {
  // (width / 26 + 1) / 2: the average over 52 letters, rounded half up.
  return DialogBaseUnits{(widthOf52Letters / 26 + 1) / 2, fontHeight};
}

int DialogUnitsToPixelsX(int du, DialogBaseUnits base) { return MulDivRounded(du, base.x, 4); }
int DialogUnitsToPixelsY(int du, DialogBaseUnits base) { return MulDivRounded(du, base.y, 8); }

}  // namespace morvane
