// The KsvMessage catalogue: a number it holds, a number it lacks, the free text of 4369.
#include "catalogue.h"

#include <gtest/gtest.h>

namespace {

TEST(Catalogue, TextsByNumber) {
  struct Case {
    unsigned number;
    const char* argument;
    const char* text;
    const char* shown;
  } cases[] = {
      {130, nullptr, nullptr, "Unable to open file..."},
      {9999, nullptr, nullptr, "Message 9999."},
      {9999, "C:\\A.TXT", nullptr, "Message 9999.\nC:\\A.TXT"},
      {4369, nullptr, "free text", "free text"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kstore::FormatCatalogueMessage(c.number, c.argument, c.text), c.shown) << c.number;
  EXPECT_STREQ(kstore::MessageText(9999), "");
  EXPECT_STREQ(kstore::MessageText(132), "The Security Kernel is not available.");
}

}  // namespace
