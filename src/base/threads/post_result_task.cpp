/*
 * Run empties the drop closure before it calls the main one, so the destructor answers only for a
 * task never run.
 */
#include "base/threads/post_result_task.h"

#include <utility>

CPostResultTask::CPostResultTask(std::function<void()> function, std::function<void()> on_dropped)
    : function_(std::move(function)), on_dropped_(std::move(on_dropped)) {}

CPostResultTask::~CPostResultTask() {
  if (on_dropped_) on_dropped_();
}

int CPostResultTask::Run(IThreadPool*) {
  on_dropped_ = nullptr;
  if (function_) function_();
  return 0;
}
