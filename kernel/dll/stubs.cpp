// Entry points not yet built would report "Function not available." here; every call of
// ksv.h is now built.
#include "ksv.h"
