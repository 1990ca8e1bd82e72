// The outcome of one member of a container, as the result objects carry it.
#ifndef API_RESULT_JZ_SUB_RESULT_IMPL_H_
#define API_RESULT_JZ_SUB_RESULT_IMPL_H_

#include <string>

#include "jzsdk/jzsdk.h"

// One member of a container: its name, the verdict an engine reported for it and the
// status its handling left. Lives in a memory-pool block and belongs to its parent result,
// whose Release releases it. Not safe for concurrent change.
class JzSubResultImpl final : public IJzSubResult {
 public:
  // Made only by CreateJzSubResult; status starts as "not handled".
  JzSubResultImpl(const std::string& file_name, const std::string& virus_name,
                  const std::string& main_name);
  ~JzSubResultImpl();
  JzSubResultImpl(const JzSubResultImpl&) = delete;
  JzSubResultImpl& operator=(const JzSubResultImpl&) = delete;

  const char* GetFileName() override { return file_name_.c_str(); }
  const char* GetVirusName() override { return virus_name_.c_str(); }
  const char* GetMainName() override { return main_name_.c_str(); }
  long GetStatus() override { return status_; }
  // Members carry no properties: always null.
  const char* GetProperty(const char* name) override;
  // Destroys the texts and returns the block to the pool. Called by the parent only.
  void Release() override;

  // Sets the status from the local engine's handling answer for this member.
  void SetHandleRet(int engine_answer);

 private:
  std::string file_name_;
  std::string virus_name_;
  std::string main_name_;
  long status_ = JZ_STATUS_NOT_HANDLED;
};

// A sub-result in a pool block with copies of the texts; null when the pool gives no
// memory or a copy cannot be made.
JzSubResultImpl* CreateJzSubResult(const std::string& file_name, const std::string& virus_name,
                                   const std::string& main_name);

#endif  // API_RESULT_JZ_SUB_RESULT_IMPL_H_
