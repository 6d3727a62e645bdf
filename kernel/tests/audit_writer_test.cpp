// Audit records of the kernel's own events, read back with the audit log reader.
#include <gtest/gtest.h>

#include "audit_record.h"
#include "audit_writer.h"

using namespace kstore;
using namespace ksvlayout;

TEST(AuditWriter, LogPathFollowsTheAuditSwitch) {
    KernelState s;
    SlotTable t;
    MakeDemo(s, t, "C:\\KSV");
    EXPECT_EQ(AuditLogPath(s), "C:\\KSV\\AUDIT.LOG");
    s.records[27][0] &= ~0x01;  // auditing off
    EXPECT_EQ(AuditLogPath(s), "");
    s.records[27][0] |= 0x01;
    std::fill(s.records[27].begin() + 2, s.records[27].end(), 0);
    EXPECT_EQ(AuditLogPath(s), "C:\\AUDIT.LOG");
    s.configured = false;
    EXPECT_EQ(AuditLogPath(s), "");
}

TEST(AuditWriter, EventsReadBackAsTheirRecords) {
    KernelState s;
    SlotTable t;
    MakeDemo(s, t, "C:\\KSV");
    KernelTime now{615, 16000, 42};
    ASSERT_EQ(Logon(s, t, "ALICE", now), 0);
    std::string log = AuditEventBytes(AuditEvent::Logon, s, t, "", now, true) +
                      AuditEventBytes(AuditEvent::Locked, s, t, "", now, false) +
                      AuditEventBytes(AuditEvent::FailedLogon, s, t, "MALLORY", now, false) +
                      AuditEventBytes(AuditEvent::Logoff, s, t, "", now, false);
    AuditMemorySource src(log.data(), log.size());
    AuditReader reader(src);
    AuditRecord r;
    struct Want { std::uint16_t type; bool failed; std::vector<std::string> lines; } want[] = {
        {42, false, {}},
        {0, false, {"ALICE", "Alice Archer", "200", "DEMO-CONFIG", "QSP-00001"}},
        {8, false, {}},
        {4, true, {"MALLORY"}},
        {1, false, {"ALICE"}},
    };
    for (const Want &w : want) {
        ASSERT_TRUE(reader.ReadAuditRecord(r)) << "type " << w.type;
        EXPECT_EQ(r.type, w.type);
        EXPECT_EQ(reader.failed(), w.failed) << "type " << w.type;
        ASSERT_EQ(r.lineCount, w.lines.size()) << "type " << w.type;
        for (std::size_t i = 0; i < w.lines.size(); ++i) EXPECT_EQ(r.Line(i + 1), w.lines[i]);
        KernelTimeBytes b = r.Time();
        EXPECT_EQ(DecodeKernelTime(b.data()).day, 16000);
        EXPECT_EQ(DecodeKernelTime(b.data()).minutes, 615);
    }
    EXPECT_FALSE(reader.ReadAuditRecord(r));
}
