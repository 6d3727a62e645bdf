/*
 * Pins the bit layout of the 32-bit status codes and the rule that success depends on the message
 * number alone.
 */
#include "status_code.h"

#include <gtest/gtest.h>

using namespace frame;

TEST(StatusCode, LayoutMatchesKnownCodes) {
  // 4088 is 0x0FF8: its low byte F8 ends the code and its high byte 0F sits in bits 16 to 23.
  EXPECT_EQ(MakeStatus(4088, kSevWarning), 0x200FC8F8u);
  EXPECT_EQ(MakeStatus(5122, kSevWarning), 0x2014C802u);
  EXPECT_EQ(StatusMessage(0x200FC8F8u), 4088);
  EXPECT_EQ(StatusSeverity(0x2014C802u), kSevWarning);
  EXPECT_EQ(MakeStatus(4210, kSevError, kModuleHub) & 0xFF00u, 0xD200u);
}

TEST(StatusCode, SuccessIgnoresSeverityAndModule) {
  EXPECT_TRUE(StatusOk(kStatusSuccess));
  EXPECT_TRUE(StatusOk(StatusFromKernel(0)));
  EXPECT_TRUE(StatusOk(0x3000D200u));
  EXPECT_FALSE(StatusOk(StatusFromKernel(11)));
  // The low byte is zero here, so a success test that looked at that byte alone would pass this
  // failure.
  EXPECT_FALSE(StatusOk(0x00010000u));  // message 256
  EXPECT_EQ(StatusMessage(StatusFromKernel(11)), 11);
}
