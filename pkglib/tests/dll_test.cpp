#include <gtest/gtest.h>
#include "ksv/pkg.h"
TEST(PkgDll, Placeholder) { SUCCEED(); }
