// The fleet database under Wine, through auditact.exe, against SQLite and a PostgreSQL of the
// test run's own (FLEET_PG_SOCKET, started by the fixture tests/fleet/pg-fixture): two
// machines' logs loaded, loaded again, a longer log loaded, a query exported to a CDF, loads
// stopped at their commit points, and hostile connection strings and criteria, with the table
// unchanged after each.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fleet_odbc.h"
#include "temp_store.h"

using suite_test::ExeDir;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole table as CDF text, in its order.
std::string Dump(const std::string& connection) {
  fleet::FleetDb db;
  std::string error;
  std::vector<fleet::FleetRow> rows;
  if (!db.Open(connection, &error) || !db.Prepare(false, &error) ||
      !db.Query(fleet::Criteria{}, rows, &error))
    return "error: " + error;
  std::string out;
  for (const fleet::FleetRow& row : rows) out += fleet::FormatCdfLine(row);
  return out;
}

std::size_t Lines(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

bool ExecOn(const std::string& connection, const std::string& sql) {
  fleet::FleetDb db;
  std::string error;
  bool ok = db.Open(connection, &error) && db.ExecuteFixed(sql, &error);
  EXPECT_TRUE(ok) << sql << ": " << error;
  return ok;
}

const char kMachineA[] =
    "03/02/1992 08:00:00 logon ALICE Alice CFG1 MACHA\n"
    "08:10:00 run C:\\DOS\\EDIT.COM PAYROLL.XLS\n"
    "08:20:00 end\n"
    "08:30:00 logoff\n";
const char kMachineAMore[] =
    "03/05/1992 09:00:00 logon BOB Bob CFG1 MACHA\n"
    "09:30:00 logoff\n";
const char kMachineB[] =
    "03/03/1992 10:00:00 logon ALICE Alice CFG2 MACHB\n"
    "10:05:00 open C:\\DATA\\PAYROLL.XLS 5\n"
    "10:06:00 close 5\n"
    "10:15:00 logoff\n";

// A session of USER on MACHINE on DAY (mm/dd/yyyy) with RUNS program runs: RUNS + 3 rows.
std::string Runs(const char* user, const char* machine, const char* day, int runs) {
  std::string script =
      std::string(day) + " 08:00:00 logon " + user + " " + user + " CFG1 " + machine + "\n";
  char line[80];
  for (int i = 0; i < runs; ++i) {
    int t = 8 * 3600 + 2 * i + 1;
    // The first command line holds what an array or a statement text would have to escape.
    std::snprintf(line, sizeof line, "%02d:%02d:%02d run C:\\DOS\\EDIT.COM %s%d\n", t / 3600,
                  t / 60 % 60, t % 60, i ? "F" : "{NULL,'x'};\\\\ ", i);
    script += line;
    ++t;
    std::snprintf(line, sizeof line, "%02d:%02d:%02d end\n", t / 3600, t / 60 % 60, t % 60);
    script += line;
  }
  return script + "23:00:00 logoff\n";
}

struct Engine {
  const char* name;
};

class Fleet : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().name) == "sqlite") {
      connection = "DRIVER=SQLite3;Database=" + dir / "FLEET.DB";
    } else {
      const char* socket = std::getenv("FLEET_PG_SOCKET");
      if (!socket || !*socket) GTEST_SKIP() << "no FLEET_PG_SOCKET: the PostgreSQL fixture is off";
      // One database of this test's own, so that tests run side by side.
      static int n = 0;
      char name[64];
      std::snprintf(name, sizeof name, "fleet_%lx_%d", GetCurrentProcessId(), ++n);
      database = name;
      server = std::string("DRIVER=PostgreSQL Unicode;Servername=") + socket +
               ";Username=suite;Database=";
      ASSERT_TRUE(Admin("CREATE DATABASE " + database));
      connection = server + database;
    }
  }
  void TearDown() override {
    if (!database.empty()) Admin("DROP DATABASE " + database);
  }
  bool Admin(const std::string& sql) { return ExecOn(server + "postgres", sql); }

  // Runs auditact with ARGS on the store in KSVROOT; standard output and error in *output.
  unsigned long Auditact(const std::string& args, std::string* output = nullptr) {
    std::string text;
    unsigned long code = suite_test::RunWait("\"" + ExeDir() + "\\auditact.exe\" " + args, &text);
    if (output) *output = text;
    return code;
  }
  // A store of MACHINE's with the activity of SCRIPT audited.
  void Activity(const std::string& script) {
    std::string file = dir / "activity.txt";
    std::ofstream(file, std::ios::binary) << script;
    ASSERT_EQ(suite_test::Ksvctl("activity \"" + file + "\""), 0ul);
  }

  // A demo store with the first activity of machine A, loaded; the table as it then is.
  std::string LoadFirst() {
    std::string out;
    Activity(kMachineA);
    EXPECT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
    return Dump(connection);
  }

  suite_test::TempDir dir{"flt"};
  std::string connection, server, database;
};

