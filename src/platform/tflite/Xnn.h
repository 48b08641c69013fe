// XNNPACK operators owned by the runtime's operators.
#pragma once
#include <xnnpack.h>

#include <memory>

#include "Operator.h"

namespace wreckroom::tflite {

// Initialises XNNPACK once per process; refuses when it cannot run on this processor.
void initialiseXnnpack();

struct XnnDeleter {
  void operator()(xnn_operator_t op) const { xnn_delete_operator(op); }
};
using XnnOperator = std::unique_ptr<xnn_operator, XnnDeleter>;

// Refuses on a failed XNNPACK call: `what` names the call (e.g. "create", "setup").
void checkXnn(const OperatorSite& site, xnn_status status, const char* what);

// Makes an operator through a create function that writes it to its last argument.
template <class Create, class... Args>
XnnOperator createXnn(const OperatorSite& site, Create create, Args... args) {
  xnn_operator_t op = nullptr;
  const xnn_status status = create(args..., &op);
  XnnOperator owned(op);
  checkXnn(site, status, "create");
  return owned;
}

void runXnn(const OperatorSite& site, const XnnOperator& op, pthreadpool_t pool);

}  // namespace wreckroom::tflite
