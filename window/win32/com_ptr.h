// Owning pointers for COM interfaces and BSTRs.
#pragma once

#include <oleauto.h>
#include <unknwn.h>
#include <windows.h>

#include <string_view>
#include <utility>

#include "failure_rule.h"

namespace quorvel::win32 {

// Throws Failure for a failing HRESULT.
inline void Check(HRESULT result, const char* what) {
  if (FAILED(result)) throw Failure(what);
}

// Holds one reference to a COM interface.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  void Reset() {
    if (T* old = std::exchange(pointer_, nullptr)) old->Release();
  }
  // For functions that hand out a new reference through a T**.
  T** Put() {
    Reset();
    return &pointer_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // Another interface of the same object; throws Failure if it has none.
  template <typename U>
  ComPtr<U> As(REFIID iid) const {
    if (!pointer_) throw Failure("no object");
    ComPtr<U> other;
    Check(pointer_->QueryInterface(iid, other.PutVoid()), "interface not supported");
    return other;
  }

 private:
  T* pointer_ = nullptr;
};

// A BSTR owned for the length of a call.
class Bstr {
 public:
  explicit Bstr(std::wstring_view text)
      : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (!bstr_) throw Failure("out of memory");
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(bstr_); }
  BSTR Get() const { return bstr_; }

 private:
  BSTR bstr_;
};

}  // namespace quorvel::win32
