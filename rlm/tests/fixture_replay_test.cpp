// Replays the corrupt and fuzz-found inputs of rlm/tests/fixtures through the fuzz entry.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "rlm_fuzz_one.h"
#include "rlm_fixtures.inc"  // kFixtures: {name, hex text}, generated from fixtures/*.hex

namespace {

std::vector<std::uint8_t> FromHexText(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string w;
    while (words >> w) out.push_back(std::uint8_t(std::stoul(w, nullptr, 16)));
  }
  return out;
}

TEST(FuzzFixtures, ReplayWithoutCrash) {
  ASSERT_GT(sizeof(kFixtures) / sizeof(kFixtures[0]), 0u);
  for (const auto& f : kFixtures) {
    SCOPED_TRACE(f.name);
    std::vector<std::uint8_t> bytes = FromHexText(f.text);
    ASSERT_FALSE(bytes.empty());
    rlm::FuzzOne(bytes.data(), bytes.size());
  }
}

TEST(FuzzFixtures, CorruptLayoutsAreDamaged) {
  for (const auto& f : kFixtures) {
    std::vector<std::uint8_t> b = FromHexText(f.text);
    if (b.empty() || (b[0] != 9 && b[0] != 10) || std::string(f.name).rfind("crash", 0) == 0)
      continue;
    SCOPED_TRACE(f.name);
    if (b[0] == 9) {
      ksvlayout::RuleSet s;
      EXPECT_EQ(ksvlayout::ReadRuleSet(b.data() + 1, b.size() - 1, s),
                ksvlayout::LayoutResult::kDamaged);
    } else {
      ksvlayout::Label l;
      EXPECT_EQ(ksvlayout::ReadLabel(b.data() + 1, b.size() - 1, l),
                ksvlayout::LayoutResult::kDamaged);
    }
  }
}

}  // namespace
