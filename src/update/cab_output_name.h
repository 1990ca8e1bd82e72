// Where a cabinet member is written: its name made into a path inside the output folder.
#ifndef UPDATE_CAB_OUTPUT_NAME_H_
#define UPDATE_CAB_OUTPUT_NAME_H_

#include <mspack.h>

#include <optional>
#include <string>

// Whether the members of a cabinet separate their folders with '/' (true) or '\\' (false),
// judged over the whole file list. A null list answers false.
bool UnixPathSeparators(const mscabd_file* files);

// The output path of the member `name`: `dir` (when not null) and '/', then the name with
// its leading separators dropped, the separator made '/', the other slash made '\\', letters
// lowered when `lower` is set, and every "../" after the directory made "xx/", so that no
// member climbs out of `dir`. With `utf8` the name is decoded and encoded again character
// by character. None for a null name, a UTF-8 sequence cut off by the name's end, or no
// memory.
std::optional<std::string> CreateOutputName(const char* name, const char* dir, bool lower,
                                            bool unix_separators, bool utf8);

#endif  // UPDATE_CAB_OUTPUT_NAME_H_
