#pragma once

#include <ostream>
#include <string>
#include <vector>

// The whole command-line converter short of the process: parses Args (the
// arguments after the program's name), converts, prints to Out and Err and
// returns the exit status: 0 when every conversion completed, 1 when any
// failed or a PATH named nothing, 2 for a wrong command line.
int RunConverter(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