TEST_P(Fleet, TwoMachinesLoadOnceEachAndAQueryGivesTheirRowsAsACdf) {
  std::string out;
  {
    suite_test::TempStore a;
    ASSERT_TRUE(a.ok());
    Activity(kMachineA);
    ASSERT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
    std::string first = Dump(connection);
    ASSERT_GT(Lines(first), 3u) << first;
    // Loaded again: no row twice.
    ASSERT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
    EXPECT_NE(out.find("auditact: 0 of "), std::string::npos) << out;
    EXPECT_EQ(Dump(connection), first);
    // A longer log: only the new rows.
    Activity(kMachineAMore);
    ASSERT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
    std::string longer = Dump(connection);
    EXPECT_EQ(longer.substr(0, first.size()), first);
    EXPECT_NE(longer.find("\"BOB\""), std::string::npos) << longer;
  }
  {
    suite_test::TempStore b;
    ASSERT_TRUE(b.ok());
    Activity(kMachineB);
    ASSERT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
  }
  suite_test::TempStore c;  // the query needs no log
  std::string cdf = dir / "alice.cdf";
  ASSERT_EQ(
      Auditact("\"/Q" + connection + "\" user=ALICE from=03/01/92 to=03/04/92 \"out=" + cdf + "\"",
               &out),
      0ul)
      << out;
  // By hand: ALICE's logon, her program run and her session with its logoff on MACHA, then her
  // logon, the file she kept open and her session on MACHB.
  EXPECT_EQ(ReadAll(cdf),
            "\"ALICE\",\"Alice\",\"\",\"CFG1\",\"MACHA\",\"\",\"0\",\"LOGON\",\"LOGON\","
            "\"03/02/92\",\"03/02/92\",\"08:00:00\",\"08:00:00\",\"00:00:00\"\r\n"
            "\"ALICE\",\"Alice\",\"\",\"CFG1\",\"MACHA\",\"\",\"6\",\"EDIT\","
            "\"C:\\DOS\\EDIT.COM PAYROLL.XLS\",\"03/02/92\",\"03/02/92\",\"08:10:00\","
            "\"08:20:00\",\"00:10:00\"\r\n"
            "\"ALICE\",\"Alice\",\"\",\"CFG1\",\"MACHA\",\"\",\"16\",\"SESSION\",\"\","
            "\"03/02/92\",\"03/02/92\",\"08:00:00\",\"08:30:00\",\"00:30:00\"\r\n"
            "\"ALICE\",\"Alice\",\"\",\"CFG1\",\"MACHA\",\"\",\"1\",\"LOGOFF\",\"LOGOFFALICE:\","
            "\"03/02/92\",\"03/02/92\",\"08:30:00\",\"08:30:00\",\"00:00:00\"\r\n"
            "\"ALICE\",\"Alice\",\"\",\"CFG2\",\"MACHB\",\"\",\"0\",\"LOGON\",\"LOGON\","
            "\"03/03/92\",\"03/03/92\",\"10:00:00\",\"10:00:00\",\"00:00:00\"\r\n"
            "\"ALICE\",\"Alice\",\"\",\"CFG2\",\"MACHB\",\"\",\"15\",\"FILEOPEN\","
            "\"C:\\DATA\\PAYROLL.XLS\",\"03/03/92\",\"03/03/92\",\"10:05:00\",\"10:06:00\","
            "\"00:01:00\"\r\n"
            "\"ALICE\",\"Alice\",\"\",\"CFG2\",\"MACHB\",\"\",\"16\",\"SESSION\",\"\","
            "\"03/03/92\",\"03/03/92\",\"10:00:00\",\"10:15:00\",\"00:15:00\"\r\n"
            "\"ALICE\",\"Alice\",\"\",\"CFG2\",\"MACHB\",\"\",\"1\",\"LOGOFF\",\"LOGOFFALICE:\","
            "\"03/03/92\",\"03/03/92\",\"10:15:00\",\"10:15:00\",\"00:00:00\"\r\n");
}

