// Replays the corrupt and fuzz-found inputs of rlm/tests/fixtures through the fuzz entry.
#include <gtest/gtest.h>

#include "fixture.h"
#include "rlm_fuzz_one.h"

#include "kRlmFixtures.inc"  // kRlmFixtures: {name, hex text}, from fixtures/*.hex

namespace {

using suite_test::HexFixtureBytes;

// Runs the stored inputs through the same entry as the fuzzer, then checks that the corrupt rule
// sets and labels are refused as damaged and not merely survived.
TEST(FuzzFixtures, ReplayWithoutCrash) {
  ASSERT_GT(sizeof(kRlmFixtures) / sizeof(kRlmFixtures[0]), 0u);
  for (const auto& f : kRlmFixtures) {
    SCOPED_TRACE(f.name);
    std::vector<std::uint8_t> bytes = HexFixtureBytes(f.text);
    // FuzzOne returns at once on empty input, so a fixture without bytes would pass without
    // testing anything.
    ASSERT_FALSE(bytes.empty());
    rlm::FuzzOne(bytes.data(), bytes.size());
  }
}

TEST(FuzzFixtures, CorruptLayoutsAreDamaged) {
  for (const auto& f : kRlmFixtures) {
    std::vector<std::uint8_t> b = HexFixtureBytes(f.text);
    // Only picks 9 and 10 hold a binary layout. Fixtures named "crash..." need only survive the
    // replay.
    if (b.empty() || (b[0] != 9 && b[0] != 10) || std::string(f.name).rfind("crash", 0) == 0)
      continue;
    SCOPED_TRACE(f.name);
    if (b[0] == 9) {
      ksvlayout::RuleSet s;
      // Skips the pick byte, as FuzzOne does.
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
