#include "fleet_odbc.h"

#include <windows.h>
// windows.h first: the ODBC headers need its types.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kernel_files.h"

namespace fleet {

namespace {

const char kColumns[] =
    "machine_id, source_log, place, primary_name, secondary_name, user_clearance, "
    "configuration_id, project_id, activity_code, activity_command, activity_text, date_in, "
    "date_out, time_in, time_out, elapsed_seconds";
constexpr int kColumnCount = 16;

const char* const kCreate[] = {
    "CREATE TABLE fleet_activity (machine_id VARCHAR(8) NOT NULL, source_log VARCHAR(260) NOT "
    "NULL, place INTEGER NOT NULL, primary_name VARCHAR(8) NOT NULL, secondary_name VARCHAR(16) "
    "NOT NULL, user_clearance VARCHAR(16) NOT NULL, configuration_id VARCHAR(16) NOT NULL, "
    "project_id VARCHAR(16) NOT NULL, activity_code INTEGER NOT NULL, activity_command "
    "VARCHAR(8) NOT NULL, activity_text VARCHAR(160) NOT NULL, date_in DATE NOT NULL, date_out "
    "DATE NOT NULL, time_in TIME NOT NULL, time_out TIME NOT NULL, elapsed_seconds INTEGER, "
    "PRIMARY KEY (machine_id, source_log, place))",
    "CREATE INDEX fleet_activity_user ON fleet_activity (primary_name, date_in)",
    "CREATE INDEX fleet_activity_machine ON fleet_activity (machine_id, date_in)",
    "CREATE INDEX fleet_activity_date ON fleet_activity (date_in)",
    "CREATE INDEX fleet_activity_code ON fleet_activity (activity_code, date_in)",
};

bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {}, text[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!Ok(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
    return "no further detail";
  std::string out = reinterpret_cast<char*>(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return out;
}

// A drive path as the host names it, through Wine's kernel32 export; the path itself elsewhere.
std::string HostPath(const std::string& path) {
  typedef char*(CDECL * ToUnix)(LPCWSTR);
  HMODULE k32 = GetModuleHandleA("kernel32.dll");
  ToUnix toUnix = k32 ? reinterpret_cast<ToUnix>(
                            reinterpret_cast<void*>(GetProcAddress(k32, "wine_get_unix_file_name")))
                      : nullptr;
  if (!toUnix) return path;
  WCHAR wide[MAX_PATH] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return path;
  char* unix = toUnix(wide);
  if (!unix) return path;
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

bool IsDrivePath(const std::string& v) {
  return v.size() >= 3 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':' &&
         (v[2] == '\\' || v[2] == '/');
}

// Test hook: FLEET_TEST_STOP_AT=create ends the process once the table is made (before its
// indexes), insert:N once the N-th row of a load is sent, before-commit just before the load's
// commit, after-commit just after it.
void Stop(const std::string& point) {
  std::fprintf(stderr, "auditact: stopped at %s\n", point.c_str());
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 9);
}

void StopAt(const char* point) {
  const char* want = std::getenv("FLEET_TEST_STOP_AT");
  if (want && std::strcmp(want, point) == 0) Stop(want);
}

// After the rows FIRST to LAST (from 1) were sent.
void StopAtInsert(std::size_t first, std::size_t last) {
  const char* want = std::getenv("FLEET_TEST_STOP_AT");
  if (!want || std::strncmp(want, "insert:", 7) != 0) return;
  std::size_t n = std::strtoul(want + 7, nullptr, 10);
  if (n >= first && n <= last) Stop(want);
}

}  // namespace

struct FleetDb::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
};

FleetDb::FleetDb() : h_(new Handles) {}

FleetDb::~FleetDb() {
  if (h_->connected) SQLDisconnect(h_->dbc);
  if (h_->dbc) SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
  if (h_->env) SQLFreeHandle(SQL_HANDLE_ENV, h_->env);
  delete h_;
}

std::string DefaultConnection() {
  // Beside the store directory, never inside it (the kernel's files are its own).
  std::string store = ksvfile::KernelStoreDirectory();
  std::size_t cut = store.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? std::string("C:\\") : store.substr(0, cut + 1);
  return "DRIVER=SQLite3;Database=" + dir + "FLEET.DB";
}

bool FleetDb::Open(const std::string& connection, std::string* error) {
  std::vector<ConnectionPair> pairs;
  if (!ParseConnectionString(connection, pairs, error)) return false;
  for (ConnectionPair& p : pairs) {
    std::string key;
    for (char c : p.key) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "database" && IsDrivePath(p.value)) p.value = HostPath(p.value);
  }
  std::string text = JoinConnectionString(pairs);
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env)) ||
      !Ok(SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                        0)) ||
      !Ok(SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc))) {
    *error = "The ODBC driver manager is not available.";
    return false;
  }
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  SQLRETURN r = SQLDriverConnect(h_->dbc, nullptr,
                                 reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                 SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  if (!Ok(r)) {
    *error = "Cannot connect to the fleet database: " + Diagnostic(SQL_HANDLE_DBC, h_->dbc);
    return false;
  }
  h_->connected = true;
  return true;
}

