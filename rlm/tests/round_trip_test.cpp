// Property: text retrieved in the rule-text layout parses without error and, stored again,
// gives back the same rule set (new-file sets) or the same rights of the class (labels).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "rlm_fake_ports.h"
#include "rlm_messages.h"
#include "rules_engine.h"

using namespace rlm;
using namespace rlm::testing;

namespace {

// The closing 0 stands for no access level, which lets Mask produce rights made of capabilities
// alone.
const std::uint16_t kLevels[] = {0x007F, 0x000B, 0x0009, 0x0008, 0x0003, 0x0001, 0x0200, 0};

// Source of random but repeatable test data. Each draw advances the one engine, so adding or
// reordering draws changes the data that follows for a given seed. The standard leaves the
// distribution's algorithm open, so another standard library may give different data for the same
// seed.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}
  // Both ends are included, which is why callers pass size - 1 as the upper end for an index.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[std::size_t(Int(0, int(v.size()) - 1))];
  }

  // A mask that RightsToText can write: an access level and/or capabilities, never 0.
  std::uint16_t Mask() {
    // Draws again when level 0 comes up without a capability, since a mask of 0 has no rights text
    // and its user would be lost from the written rule set.
    for (;;) {
      std::uint16_t m = kLevels[Int(0, 7)];
      if (Int(0, 3) == 0) m |= 0x8000;
      if (Int(0, 3) == 0) m |= 0x4000;
      if (m) return m;
    }
  }
  std::string Chars(const char* alphabet, int lo, int hi) {
    std::string s;
    int n = Int(lo, hi);
    std::size_t len = std::strlen(alphabet);
    for (int i = 0; i < n; ++i) s += alphabet[Int(0, int(len) - 1)];
    return s;
  }
  // A name pattern the grammar accepts as a stored object: CheckObjectName gives 1, the name
  // has a ".", and it does not begin with a character that starts another token.
  std::string Pattern() {
    const char* chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_^$~!#%&-{}@'`";
    for (;;) {
      std::string name = Chars(chars, 0, 7);
      std::string ext = "." + Chars(chars, 0, 3);
      // The base name has at most 7 characters before this, so the inserted "*" brings it to 8 at
      // most. The "?" on the next line replaces a character, possibly that "*", and leaves the
      // length alone.
      if (Int(0, 3) == 0) name.insert(std::size_t(Int(0, int(name.size()))), 1, '*');
      if (Int(0, 3) == 0 && !name.empty()) name[std::size_t(Int(0, int(name.size()) - 1))] = '?';
      std::string p = name + ext;
      // Filters by trial instead of building valid names only: a candidate the grammar would
      // refuse, or read as the start of another token, is thrown away and a new one drawn.
      if (CheckObjectName(p) == 1 && !std::strchr("!+-(&", p[0])) return p;
    }
  }
  std::vector<RosterEntry> RosterEntries() {
    // ANN comes first and is the current user in Machine; the tests rely on roster[0] being her.
    std::vector<RosterEntry> out{{"ANN", 4, 100}, {"ALL", 0, kUuidAll}};
    // ADMIN, OWNER and ALLOWNRS are not entries of the roster. Listing them here keeps the random
    // names from colliding with them.
    std::set<std::string> names{"ANN", "ALL", "ADMIN", "OWNER", "ALLOWNRS"};
    std::set<std::uint32_t> uuids{100, kUuidAll};
    while (out.size() < 14) {
      std::string n = Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1, 8);
      // The index runs from 1 to size - 2, so a blank falls inside the name and never at an end:
      // "ABC" can become "A C". Such names exercise the quoting.
      if (n.size() > 2 && Int(0, 4) == 0) n[std::size_t(Int(1, int(n.size()) - 2))] = ' ';
      bool group = Int(0, 4) == 0;
      // Groups get bit 0x40000000, and the mask 0xBFFFFFFF clears that same bit for the others.
      // The next line draws again if a user's value still counts as a group or as ALL.
      std::uint32_t uuid = group ? 0x40000000u + std::uint32_t(Int(0, 0xFFFFFF))
                                 : std::uint32_t(rng_()) & 0xBFFFFFFFu;
      if (!group && (IsGroupUuid(uuid) || uuid == kUuidAll)) continue;
      if (!names.insert(n).second || !uuids.insert(uuid).second) continue;
      out.push_back({n, std::uint8_t(group ? 0 : 4), uuid});
    }
    return out;
  }

 private:
  std::mt19937 rng_;
};

