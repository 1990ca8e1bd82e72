/*
 * Makes and frees sub-results in pool blocks and turns the local engine's handling answer into a
 * status code. A new object starts as not handled and keeps that status until SetHandleRet is
 * called.
 */
#include "api/result/jz_sub_result_impl.h"

#include "base/memory/memory_pool.h"

namespace {

using SubResultCreator = NrxBase::memmory_pool_object_creator<JzSubResultImpl>;

}  // namespace

JzSubResultImpl::JzSubResultImpl(const std::string& file_name, const std::string& virus_name,
                                 const std::string& main_name)
    : file_name_(file_name), virus_name_(virus_name), main_name_(main_name) {}

JzSubResultImpl::~JzSubResultImpl() = default;

const char* JzSubResultImpl::GetProperty(const char*) { return nullptr; }

void JzSubResultImpl::Release() { SubResultCreator::Destroy(this); }

void JzSubResultImpl::SetHandleRet(int engine_answer) {
  // Each call overwrites the earlier status: answer 0 followed by 1 ends as not handled again.
  // UpdateSubResultStatus passes 1 as its fallback when it reads a bundle, so that case lands in
  // the default branch.
  switch (engine_answer) {
    case 0:
      status_ = JZ_STATUS_SUB_HANDLE_SUCCESS;
      break;
    case 2:
      status_ = JZ_STATUS_SUB_HANDLE_FAILED;
      break;
    case -1:
      status_ = JZ_STATUS_SUB_DELETE_FAILED;
      break;
    case -2:
      status_ = JZ_STATUS_COMPOUND_UNSUPPORTED;
      break;
    case -3:
      status_ = JZ_STATUS_SUB_OPEN_WRITE_FAILED;
      break;
    case -4:
      status_ = JZ_STATUS_ONLY_REPAIR;
      break;
    default:  // 1 ("left alone") and every answer the engine does not define
      status_ = JZ_STATUS_NOT_HANDLED;
      break;
  }
}

JzSubResultImpl* CreateJzSubResult(const std::string& file_name, const std::string& virus_name,
                                   const std::string& main_name) {
  return SubResultCreator::Create(file_name, virus_name, main_name);
}