// Loads of more rows than one insert takes (several inserts and a shorter last one), and
// queries of more rows than one fetch: the table holds the conversion's rows exactly, a load
// stopped in a later insert leaves it as before, a longer log adds only its new rows.
TEST_P(Fleet, ALogOfManyInsertsLoadsWholeAndQueriesBackAsConverted) {
  suite_test::TempStore a;
  ASSERT_TRUE(a.ok());
  std::string out, cdf = dir / "conv.cdf";
  Activity(Runs("CAROL", "MACHC", "03/02/1992", 600));
  ASSERT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
  // 603 rows of the session and the 2 of the demo store's own logon.
  EXPECT_NE(out.find("auditact: 605 of 605 rows"), std::string::npos) << out;
  ASSERT_EQ(Auditact("\"/C" + cdf + "\"", &out), 0ul) << out;
  std::string first = Dump(connection);
  EXPECT_EQ(first, ReadAll(cdf));
  Activity(Runs("DAVE", "MACHC", "03/03/1992", 400));
  SetEnvironmentVariableA("FLEET_TEST_STOP_AT", "insert:700");
  EXPECT_NE(Auditact("\"/L" + connection + "\"", &out), 0ul);
  SetEnvironmentVariableA("FLEET_TEST_STOP_AT", nullptr);
  EXPECT_NE(out.find("stopped at insert:700"), std::string::npos) << out;
  EXPECT_EQ(Dump(connection), first);
  ASSERT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
  EXPECT_NE(out.find("auditact: 403 of 1008 rows"), std::string::npos) << out;
  ASSERT_EQ(Auditact("\"/C" + cdf + "\"", &out), 0ul) << out;
  EXPECT_EQ(Dump(connection), ReadAll(cdf));
  // auditact /Q writes the same bytes.
  std::string all = dir / "all.cdf";
  ASSERT_EQ(Auditact("\"/Q" + connection + "\" \"out=" + all + "\"", &out), 0ul) << out;
  EXPECT_EQ(ReadAll(all), ReadAll(cdf));
}

// A load stopped after its first insert, before its commit, or right after it: the table is as
// before or holds the whole load.
TEST_P(Fleet, ALoadStoppedAtItsCommitPointsLeavesTheTableBeforeOrWhole) {
  suite_test::TempStore a;
  ASSERT_TRUE(a.ok());
  std::string out, before = LoadFirst();
  Activity(kMachineAMore);
  for (const char* point : {"insert:1", "insert:3", "before-commit"}) {
    SetEnvironmentVariableA("FLEET_TEST_STOP_AT", point);
    EXPECT_NE(Auditact("\"/L" + connection + "\"", &out), 0ul) << point;
    SetEnvironmentVariableA("FLEET_TEST_STOP_AT", nullptr);
    EXPECT_NE(out.find("stopped at"), std::string::npos) << point << ": " << out;
    EXPECT_EQ(Dump(connection), before) << point;
  }
  SetEnvironmentVariableA("FLEET_TEST_STOP_AT", "after-commit");
  Auditact("\"/L" + connection + "\"", &out);
  SetEnvironmentVariableA("FLEET_TEST_STOP_AT", nullptr);
  std::string whole = Dump(connection);
  ASSERT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
  EXPECT_NE(out.find("auditact: 0 of "), std::string::npos) << out;
  EXPECT_EQ(Dump(connection), whole);
  EXPECT_GT(whole.size(), before.size());
}

