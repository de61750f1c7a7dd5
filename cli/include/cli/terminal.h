#pragma once
// What the CLI asks of the platform about its streams (terminal_posix.cpp here).

bool StandardErrorIsTerminal();
