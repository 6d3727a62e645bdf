// A kernel for the exchange tests: records by KsvQuery code, a slot table, a call log and
// failures injected by call name ("Q25.0", "GetUser 3", "SetUser 1", "Params", ...).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config_image.h"
#include "kernel_exchange.h"
#include "ucf_bytes.h"

namespace ucf {

// Implements KernelPort in memory, so that exchange code can run against prepared data and be
// judged afterwards by what it called and stored. The queries, the parameter read and the slot
// calls go through Fail, which logs the name and returns the injected result. Reads are served
// from records, params, slots and tokenPort; writes land in written, slots and tokenPort.
// RecordingNotices takes the other side and collects what the code under test reports. A test
// fills the public fields first, then runs the code, then inspects the log, which keeps the order
// of the calls.
class FakeKernel : public KernelPort {
 public:
  bool present = true;
  std::map<uint16_t, std::vector<uint8_t>> records;  // read codes hold what reads return
  std::map<uint16_t, std::vector<uint8_t>> written;  // what writes stored, by write code
  int16_t tokenPort = -3;
  UserParameters params = UserParameters::Make(8, 10, 70);
  std::vector<Slot> slots = std::vector<Slot>(70);
  std::map<std::string, uint16_t> failures;
  std::vector<std::string> log;
  int marks = 0;
  std::vector<uint8_t> lastMark;
  std::map<uint16_t, std::string> statusTexts;  // KsvStatusText by status

  // Logs before it looks up, so a call that fails is counted too. The whole name must match:
  // "SetUser 1" fails slot 1 but not slot 10. An entry stays in the map, so the same call fails
  // each time.
  uint16_t Fail(const std::string& call) {
    log.push_back(call);
    auto it = failures.find(call);
    return it == failures.end() ? 0 : it->second;
  }

  void SetMark(const uint8_t* block, size_t length) override {
    ++marks;
    lastMark.assign(block, block + length);
    log.push_back("Mark");
  }
  std::string StatusText(uint16_t result) override {
    // Only the low byte selects the text: 0x0110 finds the entry for 0x10, which is 16.
    auto it = statusTexts.find(static_cast<uint16_t>(result & 0xFF));
    return it == statusTexts.end() ? std::string() : it->second;
  }
  bool Present() override { return present; }
  uint16_t Query(uint16_t code, uint16_t sub, uint8_t* buf, size_t len) override {
    uint16_t r = Fail("Q" + std::to_string(code) + "." + std::to_string(sub));
    if (r) return r;
    if (code == KSVQ_TOKEN_PORT) {
      if (sub == 0) {
        Put16(buf, static_cast<uint16_t>(tokenPort));
      } else {
        tokenPort = static_cast<int16_t>(Get16(buf));
      }
      return 0;
    }
    auto it = records.find(code);
    // The presence of a record decides the direction. A code without one counts as a write and its
    // buffer is stored, so a test must supply a record for each code it wants read.
    if (it != records.end()) {
      std::fill(buf, buf + len, 0);
      // A short record leaves zeros behind it and a long one is cut: 4 bytes read with len 10 give
      // six trailing zeros.
      std::copy(it->second.begin(), it->second.begin() + std::min(len, it->second.size()), buf);
    } else {
      written[code].assign(buf, buf + len);
    }
    return 0;
  }
  uint16_t GetUserParameters(uint8_t* buf) override {
    uint16_t r = Fail("Params");
    std::copy(params.raw.begin(), params.raw.end(), buf);
    return r;
  }
  uint16_t GetUser(uint16_t i, uint8_t* p) override { return GetPart(i, p, 0, 36, "GetUser"); }
  uint16_t GetUserGroupRecord(uint16_t i, uint8_t* p) override {
    // The three parts of a slot adjoin without overlapping: 0 to 35, 36 to 50 and 51 to 178.
    return GetPart(i, p, 51, 128, "GetUserGroupRecord");
  }
  uint16_t GetUserAccessRecord(uint16_t i, uint8_t* p) override {
    return GetPart(i, p, 36, 15, "GetUserAccessRecord");
  }
  uint16_t SetUser(uint16_t i, const uint8_t* p) override {
    return SetPart(i, p, 0, 36, "SetUser");
  }
  uint16_t SetUserGroupRecord(uint16_t i, const uint8_t* p) override {
    return SetPart(i, p, 51, 128, "SetUserGroupRecord");
  }
  uint16_t SetUserAccess(uint16_t i, const uint8_t* p) override {
    return SetPart(i, p, 36, 15, "SetUserAccess");
  }
  void EndService(uint16_t group) override {
    log.push_back(group == KSV_END_CONFIG ? "End A301" : "End AA01");
  }

  int Calls(const std::string& call) const {
    int n = 0;
    for (const std::string& s : log) n += s == call;
    return n;
  }
  // Matches by prefix, where Calls wants the whole name. The trailing blank matters: "SetUser "
  // counts "SetUser 5" but not "SetUserAccess 5".
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& s : log) n += s.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

 private:
  // A failed call leaves p as the caller had it. The index i must be below slots.size().
  uint16_t GetPart(uint16_t i, uint8_t* p, size_t off, size_t n, const char* name) {
    uint16_t r = Fail(std::string(name) + " " + std::to_string(i));
    if (!r) std::copy(slots[i].bytes.begin() + off, slots[i].bytes.begin() + off + n, p);
    return r;
  }
  uint16_t SetPart(uint16_t i, const uint8_t* p, size_t off, size_t n, const char* name) {
    uint16_t r = Fail(std::string(name) + " " + std::to_string(i));
    if (!r) std::copy(p, p + n, slots[i].bytes.begin() + off);
    return r;
  }
};

class RecordingNotices : public ExchangeNotices {
 public:
  std::vector<Msg> stops;
  std::vector<std::string> details;  // of StopWith, one per stop ("" for Stop)
  int noActive = 0;
  std::vector<std::string> kernelErrors;
  void Stop(Msg m) override {
    stops.push_back(m);
    // Keeps details as long as stops, so one index serves both.
    details.emplace_back();
  }
  void StopWith(Msg m, const std::string& detail) override {
    stops.push_back(m);
    details.push_back(detail);
  }
  void NoActiveConfiguration() override { ++noActive; }
  void KernelError(const std::string& text) override { kernelErrors.push_back(text); }
};

}  // namespace ucf
