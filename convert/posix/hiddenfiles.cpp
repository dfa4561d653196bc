#include "hiddenfiles.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// A fixed table, because a signal handler may neither allocate nor lock.
// Nested conversions (a drop made while a report is open) each hold one
// note at most.
struct THiddenNote {
    std::atomic<int> Folder{-1};
    char Name[NAME_MAX + 1];
};
THiddenNote Notes[16];

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveHiddenAndEnd(int Signal) {
    const int saved = errno;
    for (THiddenNote& note : Notes)
        if (const int folder = note.Folder.load(std::memory_order_acquire); folder >= 0)
            ::unlinkat(folder, note.Name, 0);
    // Ends the program as the signal would have: with the default action,
    // which takes effect as soon as this handler returns.
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
    errno = saved;
}

// Installed the first time a name is noted, and only where the program
// left a signal's default in place: a handler of its own, or a signal that
// it ignores (nohup), is kept.
void InstallHandlers() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int signal : EndingSignals) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours {};
        ours.sa_handler = RemoveHiddenAndEnd;
        sigemptyset(&ours.sa_mask);
        for (int other : EndingSignals)
            sigaddset(&ours.sa_mask, other);
        ::sigaction(signal, &ours, nullptr);
    }
}

}  // namespace

THoldEndingSignals::THoldEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : EndingSignals)
        sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &Before);
}

THoldEndingSignals::~THoldEndingSignals() { ::pthread_sigmask(SIG_SETMASK, &Before, nullptr); }

int NoteHidden(int Folder, const char* Name) {
    if (Folder < 0 || std::strlen(Name) > NAME_MAX)
        return -1;
    InstallHandlers();
    for (int i = 0; i < static_cast<int>(std::size(Notes)); ++i) {
        THiddenNote& note = Notes[i];
        if (note.Folder.load(std::memory_order_relaxed) >= 0)
            continue;
        std::strcpy(note.Name, Name);
        note.Folder.store(Folder, std::memory_order_release);
        return i;
    }
    return -1;
}

void UnnoteHidden(int Note) {
    if (Note >= 0 && Note < static_cast<int>(std::size(Notes)))
        Notes[Note].Folder.store(-1, std::memory_order_release);
}
