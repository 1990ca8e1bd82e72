// Where a downloaded file is installed, and the checks it passes before anything of its
// pass is replaced.
#ifndef UPDATE_UPDATE_INSTALL_CHECKS_H_
#define UPDATE_UPDATE_INSTALL_CHECKS_H_

#include <string>

// Rewrites `location` for a non-empty `virus_library_dir` (exactly "%productpath%/engine/"
// becomes "%productpath%/scan/scanbase/yak/", then the first "%productpath%/engine/viruslib"
// becomes the directory), then answers in `target_dir` the product root followed by what
// comes after "%productpath%" and the one character after it. False, nothing set, when the
// location holds no "%productpath%".
bool ResolveInstallLocation(std::string& location, const std::string& virus_library_dir,
                            const std::string& product_root, std::string& target_dir);

// True for a name that is one plain path element: not empty, not "." or "..", no '/'.
bool IsPlainFileName(const std::string& name);

// Empty when `extracted` is a readable regular file, `target_dir` an existing writable
// directory inside the absolute `product_root` and target_dir + `file_name` absent or a
// regular file; otherwise what is wrong, for the log.
std::wstring CheckInstallable(const std::string& extracted, const std::string& target_dir,
                              const std::string& file_name, const std::string& product_root);

#endif  // UPDATE_UPDATE_INSTALL_CHECKS_H_
