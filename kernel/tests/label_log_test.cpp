// The label log: records cut at every byte, damage of the whole log or of one key, later
// records replacing earlier ones, and the index against a plain map over many keys.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "label_log.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

LabelEntry Entry(const std::string& key, std::uint32_t uuid,
                 std::uint16_t flags = KSV_LABEL_LOCAL) {
  Label l = EmptyLabel();
  l.records = {{uuid, 0, 0x0003}};
  LabelEntry e;
  e.key = key;
  e.flags = flags;
  EXPECT_EQ(WriteLabel(l, e.label), LayoutResult::kOk);
  return e;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The uuid of the first record of key's label; 0 none, -1 damaged.
long UuidOf(const LabelLog& log, const std::string& key) {
  LabelEntry e;
  LabelLog::Found f = log.Find(key, e);
  if (f == LabelLog::Found::None) return 0;
  if (f == LabelLog::Found::Damaged) return -1;
  Label l;
  EXPECT_EQ(ReadLabel(e.label, l), LayoutResult::kOk);
  EXPECT_EQ(e.key, key);
  return l.records.empty() ? 0 : static_cast<long>(l.records[0].uuid);
}

}  // namespace

TEST(LabelLog, HeaderCarriesItsIdAndRefusesEveryOtherFile) {
  Bytes h = LabelLogHeader(0x1122334455667788ull);
  ASSERT_EQ(h.size(), kLabelLogHeaderSize);
  std::uint64_t id = 0;
  ASSERT_TRUE(ReadLabelLogHeader(h.data(), h.size(), id));
  EXPECT_EQ(id, 0x1122334455667788ull);
  EXPECT_FALSE(ReadLabelLogHeader(h.data(), h.size() - 1, id));
  for (std::size_t at : {0u, 4u, 6u, 8u, 16u, 20u}) {
    Bytes bad = h;
    bad[at] ^= 1;
    EXPECT_FALSE(ReadLabelLogHeader(bad.data(), bad.size(), id)) << "byte " << at;
  }
}

TEST(LabelLog, ARecordCutAnywhereIsLeftOutUntilItIsWhole) {
  Bytes a = LabelSetRecord(Entry("C:\\A", 201)), b = LabelSetRecord(Entry("C:\\B", 202)),
        c = LabelDropRecord("C:\\A");
  Bytes all = Cat({a, b, c});
  for (std::size_t cut = 0; cut <= all.size(); ++cut) {
    LabelLog log;
    log.Reset(7);
    LabelLog::Scan s = log.Append(all.data(), cut);
    std::size_t whole = cut >= all.size()            ? all.size()
                        : cut >= a.size() + b.size() ? a.size() + b.size()
                        : cut >= a.size()            ? a.size()
                                                     : 0;
    EXPECT_EQ(s, whole == cut ? LabelLog::Scan::Whole : LabelLog::Scan::TornTail) << "cut " << cut;
    EXPECT_EQ(log.end(), kLabelLogHeaderSize + whole) << "cut " << cut;
    EXPECT_EQ(UuidOf(log, "C:\\A"), whole >= a.size() && whole < all.size() ? 201 : 0)
        << "cut " << cut;
    EXPECT_EQ(UuidOf(log, "C:\\B"), whole >= a.size() + b.size() ? 202 : 0) << "cut " << cut;
    // The rest, read again from end(), completes the log.
    EXPECT_EQ(log.Append(all.data() + whole, all.size() - whole), LabelLog::Scan::Whole);
    EXPECT_EQ(UuidOf(log, "C:\\A"), 0);
    EXPECT_EQ(UuidOf(log, "C:\\B"), 202);
  }
}

