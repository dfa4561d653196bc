#pragma once

#include <signal.h>

// Files that exist under a hidden name only for a moment (the content of a
// replacement waiting to be renamed into place) must not stay behind when
// the program is ended by a signal: Ctrl-C, a hang-up, a polite kill, a
// timer, a closed pipe, a limit, or a fault of the program. While such a
// name is noted here, every signal that would end the program and can be
// caught removes it first, and the program then ends as it would have.
// Only SIGKILL (and a machine that stops) can leave it; a later run removes
// such a file once it is a day old (see leftovers.h).

// Holds back the ending signals of this thread while it lives, so that a
// name and its note come and go together: a name is noted only once this
// process has made it, and a note ends only once the name is gone.
class THoldEndingSignals {
public:
    THoldEndingSignals();
    ~THoldEndingSignals();
    THoldEndingSignals(const THoldEndingSignals&) = delete;
    THoldEndingSignals& operator=(const THoldEndingSignals&) = delete;

private:
    sigset_t Before;  // the thread's signal mask, restored at the end
};

// Notes the file Name in the open folder Folder; gives the note's number
// for Unnote, or -1 when no more can be noted (the file is then simply not
// guarded). Names longer than a file name can be are not noted.
int NoteHidden(int Folder, const char* Name);

// Ends a note, once the name has been renamed or removed.
void UnnoteHidden(int Note);
