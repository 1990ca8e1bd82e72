// Hands files to the library, one request each.
#ifndef EXAMPLES_JZSCAN_ITEM_SCANNER_H_
#define EXAMPLES_JZSCAN_ITEM_SCANNER_H_

#include <string>

namespace jzscan {

// Scans one file by path, or by its bytes as a memory buffer, and passes the answer to
// the report. Finish returns once every request made so far has been answered.
class ItemScanner {
 public:
  virtual ~ItemScanner() = default;
  virtual void Scan(const std::string& path) = 0;
  virtual void Finish() = 0;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_ITEM_SCANNER_H_
