#include "logoff.h"

#include <gtest/gtest.h>

#include <string>

namespace signout {
namespace {

// Records the calls in order: "k1" / "k2" for the kernel sub-codes, "W" for Windows.
class FakePort : public LogoffPort {
 public:
  explicit FakePort(bool windowsEnds) : windowsEnds_(windowsEnds) {}
  std::uint8_t EndSessionQuery(std::uint16_t sub) override {
    calls += "k" + std::to_string(sub) + " ";
    return 0;
  }
  bool EndWindows() override {
    calls += "W ";
    return windowsEnds_;
  }
  std::string calls;

 private:
  bool windowsEnds_;
};

TEST(Logoff, KernelIsToldBeforeAndAfterARefusal) {
  struct Case {
    bool windowsEnds;
    const char* calls;
    LogoffOutcome outcome;
  };
  const Case cases[] = {
      {true, "k1 W ", LogoffOutcome::kWindowsEnding},
      {false, "k1 W k2 ", LogoffOutcome::kRefused},
  };
  for (const Case& c : cases) {
    FakePort port(c.windowsEnds);
    EXPECT_EQ(RunLogoff(port), c.outcome);
    EXPECT_EQ(port.calls, c.calls);
  }
}

}  // namespace
}  // namespace signout
