// What an engine shares with the instances it lends: its kind, its id, its journal and its
// current set-up.
#ifndef PLATFORM_ENGINES_ENGINE_CORE_H_
#define PLATFORM_ENGINES_ENGINE_CORE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "detector.h"
#include "private_settings.h"

namespace engines {

// One of the two engines the module makes.
struct EngineKind {
  const char* journal_name;              // first word of each journal line
  uint32_t default_id;                   // until SetScannerId
  const wchar_t* definitions_attribute;  // the private attribute naming the definitions file
  std::shared_ptr<const Detector> (*load)(const std::string& definitions_path);
};

// The set-up of an engine, replaced whole by Init and Reload; scans keep the one they
// started with.
struct EngineSetup {
  PrivateSettings settings;
  std::shared_ptr<const Detector> detector;
};

// Safe for concurrent use.
class EngineCore {
 public:
  explicit EngineCore(const EngineKind& kind) : kind_(kind), id_(kind.default_id) {}

  const EngineKind& kind() const { return kind_; }
  uint32_t id() const { return id_.load(); }
  void set_id(uint32_t id) { id_.store(id); }

  // Null before a successful Init.
  std::shared_ptr<const EngineSetup> setup() const;
  void set_setup(std::shared_ptr<const EngineSetup> setup);

  // Appends the engine's journal name, a blank, `event` and, when not empty, a blank and
  // `detail` to the journal of the current set-up, when it names one. A line that cannot
  // be made is lost: the journal serves tests only. (A number's std::to_string fits the
  // short-string buffer, so making such a detail cannot throw either.)
  void Journal(const char* event, const std::string& detail = {}) const noexcept;
  // Whether the current set-up keeps a journal; callers test it before they spend time on
  // a detail that would only be thrown away.
  bool Journaling() const;

 private:
  const EngineKind& kind_;
  std::atomic<uint32_t> id_;
  mutable std::mutex mutex_;  // guards setup_
  std::shared_ptr<const EngineSetup> setup_;
};

}  // namespace engines

#endif  // PLATFORM_ENGINES_ENGINE_CORE_H_