TEST(LabelLog, HostileRecordsDamageTheLogOrOnlyTheirKey) {
  Bytes good = LabelSetRecord(Entry("C:\\GOOD", 201));
  auto withBody = [](Bytes body) {  // a record of any body, with a right checksum
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(body.size()));
    w.U32(0);
    w.Raw(body);
    Bytes r = w.take();
    Put32(r.data() + 4, Crc32(Crc32(0, r.data(), 4), r.data() + 8, body.size()));
    return r;
  };
  Bytes flipped = LabelSetRecord(Entry("C:\\X", 202));
  flipped[12] ^= 0x40;
  Bytes longLength = good;
  Put32(longLength.data(), static_cast<std::uint32_t>(kLabelRecordMax + 1));
  Bytes zeroLength = good;
  Put32(zeroLength.data(), 0);
  struct Case {
    const char* what;
    Bytes bytes;
    LabelLog::Scan scan;
    long good;  // UuidOf GOOD afterwards
  } cases[] = {
      {"a flipped byte in a whole record", Cat({good, flipped, good}), LabelLog::Scan::Damaged, -1},
      {"a flipped byte in the last record", Cat({good, flipped}), LabelLog::Scan::Damaged, -1},
      {"a length beyond the largest record", Cat({good, longLength, good}), LabelLog::Scan::Damaged,
       -1},
      {"a length of zero before more bytes", Cat({good, zeroLength}), LabelLog::Scan::Damaged, -1},
      {"zeros after the last record", Cat({good, Bytes(300, 0)}), LabelLog::Scan::TornTail, 201},
      {"an unknown op", Cat({good, withBody({9, 1, 0, 'X', 0, 0})}), LabelLog::Scan::Damaged, -1},
      {"an empty key", Cat({good, withBody({1, 0, 0, 0, 0})}), LabelLog::Scan::Damaged, -1},
      {"a key running past the body", Cat({good, withBody({2, 9, 0, 'X'})}),
       LabelLog::Scan::Damaged, -1},
      {"a drop record with more bytes", Cat({good, withBody({2, 1, 0, 'X', 0})}),
       LabelLog::Scan::Damaged, -1},
      {"a set record without flags", Cat({good, withBody({1, 1, 0, 'X'})}), LabelLog::Scan::Damaged,
       -1},
      {"a set record without its name's length", Cat({good, withBody({1, 1, 0, 'X', 0})}),
       LabelLog::Scan::Damaged, -1},
      {"a name running past the body", Cat({good, withBody({1, 1, 0, 'X', 9, 0, 'N', 0, 0})}),
       LabelLog::Scan::Damaged, -1},
      {"a name without flags after it", Cat({good, withBody({1, 1, 0, 'X', 1, 0, 'N', 0})}),
       LabelLog::Scan::Damaged, -1},
      {"a name longer than 1,024 characters", Cat({good, withBody([] {
                                                     Bytes b = {1, 1, 0, 'X', 0x01, 0x04};
                                                     b.resize(b.size() + 1025 + 2 + 8, 'N');
                                                     return b;
                                                   }())}),
       LabelLog::Scan::Damaged, -1},
      {"a label that is no label", Cat({good, withBody({1, 1, 0, 'X', 0, 0, 7, 7, 7})}),
       LabelLog::Scan::Whole, 201},
  };
  for (const Case& c : cases) {
    LabelLog log;
    log.Reset(1);
    EXPECT_EQ(log.Append(c.bytes), c.scan) << c.what;
    EXPECT_EQ(UuidOf(log, "C:\\GOOD"), c.good) << c.what;
    EXPECT_EQ(log.damaged(), c.scan == LabelLog::Scan::Damaged) << c.what;
  }
  // A key whose label is damaged answers so, and a later whole label heals it.
  LabelLog log;
  log.Reset(1);
  ASSERT_EQ(log.Append(Cat({good, withBody({1, 1, 0, 'X', 0, 0, 7, 7, 7})})),
            LabelLog::Scan::Whole);
  EXPECT_EQ(UuidOf(log, "X"), -1);
  ASSERT_EQ(log.Append(LabelSetRecord(Entry("X", 203))), LabelLog::Scan::Whole);
  EXPECT_EQ(UuidOf(log, "X"), 203);
}

