#include "browser_start.h"

namespace logview {

bool BrowserStartRefused(bool configActive, bool auditInfoRead, bool kernelPresent) {
  return !configActive || (!auditInfoRead && kernelPresent);
}

}  // namespace logview
