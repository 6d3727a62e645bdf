// Replays the directive files kept as fixtures (tests/fixtures/*.drt and the fuzzer's seeds)
// through the fuzz case, so an input that once broke the checker stays covered.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "hub_fuzz_one.h"
#include "kHubFixtures.inc"  // kHubFixtures: the files of tests/fixtures/*.drt

namespace {

TEST(FixtureReplay, EveryDirectiveFixtureRunsThroughTheChecker) {
  ASSERT_GT(sizeof(kHubFixtures) / sizeof(kHubFixtures[0]), 0u);
  for (const suite_test::Fixture& f : kHubFixtures) {
    SCOPED_TRACE(f.name);
    const std::string bytes(f.text, f.size);
    hub::FuzzDirectives(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