// One engine set-up with its fakes. The ports hold pointers to the members and the report function
// captures this, so a copy of a Machine would still work on the original's kernel, files and shown
// list.
struct Machine {
  EngineSettings settings;
  EnginePorts ports;
  FakeKernel kernel;
  FakeFiles files;
  std::vector<std::string> shown;

  explicit Machine(std::vector<RosterEntry> roster) {
    settings.currentPid = "ANN";
    settings.administrator = true;
    settings.roster = Roster(std::move(roster));
    settings.maxRuleSetLength = 4096;
    settings.maxLabelLength = 4096;
    ports.kernel = &kernel;
    ports.files = &files;
    ports.report = [this](const Report& r) {
      shown.push_back(RenderReport(r));
      // Yes/no questions are answered with yes, so a run goes on without input. The text is kept
      // in shown, where a test can see that something was reported.
      return r.buttons == Buttons::kYesNo ? Answer::kYes : Answer::kOk;
    };
  }
  std::string Run(std::uint16_t action, std::uint16_t command, TextLayout layout,
                  const std::string& text) {
    EngineRun run;
    run.action = action;
    run.command = command;
    run.layout = layout;
    run.text = text;
    RulesEngine(settings, ports, run);
    // Returns a copy, so a later run can't alter text already retrieved. If the run wrote no such
    // file, operator[] creates an empty one and the result is "".
    return files.files["C:\\DACRESP.$$$"];
  }
};

// Each line, the last one included, must end in "\r\n", because the search continues at end + 2.
// Empty text passes. ASSERT leaves just this function, so the calling test goes on after a
// failure.
void ExpectEveryLineParses(const std::string& text, std::uint16_t action) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    start = end + 2;
    RuleLine l;
    LineKind k;
    ASSERT_EQ(Parse(line, action, l, k), frame::kStatusSuccess) << "[" << line << "]";
  }
}

