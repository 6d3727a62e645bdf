// The help text file of Central Administration has a topic for every help context it opens.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "help_text.h"

TEST(HubHelpFile, CoversEveryContext) {
  std::ifstream in(HUB_HELP_FILE, std::ios::binary);
  ASSERT_TRUE(in) << HUB_HELP_FILE;
  std::stringstream text;
  text << in.rdbuf();
  frame::HelpFile file = frame::ParseHelpText(text.str());
  ASSERT_EQ(file.error, "");
  ASSERT_TRUE(file.index.has_value());
  const unsigned contexts[] = {3001, 6010, 6700, 6130, 6140, 6150, 6160, 6170, 6090,
                               6100, 6110, 6120, 6190, 6230, 6240, 6250, 6270, 6290,
                               6310, 6320, 6330, 6340, 6350, 6360, 6200, 490};
  for (unsigned c : contexts) EXPECT_TRUE(file.topics.count(c)) << "no topic for context " << c;
}
