// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Process set-up done once before the first window: the one all three
// programs share.

#include "startup/write_signals.h"
