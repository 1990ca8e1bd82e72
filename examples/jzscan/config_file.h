// The INI configuration jzscan initialises the library with.
#ifndef EXAMPLES_JZSCAN_CONFIG_FILE_H_
#define EXAMPLES_JZSCAN_CONFIG_FILE_H_

#include <string>

namespace jzscan {

// The sample configuration of the SDK root this program is installed in
// (<bin>/../conf/jzsdk.ini); empty when the program's own location is unknown.
std::string DefaultConfigPath();

// Empty when `path` names a regular file that can be read, otherwise the reason; it never
// blocks, whatever the path names (a FIFO or a device is refused unopened). The
// library would answer an unreadable file with a bare initialisation failure; checking
// first lets jzscan name the file.
std::string UnreadableReason(const std::string& path);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_CONFIG_FILE_H_
