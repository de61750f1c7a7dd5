// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The backend's one way to the Windows API. windows.h defines some of the
// layer's own names as macros: IDOK, IDCANCEL, the VK_ codes (same values)
// and MessageBox (MessageBoxW). They are removed here, once, so that in every
// file that comes this way the names are the layer's, whatever it included
// first; the calls and messages of Windows take the layer's constants as they
// are.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#undef IDOK
#undef IDCANCEL
#undef MessageBox
#undef VK_BACK
#undef VK_DELETE
#undef VK_DOWN
#undef VK_END
#undef VK_ESCAPE
#undef VK_F1
#undef VK_HOME
#undef VK_INSERT
#undef VK_LEFT
#undef VK_NEXT
#undef VK_PRIOR
#undef VK_RETURN
#undef VK_RIGHT
#undef VK_SPACE
#undef VK_TAB
#undef VK_UP

#include "ui/dialog.h"
#include "ui/prompts.h"
#include "ui/virtual_keys.h"
