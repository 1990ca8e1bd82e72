// The process-wide scan engine of a fuzzing process, brought up through the exports as a
// host brings it up, from the fuzz root.
#ifndef FUZZ_FUZZ_SCAN_ENGINE_H_
#define FUZZ_FUZZ_SCAN_ENGINE_H_

#include <string>

namespace fuzzing {

// The configuration the targets scan with: both engines, one worker thread, hashes, and
// every infected container member reported.
extern const char kFuzzConfig[];

// Writes kFuzzConfig to conf/fuzz.ini of the fuzz root and answers its path.
std::string WriteFuzzConfig();

// Takes and initialises the process-wide scan engine with kFuzzConfig and the engine
// profile at conf/JzEngConf.xml of the fuzz root (the sample one unless the caller wrote
// another first), and releases it when the process exits. The process ends with a message
// when Init fails. Call once per process.
void StartScanEngine();

}  // namespace fuzzing

#endif  // FUZZ_FUZZ_SCAN_ENGINE_H_
