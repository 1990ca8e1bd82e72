// Reading whole regular files in chunks, for the objects of "module.base" that read files.
#ifndef PLATFORM_MODBASE_REGULAR_FILE_H_
#define PLATFORM_MODBASE_REGULAR_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace standin {

// Hands the content of the file at the UTF-8 `path` to `consume`, chunk by chunk in order.
// Only a regular file is read: a directory, a FIFO or a device (which may never end) is
// refused without waiting. False when the file is refused or cannot be opened or read, or
// when `consume` answers false; exceptions of `consume` pass through, the file closed.
bool ReadRegularFile(const std::string& path,
                     const std::function<bool(const uint8_t* data, size_t bytes)>& consume);

}  // namespace standin

#endif  // PLATFORM_MODBASE_REGULAR_FILE_H_