TEST(LabelLog, LaterRecordsReplaceEarlierOnesAndTheRewrittenLogHoldsOnlyThoseInForce) {
  LabelLog log;
  log.Reset(5);
  ASSERT_EQ(
      log.Append(Cat({LabelSetRecord(Entry("C:\\A", 201)), LabelSetRecord(Entry("C:\\B", 202, 0)),
                      LabelSetRecord(Entry("C:\\A", 203)), LabelDropRecord("C:\\B"),
                      LabelDropRecord("C:\\NEVER"), LabelSetRecord(Entry("C:\\C", 204, 0))})),
      LabelLog::Scan::Whole);
  EXPECT_EQ(log.count(), 2u);
  EXPECT_EQ(UuidOf(log, "C:\\A"), 203);
  EXPECT_EQ(UuidOf(log, "C:\\B"), 0);
  EXPECT_EQ(UuidOf(log, "c:\\a"), 0);  // keys are compared as they are (callers upper-case them)
  LabelEntry e;
  ASSERT_EQ(log.Find("C:\\C", e), LabelLog::Found::Label);
  EXPECT_EQ(e.flags, 0);
  Bytes re = log.Rewritten(6);
  EXPECT_EQ(re.size(), kLabelLogHeaderSize + log.liveBytes());
  std::uint64_t id = 0;
  ASSERT_TRUE(ReadLabelLogHeader(re.data(), re.size(), id));
  EXPECT_EQ(id, 6u);
  LabelLog again;
  again.Reset(id);
  ASSERT_EQ(again.Append(re.data() + kLabelLogHeaderSize, re.size() - kLabelLogHeaderSize),
            LabelLog::Scan::Whole);
  EXPECT_EQ(again.count(), 2u);
  EXPECT_EQ(UuidOf(again, "C:\\A"), 203);
  EXPECT_EQ(UuidOf(again, "C:\\C"), 204);
  EXPECT_EQ(again.liveBytes(), log.liveBytes());

  // Written anew with a last record, as if it had been appended first.
  struct Last {
    Bytes record;
    long a, c, d;  // UuidOf A, C and D in the log written anew
  } lasts[] = {{LabelSetRecord(Entry("C:\\A", 205)), 205, 204, 0},
               {LabelDropRecord("C:\\C"), 203, 0, 0},
               {LabelSetRecord(Entry("C:\\D", 206)), 203, 204, 206},
               {LabelDropRecord("C:\\NEVER"), 203, 204, 0}};
  for (const Last& l : lasts) {
    Bytes w = log.Rewritten(7, l.record);
    LabelLog back;
    back.Reset(7);
    ASSERT_EQ(back.Append(w.data() + kLabelLogHeaderSize, w.size() - kLabelLogHeaderSize),
              LabelLog::Scan::Whole);
    EXPECT_EQ(UuidOf(back, "C:\\A"), l.a);
    EXPECT_EQ(UuidOf(back, "C:\\C"), l.c);
    EXPECT_EQ(UuidOf(back, "C:\\D"), l.d);
    LabelLog appended = again;
    appended.Append(l.record);
    EXPECT_EQ(back.count(), appended.count());
    EXPECT_EQ(back.liveBytes(), appended.liveBytes());
  }
}

TEST(LabelLog, ManyKeysSetAndDroppedInAnyOrderMatchAPlainMap) {
  std::mt19937 rng(42);
  LabelLog log;
  log.Reset(1);
  std::map<std::string, long> model;
  for (int step = 0; step < 40000; ++step) {
    std::string key = "C:\\D\\F" + std::to_string(rng() % 3000);
    if (rng() % 3 == 0) {
      ASSERT_EQ(log.Append(LabelDropRecord(key)), LabelLog::Scan::Whole);
      model.erase(key);
    } else {
      long v = 1000 + static_cast<long>(rng() % 1000);
      ASSERT_EQ(log.Append(LabelSetRecord(Entry(key, static_cast<std::uint32_t>(v)))),
                LabelLog::Scan::Whole);
      model[key] = v;
    }
  }
  EXPECT_EQ(log.count(), model.size());
  for (int k = 0; k < 3000; ++k) {
    std::string key = "C:\\D\\F" + std::to_string(k);
    auto it = model.find(key);
    ASSERT_EQ(UuidOf(log, key), it == model.end() ? 0 : it->second) << key;
  }
}