namespace {

class Statement {
 public:
  explicit Statement(SQLHDBC dbc) : dbc_(dbc) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_); }
  ~Statement() {
    if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  }
  SQLHSTMT get() const { return stmt_; }
  std::string Error() const { return Diagnostic(SQL_HANDLE_STMT, stmt_); }

 private:
  SQLHDBC dbc_;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

bool Exec(SQLHDBC dbc, const char* sql, std::string* error) {
  Statement s(dbc);
  if (!Ok(SQLExecDirect(s.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS))) {
    *error = s.Error();
    return false;
  }
  return true;
}

// Binds one text parameter; the string must outlive the execution.
bool BindText(SQLHSTMT s, SQLUSMALLINT n, const std::string& v, SQLSMALLINT sqlType, SQLULEN size,
              SQLLEN* indicator) {
  *indicator = static_cast<SQLLEN>(v.size());
  return Ok(SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, size, 0,
                             const_cast<char*>(v.data()), static_cast<SQLLEN>(v.size()),
                             indicator));
}

bool BindLong(SQLHSTMT s, SQLUSMALLINT n, SQLINTEGER* v, SQLLEN* indicator) {
  return Ok(
      SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, v, 0, indicator));
}

}  // namespace

bool FleetDb::Prepare(bool create, std::string* error) {
  std::string probe = std::string("SELECT ") + kColumns + " FROM fleet_activity WHERE 1 = 0";
  Statement s(h_->dbc);
  if (Ok(SQLExecDirect(s.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(probe.c_str())),
                       SQL_NTS))) {
    Statement all(h_->dbc);
    SQLSMALLINT count = 0;
    if (!Ok(SQLExecDirect(all.get(),
                          reinterpret_cast<SQLCHAR*>(
                              const_cast<char*>("SELECT * FROM fleet_activity WHERE 1 = 0")),
                          SQL_NTS)) ||
        !Ok(SQLNumResultCols(all.get(), &count)) || count != kColumnCount) {
      *error = "The table fleet_activity has another shape; nothing was changed.";
      return false;
    }
    return true;
  }
  // No such table (or not of these columns): make it, unless a table of that name is there.
  Statement any(h_->dbc);
  if (Ok(SQLExecDirect(
          any.get(),
          reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT * FROM fleet_activity WHERE 1 = 0")),
          SQL_NTS))) {
    *error = "The table fleet_activity has another shape; nothing was changed.";
    return false;
  }
  if (!create) {
    *error = "The fleet database has no table fleet_activity.";
    return false;
  }
  // The table and its indexes in one transaction: a table is never there without its indexes.
  auto autocommit = [&](SQLULEN on) {
    return Ok(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on), 0));
  };
  if (!autocommit(SQL_AUTOCOMMIT_OFF)) {
    *error = "Cannot start a transaction: " + Diagnostic(SQL_HANDLE_DBC, h_->dbc);
    return false;
  }
  bool made = true;
  for (const char* sql : kCreate) {
    made = Exec(h_->dbc, sql, error);
    if (!made) break;
    StopAt("create");
  }
  if (made && !Ok(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_COMMIT))) {
    *error = Diagnostic(SQL_HANDLE_DBC, h_->dbc);
    made = false;
  }
  if (!made) {
    SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
    *error = "Cannot create the fleet table: " + *error;
  }
  autocommit(SQL_AUTOCOMMIT_ON);
  return made;
}

