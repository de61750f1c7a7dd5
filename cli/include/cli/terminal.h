#pragma once
// What the CLI asks of the platform about its streams (terminal_posix.cpp here).

#include <string>
#include <vector>

bool StandardErrorIsTerminal();
// A closed pipe on standard output ends the output, not the operation under way.
void IgnoreClosedPipes();
// The command line in UTF-8, whatever the system's code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Standard output and error take UTF-8 text with "\n" line ends and show it
// with the platform's own, each line end once.
void PrepareStandardStreams();
