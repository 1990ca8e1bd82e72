// What jzscan hands the library for each file.
#ifndef EXAMPLES_JZSCAN_ITEM_REQUEST_H_
#define EXAMPLES_JZSCAN_ITEM_REQUEST_H_

namespace jzscan {

enum class ItemRequest {
  kScanPath,    // a scan of the file by path
  kScanMemory,  // a scan of the file's bytes as a memory buffer
  kHandlePath,  // handling of the file by path, unscanned
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_ITEM_REQUEST_H_
