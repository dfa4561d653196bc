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

// Every signal whose default action ends the program and that a handler
// may catch. Those that come from outside (a person, a timer, a pipe, a
// limit) are held while a name and its note change together; those that a
// fault of the program raises are not, since holding them would only turn
// the fault into a kill.
constexpr int OutsideSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE,  SIGALRM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int FaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// The outside signals, the real-time ones among them (each ends the
// program by default).
sigset_t OutsideSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : OutsideSignals)
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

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
void InstallHandler(int Signal, const sigset_t& Held) {
    struct sigaction now {};
    if (::sigaction(Signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO) != 0)
        return;
    struct sigaction ours {};
    ours.sa_handler = RemoveHiddenAndEnd;
    ours.sa_mask = Held;
    ::sigaction(Signal, &ours, nullptr);
}

void InstallHandlers() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const sigset_t held = OutsideSet();
    for (int signal = 1; signal <= SIGRTMAX; ++signal)
        if (sigismember(&held, signal) == 1)
            InstallHandler(signal, held);
    for (int signal : FaultSignals)
        InstallHandler(signal, held);
}

}  // namespace

THoldEndingSignals::THoldEndingSignals() {
    const sigset_t ending = OutsideSet();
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