namespace {

// Rows a load sends in one execution: one INSERT of that many rows of values (4096 values: far
// within SQLite's 32766; PostgreSQL's driver fails from 8192), or for PostgreSQL one of arrays.
// A parameter array (SQL_ATTR_PARAMSET_SIZE) is no faster: PostgreSQL's driver sends it as one
// statement text a row.
constexpr SQLULEN kBatchRows = 256;

// One column of the insert for a batch of rows: its values side by side (a text at a fixed
// stride, or a number) with their lengths.
struct ParamColumn {
  ParamColumn(SQLSMALLINT type, SQLULEN columnSize, bool isNumber)
      : sqlType(type), size(columnSize), number(isNumber) {}
  SQLSMALLINT sqlType;
  SQLULEN size;  // the column's size, for a text also its longest value
  bool number;
  std::vector<char> text;
  std::vector<SQLINTEGER> value;
  std::vector<SQLLEN> length;

  void Resize(SQLULEN rows) {
    if (number)
      value.resize(rows);
    else
      text.resize(rows * (size + 1));
    length.resize(rows);
  }
  void SetText(SQLULEN row, const std::string& v) {
    std::size_t n = v.size() < size ? v.size() : size;
    std::memcpy(&text[row * (size + 1)], v.data(), n);
    length[row] = static_cast<SQLLEN>(n);
  }
  void SetNumber(SQLULEN row, long v, bool isNull = false) {
    value[row] = static_cast<SQLINTEGER>(v);
    length[row] = isNull ? SQL_NULL_DATA : 0;
  }
  // Binds parameter N of S to the value of ROW.
  bool Bind(SQLHSTMT s, SQLUSMALLINT n, SQLULEN row) {
    if (number)
      return Ok(SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_SLONG, sqlType, 0, 0, &value[row], 0,
                                 &length[row]));
    return Ok(SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, size, 0,
                               &text[row * (size + 1)], static_cast<SQLLEN>(size + 1),
                               &length[row]));
  }
};

