#include "tracking/GpuDelegate.h"

#include "tensorflow/lite/delegates/gpu/delegate.h"

namespace wreckroom {

GpuDelegate::GpuDelegate() {
  const TfLiteGpuDelegateOptionsV2 options = TfLiteGpuDelegateOptionsV2Default();
  m_delegate = TfLiteGpuDelegateV2Create(&options);
}

GpuDelegate::~GpuDelegate() { Dispose(); }

void GpuDelegate::Dispose() {
  // Only a delegate that was made is deleted: the create function may have made none.
  if (m_delegate) TfLiteGpuDelegateV2Delete(m_delegate);
  m_delegate = nullptr;
}

}  // namespace wreckroom
