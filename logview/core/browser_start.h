// The start-up decision of the audit manager's browser, apart from the kernel calls that feed it.
#pragma once

namespace logview {

// True when the browser ends at start-up with kernel message 260: no configuration is active,
// or the audit settings (KsvQuery code 27) could not be read from a kernel that is present
// (KsvPresent nonzero). A kernel that is absent leaves the settings unread without ending.
bool BrowserStartRefused(bool configActive, bool auditInfoRead, bool kernelPresent);

}  // namespace logview