// The insert of ROWS rows, prepared on S with every value bound to the columns' first rows.
bool PrepareInsert(SQLHSTMT s, ParamColumn* columns, SQLULEN rows) {
  std::string sql = std::string("INSERT INTO fleet_activity (") + kColumns + ") VALUES ";
  for (SQLULEN r = 0; r < rows; ++r)
    sql += r ? ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
             : "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  sql += " ON CONFLICT DO NOTHING";
  if (!Ok(SQLPrepare(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
    return false;
  for (SQLULEN r = 0; r < rows; ++r)
    for (int c = 0; c < kColumnCount; ++c)
      if (!columns[c].Bind(s, static_cast<SQLUSMALLINT>(r * kColumnCount + c + 1), r)) return false;
  return true;
};

// The rows of ROWS's machines already in the table for LOG (the key's first two columns).
bool CountRows(SQLHDBC dbc, const std::vector<std::string>& machines, const std::string& log,
               long* count, std::string* error) {
  *count = 0;
  Statement s(dbc);
  const char sql[] = "SELECT COUNT(*) FROM fleet_activity WHERE machine_id = ? AND source_log = ?";
  if (!Ok(SQLPrepare(s.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS))) {
    *error = s.Error();
    return false;
  }
  for (const std::string& machine : machines) {
    SQLLEN ind[2];
    SQLINTEGER n = 0;
    SQLLEN nInd = 0;
    if (!BindText(s.get(), 1, machine, SQL_VARCHAR, 8, &ind[0]) ||
        !BindText(s.get(), 2, log, SQL_VARCHAR, 260, &ind[1]) || !Ok(SQLExecute(s.get())) ||
        !Ok(SQLFetch(s.get())) || !Ok(SQLGetData(s.get(), 1, SQL_C_SLONG, &n, 0, &nInd))) {
      *error = s.Error();
      return false;
    }
    SQLFreeStmt(s.get(), SQL_CLOSE);
    *count += n;
  }
  return true;
}

// The values of ROW (at PLACE of LOG) in the order of kColumns: a text, or where the text is
// null a number (a negative one is NULL).
void RowValues(const FleetRow& row, const std::string& log, long place,
               const std::string* texts[kColumnCount], long numbers[kColumnCount]) {
  const std::string* t[kColumnCount] = {&row.machineId,
                                        &log,
                                        nullptr,
                                        &row.primaryName,
                                        &row.secondaryName,
                                        &row.userClearance,
                                        &row.configurationId,
                                        &row.projectId,
                                        nullptr,
                                        &row.activityCommand,
                                        &row.activityText,
                                        &row.dateIn,
                                        &row.dateOut,
                                        &row.timeIn,
                                        &row.timeOut,
                                        nullptr};
  for (int c = 0; c < kColumnCount; ++c) {
    texts[c] = t[c];
    numbers[c] = 0;
  }
  numbers[2] = place;
  numbers[8] = row.activityCode;
  numbers[15] = row.elapsedSeconds;
}

// Runs the insert S of the rows FIRST to FIRST + N - 1 (from 0). Rows already there are
// skipped: the driver may say so with SQL_NO_DATA.
bool ExecuteBatch(const Statement& s, std::size_t first, std::size_t n, std::string* error) {
  SQLRETURN r = SQLExecute(s.get());
  if (r != SQL_NO_DATA && !Ok(r)) {
    *error = "Cannot insert a row: " + s.Error();
    return false;
  }
  SQLFreeStmt(s.get(), SQL_CLOSE);
  StopAtInsert(first + 1, first + n);
  return true;
}

// The rows as INSERTs of kBatchRows rows, each prepared once with its values bound to fixed
// column buffers that every batch refills.
bool InsertValues(SQLHDBC dbc, const std::vector<FleetRow>& rows, const std::string& log,
                  std::string* error) {
  SQLULEN batch = kBatchRows < rows.size() ? kBatchRows : rows.size();
  SQLULEN logSize = log.size() > 260 ? log.size() : 260;
  ParamColumn p[kColumnCount] = {
      {SQL_VARCHAR, 8, false},    {SQL_VARCHAR, logSize, false}, {SQL_INTEGER, 0, true},
      {SQL_VARCHAR, 8, false},    {SQL_VARCHAR, 16, false},      {SQL_VARCHAR, 16, false},
      {SQL_VARCHAR, 16, false},   {SQL_VARCHAR, 16, false},      {SQL_INTEGER, 0, true},
      {SQL_VARCHAR, 8, false},    {SQL_VARCHAR, 160, false},     {SQL_TYPE_DATE, 10, false},
      {SQL_TYPE_DATE, 10, false}, {SQL_TYPE_TIME, 8, false},     {SQL_TYPE_TIME, 8, false},
      {SQL_INTEGER, 0, true}};
  for (ParamColumn& c : p) c.Resize(batch);
  Statement whole(dbc), rest(dbc);
  if (batch && !PrepareInsert(whole.get(), p, batch)) {
    *error = "Cannot prepare the load: " + whole.Error();
    return false;
  }
  for (std::size_t first = 0; first < rows.size(); first += batch) {
    SQLULEN n = rows.size() - first < batch ? rows.size() - first : batch;
    for (SQLULEN i = 0; i < n; ++i) {
      const std::string* texts[kColumnCount];
      long numbers[kColumnCount];
      RowValues(rows[first + i], log, static_cast<long>(first + i + 1), texts, numbers);
      for (int c = 0; c < kColumnCount; ++c) {
        if (texts[c])
          p[c].SetText(i, *texts[c]);
        else
          p[c].SetNumber(i, numbers[c], numbers[c] < 0);
      }
    }
    // The last, shorter batch has an insert of its own.
    Statement& s = n == batch ? whole : rest;
    if (n != batch && !PrepareInsert(rest.get(), p, n)) {
      *error = "Cannot prepare the load: " + rest.Error();
      return false;
    }
    if (!ExecuteBatch(s, first, n, error)) return false;
  }
  return true;
}

bool IsPostgreSql(SQLHDBC dbc) {
  char name[64] = {};
  SQLSMALLINT length = 0;
  return Ok(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length)) &&
         std::strcmp(name, "PostgreSQL") == 0;
}

// One element of an array literal: in double quotes, with a double quote or backslash escaped.
void AppendElement(std::string& array, const std::string& value) {
  array += array.size() > 1 ? ",\"" : "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') array += '\\';
    array += c;
  }
  array += '"';
}

// PostgreSQL: the rows as one array a column (INSERT ... SELECT FROM unnest), kBatchRows at a
// time, each array one bound value. The server reads arrays about as fast as its own bulk load,
// where an INSERT of many rows of values spends most of its time binding and planning them.
bool InsertArrays(SQLHDBC dbc, const std::vector<FleetRow>& rows, const std::string& log,
                  std::string* error) {
  static const char* const kTypes[kColumnCount] = {
      "varchar", "varchar", "integer", "varchar", "varchar", "varchar", "varchar", "varchar",
      "integer", "varchar", "varchar", "date",    "date",    "time",    "time",    "integer"};
  std::string sql =
      std::string("INSERT INTO fleet_activity (") + kColumns + ") SELECT * FROM unnest(";
  for (int c = 0; c < kColumnCount; ++c) sql += std::string(c ? ", ?::" : "?::") + kTypes[c] + "[]";
  sql += ") ON CONFLICT DO NOTHING";
  Statement s(dbc);
  if (!Ok(SQLPrepare(s.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                     SQL_NTS))) {
    *error = "Cannot prepare the load: " + s.Error();
    return false;
  }
  std::string arrays[kColumnCount];
  SQLLEN lengths[kColumnCount];
  for (std::size_t first = 0; first < rows.size(); first += kBatchRows) {
    std::size_t n = rows.size() - first < kBatchRows ? rows.size() - first : kBatchRows;
    for (std::string& a : arrays) a = "{";
    for (std::size_t i = 0; i < n; ++i) {
      const std::string* texts[kColumnCount];
      long numbers[kColumnCount];
      RowValues(rows[first + i], log, static_cast<long>(first + i + 1), texts, numbers);
      for (int c = 0; c < kColumnCount; ++c) {
        std::string& a = arrays[c];
        if (texts[c]) {
          AppendElement(a, *texts[c]);
        } else {
          if (a.size() > 1) a += ',';
          a += numbers[c] < 0 ? std::string("NULL") : std::to_string(numbers[c]);
        }
      }
    }
    for (int c = 0; c < kColumnCount; ++c) {
      arrays[c] += '}';
      lengths[c] = static_cast<SQLLEN>(arrays[c].size());
      if (!Ok(SQLBindParameter(s.get(), static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT,
                               SQL_C_CHAR, SQL_LONGVARCHAR, arrays[c].size(), 0, &arrays[c][0],
                               lengths[c], &lengths[c]))) {
        *error = "Cannot bind a row: " + s.Error();
        return false;
      }
    }
    if (!ExecuteBatch(s, first, n, error)) return false;
  }
  return true;
}

}  // namespace

