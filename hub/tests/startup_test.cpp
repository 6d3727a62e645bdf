// The start-up checks from a table of kernel answers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "hub_messages.h"
#include "hub_startup.h"
#include "ksv_codes.h"

namespace hub {
namespace {

class FakeStartup : public StartupPorts {
 public:
  FakeStartup() {
    std::memcpy(configInfo, "DEMO-CONFIG", 11);
    configInfo[17] = 1;
    session[17] = 1;
    session[19] = 0x30;
    plexa[0] = 4;
    std::memcpy(plexa + 12, "QSP-00001", 9);
    std::memcpy(plexa + 22, "Quandrel Security Product", 25);
    std::memcpy(user, "SYSADM", 6);
  }
  std::uint8_t Query(std::uint16_t code, std::uint8_t* buffer) override {
    calls += "q" + std::to_string(code) + " ";
    if (statuses.count(code)) return statuses[code];
    if (code == KSVQ_GET_CONFIG_INFO) std::memcpy(buffer, configInfo, 18);
    if (code == KSVQ_GET_SESSION) std::memcpy(buffer, session, 25);
    if (code == KSVQ_GET_PLEXA_INFO) std::memcpy(buffer, plexa, 73);
    if (code == KSVQ_GET_CONFIG) std::memcpy(buffer, config, 28);
    return KSV_OK;
  }
  std::uint8_t GetUser(std::uint16_t slot, std::uint8_t* record) override {
    calls += "user" + std::to_string(slot) + " ";
    std::memcpy(record, user, 36);
    return userStatus;
  }
  void EndService(std::uint16_t code) override { calls += "end" + std::to_string(code) + " "; }
  bool KernelPresent() override { return present; }
  void Message(std::uint16_t message, std::uint8_t) override {
    shown += std::to_string(message) + " ";
  }
  void KernelStatus(std::uint8_t status) override {
    shown += "status" + std::to_string(status) + " ";
  }

  std::uint8_t configInfo[18] = {}, session[25] = {}, plexa[73] = {}, config[28] = {},
               user[36] = {};
  std::map<std::uint16_t, std::uint8_t> statuses;
  std::uint8_t userStatus = KSV_OK;
  bool present = true;
  std::string calls, shown;
};

TEST(Startup, AnAdministratorRunsWithTheFactsOfTheHeader) {
  FakeStartup f;
  StartupResult r = RunStartupChecks(f);
  EXPECT_TRUE(r.run);
  EXPECT_TRUE(r.administrator);
  EXPECT_TRUE(r.buildAllowed);
  EXPECT_EQ(f.shown, "");
  // The whole string is compared, so an extra, missing or reordered call fails the test.
  EXPECT_EQ(f.calls, "q26 q28 q19 q25 end41729 user1 end43521 ");
  EXPECT_EQ(r.facts.administrator, "SYSADM");
  EXPECT_EQ(r.facts.installation, "QSP-00001");
  EXPECT_EQ(r.facts.configuration, "DEMO-CONFIG");
  EXPECT_EQ(r.facts.productType, 4);
}

TEST(Startup, DecisionsFromTable) {
  struct Case {
    const char* name;
    void (*setup)(FakeStartup&);
    bool run, buildAllowed;
    const char* shown;
  } cases[] = {
      {"kernel absent", [](FakeStartup& f) { f.statuses[KSVQ_GET_CONFIG_INFO] = 2; }, false, false,
       "status2 "},
      {"not configured", [](FakeStartup& f) { f.configInfo[17] = 0; }, false, false, "4088 "},
      {"session unreadable", [](FakeStartup& f) { f.statuses[KSVQ_GET_SESSION] = 5; }, false, false,
       "status5 "},
      {"wrong product", [](FakeStartup& f) { f.plexa[0] = 3; }, false, false, "4089 "},
      {"user record unreadable", [](FakeStartup& f) { f.userStatus = 3; }, false, true, "status3 "},
      {"user class", [](FakeStartup& f) { f.session[19] = 0x20; }, false, true, "4083 "},
      {"guest", [](FakeStartup& f) { f.session[19] = 0x10; }, false, true, "4083 "},
      {"security officer", [](FakeStartup& f) { f.session[19] = 0x40; }, true, true, ""},
      {"build not allowed", [](FakeStartup& f) { f.config[25] = 0x80; }, true, false, ""},
      {"other bits of byte 25", [](FakeStartup& f) { f.config[25] = 0x7F; }, true, true, ""},
      {"kernel not answering", [](FakeStartup& f) { f.present = false; }, true, false, "5009 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStartup f;
    c.setup(f);
    StartupResult r = RunStartupChecks(f);
    EXPECT_EQ(r.run, c.run);
    if (c.run || std::string(c.shown) == "4083 ") EXPECT_EQ(r.buildAllowed, c.buildAllowed);
    EXPECT_EQ(f.shown, c.shown);
  }
}

// Every early end after a query of the configuration service ends that service first.
TEST(Startup, EveryEarlyEndEndsTheConfigurationService) {
  struct Case {
    const char* name;
    void (*setup)(FakeStartup&);
    const char* calls;
  } cases[] = {
      {"configuration info unreadable",
       [](FakeStartup& f) { f.statuses[KSVQ_GET_CONFIG_INFO] = 2; }, "q26 end41729 "},
      {"not configured", [](FakeStartup& f) { f.configInfo[17] = 0; }, "q26 end41729 "},
      {"session unreadable", [](FakeStartup& f) { f.statuses[KSVQ_GET_SESSION] = 5; },
       "q26 q28 end41729 "},
      {"product info unreadable", [](FakeStartup& f) { f.statuses[KSVQ_GET_PLEXA_INFO] = 5; },
       "q26 q28 q19 end41729 "},
      {"wrong product", [](FakeStartup& f) { f.plexa[0] = 3; }, "q26 q28 q19 end41729 "},
      {"configuration unreadable", [](FakeStartup& f) { f.statuses[KSVQ_GET_CONFIG] = 5; },
       "q26 q28 q19 q25 end41729 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStartup f;
    c.setup(f);
    EXPECT_FALSE(RunStartupChecks(f).run);
    EXPECT_EQ(f.calls, c.calls);
  }
}

}  // namespace
}  // namespace hub