TEST(RoundTrip, NewFileRuleSetsStoredAgainAreTheSame) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator g(seed);
    std::vector<RosterEntry> roster = g.RosterEntries();
    Machine m(roster);
    const bool userClass = seed % 3 == 0;  // type 1: the current user's own rules
    const std::uint16_t action = userClass ? kUserActive : kPrivActive;
    const RuleClass cls = userClass ? RuleClass::kUser : RuleClass::kPrivileged;
    std::vector<RosterEntry> owners;
    for (const RosterEntry& e : roster)
      if (e.Loggable() || (!userClass && (e.Group() || e.All()))) owners.push_back(e);
    // Type 1 works on the current user's own rules, so its owner is fixed. The privileged class
    // may also have a group or ALL as owner.
    const RosterEntry owner = userClass ? roster[0] : g.Pick(owners);

    ksvlayout::RuleSet set;
    std::set<std::string> patterns;
    int entries = g.Int(0, 6);
    // Counts distinct patterns, not attempts, so a repeated pattern doesn't reduce the number of
    // entries.
    while (int(patterns.size()) < entries) {
      std::string p = g.Pattern();
      if (!patterns.insert(p).second) continue;
      int users = g.Int(1, 9);
      std::set<std::uint32_t> taken;
      for (int u = 0; u < users; ++u) {
        const RosterEntry& e = g.Pick(roster);
        // A user drawn twice for one pattern keeps the first mask. An entry can therefore have
        // fewer users than were drawn, but at least one.
        if (taken.insert(e.uuid).second)
          ksvlayout::SetUserRights(set, p, e.uuid, g.Mask(), m.settings.maxRuleSetLength);
      }
    }
    std::vector<std::uint8_t> original;
    ASSERT_EQ(ksvlayout::WriteRuleSet(set, original), ksvlayout::LayoutResult::kOk);
    m.kernel.active[{cls, owner.uuid}] = original;

    // The owner goes in as a list, quoted because its name may contain a blank.
    std::string text = m.Run(action, userClass ? 2460 : 2440, TextLayout::kRuleText,
                             "(" + QuoteName(owner.name) + ")");
    ASSERT_TRUE(m.shown.empty()) << m.shown[0];
    ExpectEveryLineParses(text, action);

    // Something else is in force now; storing the text replaces it.
    ksvlayout::RuleSet other;
    // Without a different set in force, a store that did nothing would leave the original in place
    // and pass.
    ksvlayout::SetUserRights(other, "OTHER.TXT", roster[0].uuid, 1, 4096);
    ksvlayout::WriteRuleSet(other, m.kernel.active[{cls, owner.uuid}]);
    m.Run(action, userClass ? 2490 : 2470, TextLayout::kReport, text);
    ASSERT_TRUE(m.shown.empty()) << m.shown[0] << "\n" << text;
    // Storing the text of an empty set must remove the owner's entry; an empty block left in the
    // map would fail here.
    if (set.entries.empty()) {
      EXPECT_EQ(m.kernel.active.count({cls, owner.uuid}), 0u) << text;
    } else {
      // Compares the bytes, so the order of entries and users has to survive the trip as well as
      // the rights.
      EXPECT_EQ(m.kernel.active[std::make_pair(cls, owner.uuid)], original) << text;
    }
  }
}

TEST(RoundTrip, LabelRightsStoredAgainAreTheSame) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator g(seed);
    std::vector<RosterEntry> roster = g.RosterEntries();
    Machine m(roster);
    const bool priv = seed % 2 == 0;
    // Must be upper case, because the test uses it directly as a key of kernel.labels, while the
    // kernel upper-cases the path before its lookup.
    const std::string path = "C:\\WORK\\F" + std::to_string(seed) + ".TXT";
    m.files.AddFile(path);

    ksvlayout::Label label = ksvlayout::EmptyLabel();
    label.capabilities = ksvlayout::MakeCapabilities({{roster[0].uuid, 0}});
    int records = g.Int(1, 20);
    for (int i = 0; i < records; ++i) {
      std::uint32_t uuid = g.Pick(roster).uuid;
      // Each class gets a random mask or 0, independently, so records arise that have rights in
      // one class and none in the other.
      ksvlayout::SetLabelRights(label, uuid, true, g.Int(0, 1) ? g.Mask() : 0);
      ksvlayout::SetLabelRights(label, uuid, false, g.Int(0, 1) ? g.Mask() : 0);
    }
    ksvlayout::RebuildLabel(label);
    ksvlayout::WriteLabel(label, m.kernel.labels[path]);

    const std::uint16_t action = priv ? kPrivApplied : kUserApplied;
    std::string text = m.Run(action, priv ? 2500 : 2510, TextLayout::kRuleText, path);
    ExpectEveryLineParses(text, action);

    ksvlayout::Label cleared = label;
    // Clears the masks of the tested class only. Storing the text has to bring them back and leave
    // the other class as it was; the comparison of whole records below checks both.
    for (auto& r : cleared.records) (priv ? r.privMask : r.userMask) = 0;
    ksvlayout::RebuildLabel(cleared);
    ksvlayout::WriteLabel(cleared, m.kernel.labels[path]);
    m.shown.clear();
    m.Run(action, priv ? 2520 : 2530, TextLayout::kReport, text);

    ksvlayout::Label back;
    ASSERT_EQ(ksvlayout::ReadLabel(m.kernel.labels[path], back), ksvlayout::LayoutResult::kOk);
    EXPECT_EQ(back.records, label.records) << text;
    EXPECT_EQ(back.capabilities, label.capabilities);
  }
}

}  // namespace
