// tavimor-convert on Windows: the arguments come as UTF-16 from wmain and
// are UTF-8 from here on; the reports go out through TConsoleStreamBuf.
#include <exception>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "consolestream.h"
#include "outofmemory.h"
#include "run.h"
#include "translate.h"
#include "widepath.h"

int wmain(int argc, wchar_t** argv) {
    UseUserLanguage();
    TConsoleStreamBuf outBuffer(STD_OUTPUT_HANDLE);
    TConsoleStreamBuf errBuffer(STD_ERROR_HANDLE);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg;
        // Windows lets a name hold an unpaired surrogate, which no UTF-8
        // path can spell: such an argument could only name the wrong file.
        if (!ToUtf8(argv[i], arg)) {
            const std::string number = std::to_string(i);
            err << FormatText(Translate("tavimor-convert: argument %s is not valid Unicode"), {number}) + "\n"
                << std::flush;
            return 2;
        }
        args.push_back(std::move(arg));
    }
    try {
        return RunConverter(args, out, err);
    } catch (const std::bad_alloc&) {
        err << "tavimor-convert: " << OutOfMemoryText << '\n' << std::flush;
        return 1;
    } catch (const std::exception& error) {
        // Only what the converter does not handle itself, such as exhausted
        // memory, lands here; it ends the run like it ends a drop.
        err << "tavimor-convert: " << error.what() << '\n' << std::flush;
        return 1;
    }
}
