#include <malloc.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "outofmemory.h"
#include "run.h"
#include "translate.h"

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) is a write that fails, to be reported
    // for its file like a full disk; by default it would end the whole run.
    std::signal(SIGXFSZ, SIG_IGN);
    // Each log takes the same few buffers and gives them back. Left to
    // itself, the C library hands the freed room back to the system after
    // many a log and asks for it again for the next one: two calls, and the
    // pages faulted in anew, per log. The buffers are the program's memory
    // whatever the logs, so that room is kept.
    (void)::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    (void)::mallopt(M_TRIM_THRESHOLD, 4 << 20);
    UseUserLanguage();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return RunConverter(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "tavimor-convert: " << OutOfMemoryText << '\n';
        return 1;
    } catch (const std::exception& error) {
        // Only what the converter does not handle itself, such as exhausted
        // memory, lands here; it ends the run like it ends a drop.
        std::cerr << "tavimor-convert: " << error.what() << '\n';
        return 1;
    }
}
