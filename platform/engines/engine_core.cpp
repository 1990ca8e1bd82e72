/*
 * Swaps an engine's set-up under a mutex and hands it out as a shared pointer, so the journal
 * methods keep using the one they fetched even if it is replaced meanwhile.
 */
#include "engine_core.h"

#include <utility>

#include "journal.h"

namespace engines {

std::shared_ptr<const EngineSetup> EngineCore::setup() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return setup_;
}

void EngineCore::set_setup(std::shared_ptr<const EngineSetup> setup) {
  std::lock_guard<std::mutex> lock(mutex_);
  setup_ = std::move(setup);
}

void EngineCore::Journal(const char* event, const std::string& detail) const noexcept {
  const std::shared_ptr<const EngineSetup> current = setup();
  if (current == nullptr) return;
  // Building the line can throw std::bad_alloc, which would end the process if it left this
  // noexcept method.
  try {
    std::string line = std::string(kind_.journal_name) + " " + event;
    if (!detail.empty()) line += " " + detail;
    AppendJournalLine(current->settings.journal_path, line);
  } catch (...) {
  }
}

bool EngineCore::Journaling() const {
  const std::shared_ptr<const EngineSetup> current = setup();
  return current != nullptr && !current->settings.journal_path.empty();
}

}  // namespace engines
