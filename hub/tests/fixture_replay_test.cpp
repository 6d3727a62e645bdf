// Replays the directive files kept as fixtures (tests/fixtures/*.drt and the fuzzer's seeds)
// through the fuzz case, so an input that once broke the checker stays covered.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>

#include "hub_fuzz_one.h"

namespace {

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.substr(n.size() - 4) == ".drt") out.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  return out;
}

TEST(FixtureReplay, EveryDirectiveFixtureRunsThroughTheChecker) {
  std::vector<std::string> files = Files(HUB_FIXTURE_DIR);
  ASSERT_FALSE(files.empty());
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    hub::FuzzDirectives(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
