// The steps that end the library's worker threads before the exit-time or unload teardown
// destroys what they use.
#ifndef BASE_LOADER_TEARDOWN_STOPS_H_
#define BASE_LOADER_TEARDOWN_STOPS_H_

namespace Base {

// Ends one owner's threads for good and answers true when all of them have ended; false
// when one is still running (its objects must then stay undestroyed). Must not throw.
using TeardownStop = bool (*)();

// Adds `stop` once (a step registered again is kept once). At most a handful of steps
// exist; one that does not fit is not kept. Safe for concurrent use; allocates nothing.
void RegisterTeardownStop(TeardownStop stop) noexcept;

// Registers, once per load of the library, an exit handler that runs the steps. Exit
// handlers run newest first, so the steps then run before whatever was set up for exit
// until now is torn down (the stand-in modules' statics, the engines' and the crypto
// library's own clean-up), while threads may still use it. Called as late as possible:
// when work is about to be handed to the threads. Safe for concurrent use.
void RunTeardownStopsAtExit() noexcept;

// Runs every registered step, the last registered first, on the first call; true when
// every step answered true. Later calls answer the first outcome without running the
// steps again. Called by the exit handler above and by the exit-time and unload teardown,
// before any singleton is destroyed.
bool RunTeardownStops() noexcept;

}  // namespace Base

#endif  // BASE_LOADER_TEARDOWN_STOPS_H_