// Identity keys under many names and creation times, set, renamed, replaced by a later file of
// the same index and dropped in any order: the name index (KeyOfName) and the creation times
// in force (AnyMadeAt) match a plain model, across the growth of their tables; so does the same
// log taken in at once (its records then applied in the order of the tables' slots).
TEST(LabelLog, NamesAndCreationTimesOfManyIdentityKeysMatchAPlainModel) {
  std::mt19937 rng(7);
  LabelLog log;
  log.Reset(1);
  struct InForce {
    std::uint64_t created;
    long record;
  };
  struct Named {
    std::uint64_t index, created;
    long record;
  };
  std::map<std::uint64_t, InForce> labels;  // file index -> its label's record
  std::map<std::string, Named> names;       // name -> its last set record
  auto name = [](unsigned n) { return "C:\\D\\F" + std::to_string(n) + ".TXT"; };
  Bytes all;
  for (long step = 0; step < 30000; ++step) {
    std::uint64_t index = rng() % 2500, created = 1 + rng() % 400;
    Bytes record;
    if (rng() % 4 == 0) {
      record = LabelDropRecord(FileIdentityKey(5, index, created));
      labels.erase(index);
    } else {
      LabelEntry e = Entry(FileIdentityKey(5, index, created), 1000);
      e.name = name(rng() % 3000);
      record = LabelSetRecord(e);
      labels[index] = InForce{created, step};
      names[e.name] = Named{index, created, step};
    }
    ASSERT_EQ(log.Append(record), LabelLog::Scan::Whole);
    all.insert(all.end(), record.begin(), record.end());
  }
  ASSERT_EQ(log.count(), labels.size());
  LabelLog whole;
  whole.Reset(1);
  ASSERT_EQ(whole.Append(std::move(all)), LabelLog::Scan::Whole);
  ASSERT_EQ(whole.count(), labels.size());
  for (unsigned n = 0; n < 3100; ++n) {
    auto it = names.find(name(n));
    for (std::uint64_t created : {std::uint64_t{1}, std::uint64_t{1 + n % 400u}}) {
      bool inForce = it != names.end() && it->second.created == created &&
                     labels.count(it->second.index) &&
                     labels[it->second.index].record == it->second.record;
      for (const LabelLog* l : {&log, &whole}) {
        std::string key;
        ASSERT_EQ(l->KeyOfName(name(n), created, key), inForce) << name(n) << " " << created;
        if (inForce) {
          EXPECT_EQ(key, FileIdentityKey(5, it->second.index, created));
        }
      }
    }
  }
  for (std::uint64_t created = 0; created < 420; ++created) {
    bool any = false;
    for (const auto& l : labels) any = any || l.second.created == created;
    ASSERT_EQ(log.AnyMadeAt(created), any) << created;
    ASSERT_EQ(whole.AnyMadeAt(created), any) << created;
  }
}

