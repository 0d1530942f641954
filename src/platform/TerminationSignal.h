// SIGTERM (how a screen-saver host ends a preview or a hack) and SIGINT turned into an
// ordinary call on the GUI thread: the signal handler only writes one byte into a pipe, a
// socket notifier on the other end runs the handler from the event loop.
#pragma once

#include <functional>

// Installs the handler (replacing an earlier one). Needs a QCoreApplication. The handler
// runs once per signal delivery; it is expected to end the process's event loop. Whatever it
// leaves running, the process ends (status 0) 800 ms after the first signal, also when the GUI
// thread is held up and the handler never runs.
void InstallTerminationHandler(std::function<void()> handler);
