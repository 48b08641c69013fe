#pragma once
#include "tensorflow/lite/c/c_api_types.h"

namespace wreckroom {

// Holder of a native GPU delegate handle; disposing deletes the delegate.
class IGpuDelegate {
 public:
  virtual ~IGpuDelegate() = default;
  // None when released, or when the library could not make one.
  virtual TfLiteDelegate* Delegate() const = 0;
  virtual void Dispose() = 0;
};

// A delegate made with the GPU library's default options.
class GpuDelegate : public IGpuDelegate {
 public:
  GpuDelegate();
  ~GpuDelegate() override;
  GpuDelegate(const GpuDelegate&) = delete;
  GpuDelegate& operator=(const GpuDelegate&) = delete;

  TfLiteDelegate* Delegate() const override { return m_delegate; }
  void Dispose() override;

 private:
  TfLiteDelegate* m_delegate = nullptr;
};

}  // namespace wreckroom
