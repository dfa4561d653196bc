#include <exception>
#include <iostream>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "run.h"

namespace {

// Every conversion takes two large stream buffers and frees them again. By
// default glibc hands such blocks back to the kernel and the next file has
// fresh pages faulted in, which costs more than converting a small log does
// (several times the run time for a folder of a few hundred, depending on
// how the heap happens to lie). Fixed thresholds keep the freed buffers for
// the next file.
void KeepBuffersBetweenFiles() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    KeepBuffersBetweenFiles();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return RunConverter(args, std::cout, std::cerr);
    } catch (const std::exception& error) {
        // Only what the converter does not handle itself, such as exhausted
        // memory, lands here; it ends the run like it ends a drop.
        std::cerr << "tavimor-convert: " << error.what() << '\n';
        return 1;
    }
}
