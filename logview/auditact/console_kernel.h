// The kernel auditact converts with: ksv.dll in the Windows build, a native stand-in on the
// host. Messages go to standard error. Null (after a message) when there is no kernel.
#pragma once

#include <memory>

#include "audit_kernel.h"

namespace logview {

std::unique_ptr<AuditKernel> MakeConsoleKernel();
// Detaches from the kernel after the run.
void ReleaseConsoleKernel();
// Text of a kernel catalogue message that takes no text.
const char* CatalogueText(std::uint16_t number);

}  // namespace logview
