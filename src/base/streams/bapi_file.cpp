/*
 * Forwards file operations to a base library object made on demand. Apart from SetSize and the
 * destructor, they pass through EnsureFile first, so a failed creation yields that call's failure
 * value and is tried again by the next one.
 */
#include "base/streams/bapi_file.h"

#include <utility>

#include "base/loader/module_object.h"
#include "nrx_base.h"

CBapiFile::~CBapiFile() {
  // Tests file_ directly, because the IsOpen method would make a file object just to destroy it.
  if (file_ && file_->IsOpen()) file_->Close();
  control_ = nullptr;
  file_ = nullptr;
}

bool CBapiFile::EnsureFile() {
  if (file_) return true;
  try {
    NrxBase::CModuleObject module(NRX_MODULE_BASE);
    _nrx_smart_ptr_t<INrxFile> file(module);
    file_ = std::move(file);
  } catch (...) {
    return false;  // the loader could not be reached; try again at the next use
  }
  return file_ != nullptr;
}

bool CBapiFile::Open(const char* path, const char* mode, bool flag) {
  return EnsureFile() && file_->Open(path, mode, flag);
}

bool CBapiFile::IsOpen() { return EnsureFile() && file_->IsOpen(); }

uint32_t CBapiFile::Read(void* buffer, uint32_t count) {
  return EnsureFile() ? file_->Read(buffer, count) : 0;
}

uint32_t CBapiFile::Write(const void* buffer, uint32_t count) {
  return EnsureFile() ? file_->Write(buffer, count) : 0;
}

void CBapiFile::Close() {
  if (EnsureFile()) file_->Close();
}

int64_t CBapiFile::GetSize() { return EnsureFile() ? file_->GetSize() : -1; }

int CBapiFile::Seek(int64_t offset, int whence) {
  return EnsureFile() ? file_->Seek(offset, whence) : -1;
}

bool CBapiFile::SetSize(uint64_t size) {
  // The control object is kept once obtained; while it is null, each call queries again.
  if (!control_) control_ = _nrx_smart_ptr_t<INrxFileControl>(file_);
  return control_ && control_->Control(NRX_FILE_CTL_SET_SIZE, &size, sizeof(size));
}
