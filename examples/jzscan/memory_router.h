// The --mem choice for each file: its bytes as a buffer, or, for an empty file, its path.
#ifndef EXAMPLES_JZSCAN_MEMORY_ROUTER_H_
#define EXAMPLES_JZSCAN_MEMORY_ROUTER_H_

#include <memory>
#include <string>

#include "item_scanner.h"

namespace jzscan {

// Hands an empty file to `by_path` and every other file to `memory`: the library answers a
// buffer of no bytes with a failure, while the empty file itself scans clean. The memory
// scanner refuses a file too large for a buffer from its size. Finish waits for both.
class MemoryScanRouter : public ItemScanner {
 public:
  MemoryScanRouter(std::unique_ptr<ItemScanner> memory, std::unique_ptr<ItemScanner> by_path)
      : memory_(std::move(memory)), by_path_(std::move(by_path)) {}

  void Scan(const std::string& path) override;
  void Finish() override;

 private:
  const std::unique_ptr<ItemScanner> memory_;
  const std::unique_ptr<ItemScanner> by_path_;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_MEMORY_ROUTER_H_
