// The rows of converted audit logs as the fleet table holds them, as CSV for the engines' own
// bulk loads (fleet_bench.sh): machine ID, the log's name, the row's place in its log (from 1),
// then the fourteen fields with their types (ISO dates, elapsed seconds, empty for none).
//   fleet_csv <log name> <cdf>...      (writes the CSV to standard output)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fleet_rows.h"

namespace {
void Text(std::string& out, const std::string& value) {
  out += '"';
  out += value;
  out += "\",";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fleet_csv <log name> <cdf>...\n");
    return 2;
  }
  std::string log = argv[1], out;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<fleet::FleetRow> rows;
    std::size_t bad = 0;
    if (!in.is_open() || !fleet::ParseCdf(text, rows, &bad)) {
      std::fprintf(stderr, "fleet_csv: %s: row %zu does not fit the fleet table\n", argv[i], bad);
      return 1;
    }
    long place = 0;
    for (const fleet::FleetRow& r : rows) {
      out.clear();
      Text(out, r.machineId);
      Text(out, log);
      out += std::to_string(++place) + ",";
      for (const std::string* s :
           {&r.primaryName, &r.secondaryName, &r.userClearance, &r.configurationId, &r.projectId})
        Text(out, *s);
      out += std::to_string(r.activityCode) + ",";
      for (const std::string* s :
           {&r.activityCommand, &r.activityText, &r.dateIn, &r.dateOut, &r.timeIn, &r.timeOut})
        Text(out, *s);
      if (r.elapsedSeconds >= 0) out += std::to_string(r.elapsedSeconds);
      out += '\n';
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