// The first load stopped once the table is made, before its indexes: no table is left (one
// without its indexes would be taken as whole by every later load), and the next load makes it.
TEST_P(Fleet, AFirstLoadStoppedWhileMakingTheTableLeavesNone) {
  suite_test::TempStore a;
  ASSERT_TRUE(a.ok());
  Activity(kMachineA);
  std::string out;
  SetEnvironmentVariableA("FLEET_TEST_STOP_AT", "create");
  EXPECT_NE(Auditact("\"/L" + connection + "\"", &out), 0ul);
  SetEnvironmentVariableA("FLEET_TEST_STOP_AT", nullptr);
  EXPECT_NE(out.find("stopped at create"), std::string::npos) << out;
  EXPECT_EQ(Dump(connection), "error: The fleet database has no table fleet_activity.");
  ASSERT_EQ(Auditact("\"/L" + connection + "\"", &out), 0ul) << out;
  EXPECT_GT(Lines(Dump(connection)), 3u);
}

TEST_P(Fleet, HostileConnectionStringsAndCriteriaChangeNothing) {
  suite_test::TempStore a;
  ASSERT_TRUE(a.ok());
  std::string out, before = LoadFirst();
  std::string cdf = dir / "q.cdf";
  const std::string big(10000, 'x');
  const std::vector<std::string> cases = {
      "\"/Q" + connection + "\" \"user='; DROP TABLE fleet_activity; --\"",
      "\"/Q" + connection + "\" \"text='); DELETE FROM fleet_activity; --\"",
      "\"/Q" + connection + "\" \"machine=\\\"A\\\";\"",
      "\"/Q" + connection + "\" text=" + big,
      "\"/Q" + connection + "\" user=" + big,
      "\"/Q" + connection + "\" code=1000",
      "\"/Q" + connection + "\" from=02/30/92",
      "\"/Q" + connection + "\" \"code=0 OR 1=1\"",
      "\"/Q" + connection + ";Database=" + big + "\"",
      "\"/QDRIVER=NoSuchDriver;Database=x\"",
      "\"/Q" + connection + ";{\"",
      "\"/L" + connection + "'; DROP TABLE fleet_activity; --\"",
      "\"/L" + connection + "\" user=ALICE",
  };
  for (const std::string& args : cases) {
    Auditact(args + " \"out=" + cdf + "\"", &out);
    EXPECT_LT(out.size(), 400u) << args.substr(0, 60);
    EXPECT_EQ(Dump(connection), before) << args.substr(0, 60) << ": " << out;
  }
  // The quotes of a criterion are a value like any other: nothing matches, an empty CDF.
  ASSERT_EQ(Auditact("\"/Q" + connection + "\" \"user=';DROP\" \"out=" + cdf + "\"", &out), 0ul)
      << out;
  EXPECT_EQ(ReadAll(cdf), "");
}

TEST_P(Fleet, ATableOfAnotherShapeIsLeftAlone) {
  ASSERT_TRUE(ExecOn(connection, "CREATE TABLE fleet_activity (a INTEGER)"));
  suite_test::TempStore a;
  ASSERT_TRUE(a.ok());
  std::string out;
  EXPECT_EQ(Auditact("\"/L" + connection + "\"", &out), 1ul);
  EXPECT_NE(out.find("another shape"), std::string::npos) << out;
  EXPECT_EQ(Auditact("\"/Q" + connection + "\"", &out), 1ul);
  EXPECT_NE(out.find("another shape"), std::string::npos) << out;
}

// A query only reads: a SQLite database that is not there is refused, never made empty.
TEST(FleetQuery, ASqliteDatabaseThatIsNotThereIsRefusedAndNotMade) {
  suite_test::TempStore store;
  ASSERT_TRUE(store.ok());
  suite_test::TempDir dir{"flq"};
  const std::string missing = dir / "none.db", cdf = dir / "q.cdf";
  std::string out;
  EXPECT_EQ(suite_test::RunWait("\"" + ExeDir() + "\\auditact.exe\" \"/QDRIVER=SQLite3;Database=" +
                                    missing + "\" \"out=" + cdf + "\"",
                                &out),
            1ul);
  EXPECT_NE(out.find("Cannot connect to the fleet database"), std::string::npos) << out;
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(cdf.c_str()), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(Engines, Fleet, ::testing::Values(Engine{"sqlite"}, Engine{"postgres"}),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
