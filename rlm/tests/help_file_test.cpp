// The help text file of File Rules has a topic for every help context the program opens.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "help_text.h"

TEST(RlmHelpFile, CoversEveryContext) {
  std::ifstream in(RLM_HELP_FILE, std::ios::binary);
  ASSERT_TRUE(in) << RLM_HELP_FILE;
  std::stringstream text;
  text << in.rdbuf();
  frame::HelpFile file = frame::ParseHelpText(text.str());
  ASSERT_EQ(file.error, "");
  ASSERT_TRUE(file.index.has_value());
  std::vector<unsigned> contexts = {4500, 4502, 4503, 4504, 4538, 4539, 4542, 4543,
                                    4544, 4545, 4550, 4551, 4556, 4557, 4558};
  for (unsigned c = 4505; c <= 4510; ++c) contexts.push_back(c);
  for (unsigned c = 4512; c <= 4520; ++c) contexts.push_back(c);
  for (unsigned c = 4522; c <= 4525; ++c) contexts.push_back(c);
  for (unsigned c = 4527; c <= 4536; ++c) contexts.push_back(c);
  for (unsigned c = 4552; c <= 4555; ++c) contexts.push_back(c);  // Build Rule Line's fields
  contexts.push_back(4537);                                       // TRY Results
  for (unsigned c : contexts) EXPECT_TRUE(file.topics.count(c)) << "no topic for context " << c;
}
