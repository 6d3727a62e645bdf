#include "fleet_command.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "convert.h"
#include "fleet_odbc.h"
#include "stdio_replace.h"

namespace fleet {

namespace {

// The CDF of a conversion, kept in memory; the log it read is remembered.
class MemoryOutput : public logview::OutputFile {
 public:
  explicit MemoryOutput(std::string* bytes) : bytes_(bytes) {}
  bool Append(const char* data, std::size_t size) override {
    bytes_->append(data, size);
    return true;
  }
  bool WriteAt(std::uint64_t pos, const char* data, std::size_t size) override {
    if (pos + size > bytes_->size()) return false;
    bytes_->replace(pos, size, data, size);
    return true;
  }
  bool ReadAt(std::uint64_t pos, char* data, std::size_t size) override {
    if (pos + size > bytes_->size()) return false;
    bytes_->copy(data, size, pos);
    return true;
  }
  std::uint64_t Size() const override { return bytes_->size(); }
  bool Close() override { return true; }
  void Discard() override { bytes_->clear(); }

 private:
  std::string* bytes_;
};

class MemoryFiles : public logview::StdioConvertFiles {
 public:
  std::unique_ptr<ksvlayout::AuditByteSource> OpenLog(const std::string& name) override {
    std::unique_ptr<ksvlayout::AuditByteSource> log = StdioConvertFiles::OpenLog(name);
    if (log) logName = name;
    return log;
  }
  std::unique_ptr<logview::OutputFile> CreateOutput(const std::string&) override {
    bytes.clear();
    return std::unique_ptr<logview::OutputFile>(new MemoryOutput(&bytes));
  }
  void Remove(const std::string&) override { bytes.clear(); }
  std::string bytes, logName;
};

int Fail(const std::string& text) {
  std::fprintf(stderr, "auditact: %s\n", text.c_str());
  return 1;
}

int Load(const std::string& connection, logview::AuditKernel& kernel) {
  MemoryFiles files;
  const char* args[] = {"auditact", "/C"};
  if (!logview::RunConversion(2, args, kernel, files)) return 1;
  std::vector<FleetRow> rows;
  std::size_t bad = 0;
  if (!ParseCdf(files.bytes, rows, &bad))
    return Fail("Row " + std::to_string(bad) + " of the conversion does not fit the fleet table.");
  FleetDb db;
  std::string error;
  long added = 0;
  if (!db.Open(connection, &error) || !db.Prepare(true, &error) ||
      !db.Load(rows, files.logName, &added, &error))
    return Fail(error);
  std::printf("auditact: %ld of %zu rows of %s added to the fleet database.\n", added, rows.size(),
              files.logName.c_str());
  return 0;
}

int Query(const std::string& connection, const Criteria& criteria) {
  std::string bytes, error;
  std::size_t count = 0;
  if (!QueryCdf(connection, criteria, &bytes, &count, &error)) return Fail(error);
  std::string target = criteria.output.empty() ? "C:\\Accountf.Cdf" : criteria.output;
  ksvfile::KernelFiles kernelFiles{"", "", ksvfile::KernelStoreDirectory()};
  if (frame::ReplaceWithBytes(target, bytes, kernelFiles) != frame::WriteResult::kOk)
    return Fail("Cannot open accounting file " + target + ".");
  std::printf("auditact: %zu rows written to %s.\n", count, target.c_str());
  return 0;
}

}  // namespace

bool QueryCdf(const std::string& connection, const Criteria& criteria, std::string* cdf,
              std::size_t* count, std::string* error) {
  std::vector<ConnectionPair> pairs;
  if (!ParseConnectionString(connection.empty() ? DefaultConnection() : connection, pairs, error))
    return false;
  // A query reads: SQLite is told not to make a database file that is not there.
  bool sqlite = false, noCreate = false;
  for (const ConnectionPair& p : pairs) {
    std::string key, value;
    for (char c : p.key) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char c : p.value) value += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "driver" && value.find("sqlite") != std::string::npos) sqlite = true;
    if (key == "nocreat") noCreate = true;
  }
  if (sqlite && !noCreate) pairs.push_back({"NoCreat", "1"});
  FleetDb db;
  std::string bytes;
  std::size_t rows = 0;
  // Each row goes into the CDF as it is read.
  auto add = [&](const FleetRow& row) {
    AppendCdfLine(row, bytes);
    ++rows;
  };
  if (!db.Open(JoinConnectionString(pairs), error) || !db.Prepare(false, error) ||
      !db.Query(criteria, add, error))
    return false;
  cdf->swap(bytes);
  *count = rows;
  return true;
}

int RunFleetCommand(int argc, char** argv, logview::AuditKernel& kernel) {
  int at = -1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if ((a[0] == '/' || a[0] == '-') &&
        (a[1] == 'L' || a[1] == 'l' || a[1] == 'Q' || a[1] == 'q')) {
      at = i;
      break;
    }
  }
  if (at < 0) return -1;
  std::string connection = argv[at] + 2;
  if (connection.empty()) connection = DefaultConnection();
  bool load = argv[at][1] == 'L' || argv[at][1] == 'l';
  Criteria criteria;
  for (int i = 1; i < argc; ++i) {
    if (i == at) continue;
    std::string error;
    if (load) return Fail("A load takes no criteria.");
    if (!ParseCriterion(argv[i], criteria, &error)) return Fail(error + " Nothing was queried.");
  }
  return load ? Load(connection, kernel) : Query(connection, criteria);
}

}  // namespace fleet