bool FleetDb::Load(const std::vector<FleetRow>& rows, const std::string& log, long* added,
                   std::string* error) {
  *added = 0;
  if (!Ok(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
    *error = "Cannot start a transaction: " + Diagnostic(SQL_HANDLE_DBC, h_->dbc);
    return false;
  }
  auto rollback = [&](const std::string& why) {
    *error = why;
    SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
    *added = 0;
    return false;
  };
  // What the load adds is counted in the table (the rows of its machines for this log, before
  // and after), which also shows that every row of the log is there before the commit.
  std::vector<std::string> machines;
  for (const FleetRow& row : rows)
    if (std::find(machines.begin(), machines.end(), row.machineId) == machines.end())
      machines.push_back(row.machineId);
  long before = 0, after = 0;
  std::string why;
  if (!CountRows(h_->dbc, machines, log, &before, &why))
    return rollback("Cannot read the fleet table: " + why);
  bool inserted = IsPostgreSql(h_->dbc) ? InsertArrays(h_->dbc, rows, log, &why)
                                        : InsertValues(h_->dbc, rows, log, &why);
  if (!inserted) return rollback(why);
  if (!CountRows(h_->dbc, machines, log, &after, &why))
    return rollback("Cannot read the fleet table: " + why);
  // Every row of the log is in the table now, added or there before.
  if (after < static_cast<long>(rows.size()))
    return rollback("The driver did not insert every row; nothing was loaded.");
  StopAt("before-commit");
  if (!Ok(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_COMMIT)))
    return rollback("Cannot commit the load: " + Diagnostic(SQL_HANDLE_DBC, h_->dbc));
  StopAt("after-commit");
  SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                    0);
  *added = after - before;
  return true;
}

