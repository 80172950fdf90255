// The signals that stop longint-cli: Ctrl+C, SIGTERM and SIGHUP ask the computation, or the writing, to stop.
#pragma once

#include <string>

#include "ComputeContext.h"

// Makes SIGINT, SIGTERM and SIGHUP cancel `context` at its next check; a second one
// of them ends the process at once. A signal the parent set to be ignored (a job
// started with & by a script, or under nohup) stays ignored. SIGPIPE is ignored
// unless the parent ignored it already, so that a reader that goes away is an
// error the writing sees (see DiesOnBrokenPipe); SIGXFSZ is ignored, so that a file-size
// limit is an error the writing reports. `context` must outlive the process.
void ListenForStopSignals(engine::ComputeContext& context);

// The signal that asked to stop, or 0 while none has.
int StopSignal();

// What the process says on standard error when `signal` stopped it: "interrupted",
// "terminated (SIGTERM)", "hung up (SIGHUP)".
std::string StopWord(int signal);

// Whether a reader that goes away should end the process by SIGPIPE, as the shell
// set it up (it had not ignored SIGPIPE).
bool DiesOnBrokenPipe();
