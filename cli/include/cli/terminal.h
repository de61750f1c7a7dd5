#pragma once
// What the CLI asks of the platform about its streams (terminal_posix.cpp here).

bool StandardErrorIsTerminal();
// The width of the terminal on standard error now (it follows a resize); 0 when unknown.
int TerminalColumns();
// Standard input and output carry an image's bytes as they are ("read -", "upgrade -"):
// no line-end translation on Windows.
void UseBinaryStandardStreams();
