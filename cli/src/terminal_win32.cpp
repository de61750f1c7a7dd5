#include <io.h>
#include <stdio.h>

#include "cli/terminal.h"

bool StandardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

// Windows has no SIGPIPE: a write to a closed pipe fails and the stream goes bad.
void IgnoreClosedPipes() {}
