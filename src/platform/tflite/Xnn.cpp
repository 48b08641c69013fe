#include "Xnn.h"

namespace wreckroom::tflite {
namespace {

const char* statusName(xnn_status status) {
  switch (status) {
    case xnn_status_success: return "success";
    case xnn_status_uninitialized: return "not initialised";
    case xnn_status_invalid_parameter: return "invalid parameter";
    case xnn_status_invalid_state: return "invalid state";
    case xnn_status_unsupported_parameter: return "unsupported parameter";
    case xnn_status_unsupported_hardware: return "unsupported hardware";
    case xnn_status_out_of_memory: return "out of memory";
  }
  return "unknown status";
}

}  // namespace

void initialiseXnnpack() {
  static const xnn_status status = xnn_initialize(nullptr);
  if (status != xnn_status_success)
    throw ModelError(std::string("XNNPACK cannot run here: ") + statusName(status));
}

void checkXnn(const OperatorSite& site, xnn_status status, const char* what) {
  if (status != xnn_status_success)
    site.refuse(std::string("XNNPACK could not ") + what + " the operator (" + statusName(status) + ")");
}

void runXnn(const OperatorSite& site, const XnnOperator& op, pthreadpool_t pool) {
  checkXnn(site, xnn_run_operator(op.get(), pool), "run");
}

}  // namespace wreckroom::tflite
