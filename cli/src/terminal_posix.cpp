/*
 * Tells whether standard error is a terminal, via POSIX isatty.
 */
#include <unistd.h>

#include "cli/terminal.h"

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
