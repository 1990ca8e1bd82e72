/*
 * Sets an engine up and lends its scanner instances under a limit. Init and Reload each build a
 * complete set-up aside and hand it to the core shared with the instances, so a failed load leaves
 * the earlier one in force. Lending moves an instance between an idle and a lent list under one
 * lock; on either list it carries the engine's own reference, apart from the borrower's.
 */
#include "scanner_engine.h"

#include <algorithm>
#include <string>

#include "journal.h"

namespace engines {

ScannerEngine::~ScannerEngine() {
  // A borrower that still holds an instance keeps it alive with the engine's core.
  for (ScannerInstance* instance : idle_) instance->Release();
  // Gives up only the engine's reference; the borrower's, added by AcquireInstance, still counts.
  for (ScannerInstance* instance : lent_) instance->Release();
}

HRESULT ScannerEngine::SetOption(const wchar_t* key, const wchar_t* value) {
  if (key == nullptr) return NRX_E_INVALIDARG;
  if (!core_->Journaling()) return NRX_S_OK;
  try {
    core_->Journal("option", JournalText(key) + "=" + JournalText(value));
  } catch (...) {
    // The line is lost; the option changes nothing anyway.
  }
  return NRX_S_OK;
}

HRESULT ScannerEngine::Init(INrxXmlNode* private_node) {
  try {
    auto setup = std::make_shared<EngineSetup>();
    if (!ReadPrivateSettings(private_node, core_->kind().definitions_attribute, &setup->settings)) {
      return NRX_E_INVALIDARG;
    }
    setup->detector = core_->kind().load(setup->settings.definitions_path);
    if (setup->detector == nullptr) return NRX_E_FAIL;
    core_->set_setup(std::move(setup));
  } catch (...) {
    return NRX_E_FAIL;
  }
  core_->Journal("init");
  return NRX_S_OK;
}

HRESULT ScannerEngine::Uninit() {
  core_->Journal("uninit");
  return NRX_S_OK;
}

HRESULT ScannerEngine::SetScannerId(uint32_t id) {
  core_->set_id(id);
  core_->Journal("id", std::to_string(id));
  return NRX_S_OK;
}

HRESULT ScannerEngine::SetInstanceCount(uint32_t count) {
  core_->Journal("instances", std::to_string(count));
  if (count == 0) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(lending_mutex_);
  // Lowering the count recalls nothing. With 3 lent and a new count of 2, AcquireInstance refuses
  // until two have come back, leaving 1 lent.
  instance_count_ = count;
  return NRX_S_OK;
}

int32_t ScannerEngine::AcquireInstance(IScannerInstance** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  *out = nullptr;
  std::lock_guard<std::mutex> lock(lending_mutex_);
  if (lent_.size() >= instance_count_) return JZ_ACQUIRE_ALL_LENT;
  try {
    lent_.reserve(lent_.size() + 1);  // so that the push below cannot fail
    ScannerInstance* instance = nullptr;
    if (idle_.empty()) {
      instance = new ScannerInstance(core_);
    } else {
      instance = idle_.back();
      idle_.pop_back();
    }
    lent_.push_back(instance);
    instance->AddRef();  // the borrower's reference
    *out = instance;
  } catch (...) {
    return NRX_E_OUTOFMEMORY;
  }
  return JZ_ACQUIRE_LENT;
}

// The borrower's reference is not dropped here; releasing it stays with the borrower.
HRESULT ScannerEngine::ReleaseInstance(IScannerInstance* instance) {
  std::lock_guard<std::mutex> lock(lending_mutex_);
  const auto found = std::find(lent_.begin(), lent_.end(), instance);
  if (instance == nullptr || found == lent_.end()) return NRX_E_INVALIDARG;
  try {
    // Room is made before the instance leaves lent_, so the push below cannot throw and lose it
    // between the lists.
    idle_.reserve(idle_.size() + 1);
  } catch (...) {
    return NRX_E_OUTOFMEMORY;  // still lent; the borrower may give it back again
  }
  ScannerInstance* returned = *found;
  lent_.erase(found);
  returned->ResetProperties();
  idle_.push_back(returned);
  return NRX_S_OK;
}

HRESULT ScannerEngine::Reload() {
  core_->Journal("reload");
  try {
    const std::shared_ptr<const EngineSetup> current = core_->setup();
    if (current == nullptr) return NRX_E_FAIL;
    // Keeps the settings and replaces just the detector. The published set-up may be in use by a
    // running scan, so it is copied, not changed.
    auto reloaded = std::make_shared<EngineSetup>(*current);
    reloaded->detector = core_->kind().load(current->settings.definitions_path);
    if (reloaded->detector == nullptr) return NRX_E_FAIL;
    core_->set_setup(std::move(reloaded));
  } catch (...) {
    return NRX_E_FAIL;
  }
  return NRX_S_OK;
}

}  // namespace engines
