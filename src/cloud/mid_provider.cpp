/*
 * Computes the machine identifier as an MD5 text over a description of the computer. The provider
 * lazily creates one generator and passes each request to it under a lock; the generator reads the
 * SMBIOS tables afresh, falls back to network address plus container id, and digests the result.
 * The pointer it returns refers to its own stored text, so the provider copies that text before
 * unlocking.
 */
#include "cloud/mid_provider.h"

#include <sstream>

#include "base/loader/module_object.h"
#include "cloud/machine_id_texts.h"
#include "cloud/smbios_reader.h"
#include "hullapi/hullapi_string.h"

namespace {

// What the digest object writes into.
constexpr size_t kDigestTextCapacity = 516;

}  // namespace

bool CUnixMidGennerater::Init() {
  NrxBase::CModuleObject base(NRX_MODULE_BASE);
  if (base) {
    _nrx_smart_ptr_t<INrxMemHash> digest(base);
    digest_ = digest;
  }
  return digest_ != nullptr;
}

const wchar_t* CUnixMidGennerater::GetMid() {
  DmiInfo info;
  ReadSmbiosTables(info);
  std::string description;
  if (IsSmbiosUsable(info)) {
    std::ostringstream text;
    WriteDmiInfoText(text, info);
    description = text.str();
  } else {
    const std::string mac = GetEth0MacText();
    const std::string container = GetContainerIdText();
    if (mac.empty() || container.empty()) return L"";
    description = mac + container;
  }
  if (digest_) {
    wchar_t text[kDigestTextCapacity] = {};
    // Narrow texts, digested without their terminator.
    const HRESULT code = digest_->DigestBuffer(
        description.c_str(), static_cast<int>(StrByteLen(description.c_str(), false)),
        NRX_DIGEST_MD5, text);
    if (NrxSucceeded(static_cast<uint32_t>(code))) identifier_ = text;
  }
  return identifier_.c_str();
}

int CMidProvider::CreateGenerator() {
  if (created_) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  if (!created_) {
    generator_ = std::make_unique<CUnixMidGennerater>();
    generator_->Init();
    // Set last, so a caller that skips the lock on seeing true finds a finished generator.
    created_ = true;
  }
  return 0;
}

std::wstring CMidProvider::GetMachineId() {
  // Must come before the guard: CreateGenerator takes the same lock, and one thread must not lock
  // a std::mutex twice.
  CreateGenerator();
  // The generator rewrites its text on every call; the scan manager and the cloud query
  // client may ask from different threads.
  std::lock_guard<std::mutex> guard(lock_);
  const wchar_t* identifier = generator_ ? generator_->GetMid() : nullptr;
  return identifier != nullptr ? std::wstring(identifier) : std::wstring();
}