bool FleetDb::ExecuteFixed(const std::string& sql, std::string* error) {
  return Exec(h_->dbc, sql.c_str(), error);
}

namespace {

constexpr SQLULEN kFetchRows = 256;
constexpr SQLLEN kFetchWidth = 512;

// The bound buffers of a query's columns, kFetchRows rows of each side by side.
struct FetchColumns {
  char text[kColumnCount][kFetchRows][kFetchWidth];
  SQLLEN length[kColumnCount][kFetchRows];

  // The text of COLUMN in ROW into OUT, at most MAX characters.
  void Text(int column, SQLULEN row, std::string& out, SQLLEN max = kFetchWidth - 1) const {
    SQLLEN n = length[column][row];
    if (n == SQL_NULL_DATA || n < 0) n = 0;
    // A longer value was cut to the buffer (as a value read alone would be).
    out.assign(text[column][row], std::min(n, max));
  }
};

}  // namespace

bool FleetDb::Query(const Criteria& c, std::vector<FleetRow>& rows, std::string* error) {
  return Query(
      c, [&rows](const FleetRow& row) { rows.push_back(row); }, error);
}

bool FleetDb::Query(const Criteria& c, const std::function<void(const FleetRow&)>& each,
                    std::string* error) {
  // Fixed fragments for the criteria given; their values are bound in the same order.
  std::string sql = std::string("SELECT ") + kColumns + " FROM fleet_activity WHERE 1 = 1";
  struct Param {
    const std::string* text;
    SQLSMALLINT type;
    SQLULEN size;
  };
  std::vector<Param> params;
  std::string pattern = ContainsPattern(c.textContains);
  if (!c.user.empty()) sql += " AND primary_name = ?", params.push_back({&c.user, SQL_VARCHAR, 8});
  if (!c.machine.empty())
    sql += " AND machine_id = ?", params.push_back({&c.machine, SQL_VARCHAR, 8});
  if (!c.dateFrom.empty())
    sql += " AND date_in >= ?", params.push_back({&c.dateFrom, SQL_TYPE_DATE, 10});
  if (!c.dateTo.empty())
    sql += " AND date_in <= ?", params.push_back({&c.dateTo, SQL_TYPE_DATE, 10});
  if (!c.timeFrom.empty())
    sql += " AND time_in >= ?", params.push_back({&c.timeFrom, SQL_TYPE_TIME, 8});
  if (!c.timeTo.empty())
    sql += " AND time_in <= ?", params.push_back({&c.timeTo, SQL_TYPE_TIME, 8});
  if (!c.textContains.empty())
    sql += " AND activity_text LIKE ? ESCAPE '!'", params.push_back({&pattern, SQL_VARCHAR, 400});
  SQLINTEGER code = c.code;
  if (c.code >= 0) sql += " AND activity_code = ?";
  sql += " ORDER BY source_log, place, machine_id";
  Statement s(h_->dbc);
  if (!Ok(SQLPrepare(s.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                     SQL_NTS))) {
    *error = "Cannot prepare the query: " + s.Error();
    return false;
  }
  std::vector<SQLLEN> ind(params.size() + 1);
  SQLUSMALLINT n = 0;
  for (const Param& p : params) {
    if (!BindText(s.get(), n + 1, *p.text, p.type, p.size, &ind[n])) {
      *error = "Cannot bind a criterion: " + s.Error();
      return false;
    }
    ++n;
  }
  if (c.code >= 0 && !BindLong(s.get(), n + 1, &code, &ind[n])) {
    *error = "Cannot bind a criterion: " + s.Error();
    return false;
  }
  if (!Ok(SQLExecute(s.get()))) {
    *error = "Cannot run the query: " + s.Error();
    return false;
  }
  // The rows come kFetchRows at a time into bound column buffers (one fetch call for many rows,
  // not one call a value); every column as text, at most 511 characters.
  std::unique_ptr<FetchColumns> buffers(new FetchColumns);
  FetchColumns& columns = *buffers;
  SQLULEN fetched = 0;
  SQLHSTMT h = s.get();
  bool bound =
      Ok(SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                        0)) &&
      Ok(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kFetchRows), 0)) &&
      Ok(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
  for (SQLUSMALLINT c = 0; bound && c < kColumnCount; ++c)
    bound = Ok(SQLBindCol(h, c + 1, SQL_C_CHAR, columns.text[c], kFetchWidth, columns.length[c]));
  if (!bound) {
    *error = "Cannot read the query's rows: " + s.Error();
    return false;
  }
  SQLRETURN r;
  FleetRow row;  // one row's texts, reused (their buffers stay)
  std::string text;
  while ((r = SQLFetch(h)) == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
    for (SQLULEN i = 0; i < fetched && i < kFetchRows; ++i) {
      columns.Text(0, i, row.machineId);
      columns.Text(3, i, row.primaryName);
      columns.Text(4, i, row.secondaryName);
      columns.Text(5, i, row.userClearance);
      columns.Text(6, i, row.configurationId);
      columns.Text(7, i, row.projectId);
      columns.Text(8, i, text);
      row.activityCode = std::atoi(text.c_str());
      columns.Text(9, i, row.activityCommand);
      columns.Text(10, i, row.activityText);
      columns.Text(11, i, row.dateIn);
      columns.Text(12, i, row.dateOut);
      columns.Text(13, i, row.timeIn, 8);
      columns.Text(14, i, row.timeOut, 8);
      columns.Text(15, i, text);
      row.elapsedSeconds = columns.length[15][i] == SQL_NULL_DATA ? -1 : std::atol(text.c_str());
      each(row);
    }
  }
  if (r != SQL_NO_DATA) {
    *error = "Cannot read the query's rows: " + s.Error();
    return false;
  }
  return true;
}

}  // namespace fleet
