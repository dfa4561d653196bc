#pragma once

#include <ostream>
#include <string>
#include <vector>

// The whole command-line converter short of the process: parses Args (the
// arguments after the program's name), converts, prints to Out and Err and
// returns the exit status. Every file converted gets one line on Out, every
// other outcome one line on Err, a path in it quoted when it holds a
// control character (QuotedName); nothing is ever passed over in silence.
// The status is 0 when every conversion completed (a folder without a .txt
// file is told of but is no failure); 1 when any failed, a PATH named
// nothing or a file that is not a .txt, or a folder could not be read; 2
// for a wrong command line, told in two lines on Err, nothing on Out.
// A PATH "-" converts standard input onto standard output; with one among
// the PATHs, every report goes to Err. An output folder that cannot take
// the outputs is a wrong command line, told before any file is touched; a
// closed pipe after the filter ends the run at once, in silence, with 1.
// The texts are in the user's language, save the conversions' own reports.
int RunConverter(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