// A file's identity as a key, the name kept beside it for display, a log of the earlier format
// kept by path (its key is its name), and a log written anew without the labels its caller
// finds stale.
TEST(LabelLog, IdentityKeysCarryTheFileNameAndStaleLabelsAreLeftOutWhenWrittenAnew) {
  std::string id = FileIdentityKey(0x5A000000u, 0x0000000100A72061ull, 0x01DD97D900A052D3ull);
  ASSERT_EQ(id.size(), kFileIdentitySize);
  std::uint32_t volume = 0;
  std::uint64_t index = 0, created = 0;
  ASSERT_TRUE(ReadFileIdentityKey(id, volume, index, created));
  EXPECT_EQ(volume, 0x5A000000u);
  EXPECT_EQ(index, 0x0000000100A72061ull);
  EXPECT_EQ(created, 0x01DD97D900A052D3ull);
  EXPECT_FALSE(ReadFileIdentityKey(id.substr(1), volume, index, created));
  // The same index with another creation time is another file.
  EXPECT_NE(FileIdentityKey(0x5A000000u, 0x0000000100A72061ull, 0x01DD97D900A052D4ull), id);

  LabelEntry a = Entry(id, 201), b = Entry(FileIdentityKey(1, 2, 3), 202, 0);
  a.name = "C:\\DATA\\A.TXT";
  b.name = "C:\\DATA\\B.TXT";
  LabelLog log;
  log.Reset(9);
  ASSERT_EQ(log.Append(Cat({LabelSetRecord(a), LabelSetRecord(b)})), LabelLog::Scan::Whole);
  LabelEntry e;
  ASSERT_EQ(log.Find(id, e), LabelLog::Found::Label);
  EXPECT_EQ(e.name, a.name);
  EXPECT_EQ(e.label, a.label);
  // A name the log holds gives its key only for a file of the same creation time, and only
  // while that record is the label in force; a creation time no label has needs no look-up.
  std::string key;
  EXPECT_TRUE(log.KeyOfName(a.name, 0x01DD97D900A052D3ull, key));
  EXPECT_EQ(key, id);
  EXPECT_FALSE(log.KeyOfName(a.name, 0x01DD97D900A052D4ull, key));
  EXPECT_FALSE(log.KeyOfName("C:\\DATA\\OTHER.TXT", 0x01DD97D900A052D3ull, key));
  EXPECT_TRUE(log.AnyMadeAt(0x01DD97D900A052D3ull));
  EXPECT_TRUE(log.AnyMadeAt(3));
  EXPECT_FALSE(log.AnyMadeAt(4));
  LabelLog dropped = log;
  ASSERT_EQ(dropped.Append(LabelDropRecord(id)), LabelLog::Scan::Whole);
  EXPECT_FALSE(dropped.KeyOfName(a.name, 0x01DD97D900A052D3ull, key));
  EXPECT_FALSE(dropped.AnyMadeAt(0x01DD97D900A052D3ull));
  LabelEntry renamed = a;
  renamed.name = "C:\\DATA\\RENAMED.TXT";
  LabelLog moved = log;
  ASSERT_EQ(moved.Append(LabelSetRecord(renamed)), LabelLog::Scan::Whole);
  EXPECT_FALSE(moved.KeyOfName(a.name, 0x01DD97D900A052D3ull, key));
  EXPECT_TRUE(moved.KeyOfName(renamed.name, 0x01DD97D900A052D3ull, key));
  EXPECT_TRUE(moved.AnyMadeAt(0x01DD97D900A052D3ull));

  std::vector<LabelEntry> all = log.Entries();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].name, b.name);
  EXPECT_EQ(all[1].flags, 0);

  Bytes kept = log.Rewritten(10, {}, [&](const std::string& key, const std::string& name) {
    EXPECT_EQ(key == id, name == a.name);
    return key != id;
  });
  LabelLog back;
  back.Reset(10);
  ASSERT_EQ(back.Append(kept.data() + kLabelLogHeaderSize, kept.size() - kLabelLogHeaderSize),
            LabelLog::Scan::Whole);
  EXPECT_EQ(back.count(), 1u);
  EXPECT_EQ(UuidOf(back, id), 0);
  EXPECT_EQ(UuidOf(back, b.key), 202);

  // Version 3: the key is the path, there is no name; the entries name the file by its key.
  std::uint64_t logId = 0;
  std::uint16_t version = 0;
  Bytes old = LabelLogHeader(11, kLabelLogPathVersion);
  ASSERT_TRUE(ReadLabelLogHeader(old.data(), old.size(), logId, &version));
  EXPECT_EQ(version, kLabelLogPathVersion);
  Bytes current = LabelLogHeader(11);
  ASSERT_TRUE(ReadLabelLogHeader(current.data(), current.size(), logId, &version));
  EXPECT_EQ(version, kLabelLogVersion);
  LabelLog path;
  path.Reset(11, kLabelLogPathVersion);
  ASSERT_EQ(path.Append(LabelSetRecord(Entry("C:\\OLD.TXT", 204), kLabelLogPathVersion)),
            LabelLog::Scan::Whole);
  all = path.Entries();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].key, "C:\\OLD.TXT");
  EXPECT_EQ(all[0].name, "C:\\OLD.TXT");
  // A record of one format read as the other is refused or damages only its own label.
  LabelLog wrong;
  wrong.Reset(12, kLabelLogPathVersion);
  wrong.Append(LabelSetRecord(a));
  EXPECT_NE(UuidOf(wrong, id), 201);
}
