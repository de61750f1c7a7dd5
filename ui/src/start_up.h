#pragma once
// Process set-up done once before the first window, one implementation per
// platform.

// Lets writes that the program checks fail with an error rather than with a
// signal that ends the process (POSIX: SIGPIPE, SIGXFSZ).
void IgnoreWriteSignals();
