// The machine identifier: the MD5 text of a description of the machine, from its SMBIOS
// tables, or else from the MAC address of "eth0" and the process's container id.
#ifndef CLOUD_MID_PROVIDER_H_
#define CLOUD_MID_PROVIDER_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_base.h"

// A generator of machine identifiers.
class IMidGenerater {
 public:
  // True when the generator can compute identifiers.
  virtual bool Init() = 0;
  // The identifier, computed afresh; valid until the next call or the generator's end.
  virtual const wchar_t* GetMid() = 0;
  virtual ~IMidGenerater() = default;
};

// The generator over the base library's buffer digest. GetMid rewrites the stored text:
// REQUIRES no two calls at the same time.
class CUnixMidGennerater : public IMidGenerater {
 public:
  // Takes the digest object of "module.base" when that module is loaded.
  bool Init() override;
  // Text A when the SMBIOS record is usable, else text B; the identifier stays as it was
  // when there is no description, no digest object or the digest fails.
  const wchar_t* GetMid() override;

 private:
  std::wstring identifier_;
  _nrx_smart_ptr_t<INrxMemHash> digest_;
};

// The process-wide way in (Base::single_instance<CMidProvider>), destroyed at the last
// UninitBase with its generator, so a digest object never outlives its runtime. Safe for
// concurrent use: creation of the generator and each identifier are serialised.
class CMidProvider {
 public:
  // Creates and initialises the generator once. Answers 0.
  int CreateGenerator();
  // The identifier as wide text; empty without a generator or an identifier.
  std::wstring GetMachineId();

 private:
  std::atomic<bool> created_{false};  // read without the lock once set
  std::mutex lock_;                   // guards the generator's creation and its use
  std::unique_ptr<IMidGenerater> generator_;
};

#endif  // CLOUD_MID_PROVIDER_H_
