// Writes the seeds of File Rules' fuzz targets (scripts/fuzz-seeds):
//   corpus/rules/      for rlm_fuzz_rules: a rule file of each of the eight types (the first
//                      byte picks the type, as the target reads it), and the rule sets and labels
//                      those rules give, encoded by the layout's writers (first byte 9 and 10)
//   corpus/user_list/  for rlm_fuzz_user_list: user lists as the choosers write them
// Usage: rlm_make_seeds RLM_FUZZ_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chooser_lists.h"
#include "rule_set.h"

namespace fs = std::filesystem;

namespace {

struct RuleFile {
  const char* name;
  std::uint8_t type;  // 1..8
  const char* text;
};

// Rule files as users write them: headers, owner lists, object-only lines, clear-all lines,
// rights and capabilities, removals, quoted names, comments of blank lines and tabs.
const RuleFile kRuleFiles[] = {
    {"user_active", 1,
     "#USER BOB\r\n(BOB) REPORT.TXT\r\nREPORT.TXT (ALICE, CAROL) GRW\r\n+ *.DOC (STAFF) GR\r\n"
     "- *.BAK (CAROL)\r\n\r\n#USER \"A B\"\r\n*.XLS (FINANCE) GA,M\r\n!\r\n"},
    {"priv_active", 2,
     "+ (SYSADM) *.DOC (BOB, \"D E\") GRW,M\r\n*.EXE (ALL) GX\r\n*.CFG (OPERATOR) GA,M,C\r\n"
     "! (BOB)\r\n*.doc\r\n"},
    {"user_applied", 3,
     "C:\\DATA\\*.DOC (ALICE) GR\r\nC:\\DATA\\LEDGER.XLS (FINANCE) GRWX\r\n! C:\\TMP\\X.TXT\r\n"
     "- C:\\DATA\\OLD.DOC (BOB)\r\n"},
    {"priv_applied", 4,
     "C:\\KSV\\*.* (SYSADM) GA\r\n\tC:\\WORK\\*.TXT\t(STAFF)\tGN\r\n+ C:\\APPS\\CALC.EXE (ALL) "
     "GRX\r\n"},
    {"user_directory", 5, "(BOB) *.TXT (ALICE) GR\r\n*.DOC (CAROL) GRW\r\n!\r\n"},
    {"priv_directory", 6, "(SYSADM) *.* (ALL) GR\r\n+ *.LOG (OPERATOR) GRW,M\r\n"},
    {"user_dir_permit", 7, "(ALICE) GR\r\n(BOB, CAROL) GRW\r\n- (STAFF)\r\n"},
    {"priv_dir_permit", 8, "(SYSADM) GA\r\n- (OPERATOR)\r\n(ALL) GN\r\n"},
};

void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string WithPick(std::uint8_t pick, const std::vector<std::uint8_t>& bytes) {
  return std::string(1, static_cast<char>(pick)) + std::string(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rlm_make_seeds RLM_FUZZ_DIR\n");
    return 2;
  }
  const fs::path rules = fs::path(argv[1]) / "corpus" / "rules";
  const fs::path lists = fs::path(argv[1]) / "corpus" / "user_list";
  fs::create_directories(rules);
  fs::create_directories(lists);
  for (const RuleFile& f : kRuleFiles)
    Write(rules / f.name, std::string(1, static_cast<char>(f.type - 1)) + f.text);

  // The new-file rule set and the label of the users' rights above (UUIDs of the demo roster).
  ksvlayout::RuleSet set;
  ksvlayout::SetUserRights(set, "REPORT.TXT", 200, 0x0003, 0xFFFF);
  ksvlayout::SetUserRights(set, "REPORT.TXT", 202, 0x0003, 0xFFFF);
  ksvlayout::SetUserRights(set, "*.DOC", 0x4000000A, 0x0001, 0xFFFF);
  ksvlayout::SetUserRights(set, "*.XLS", 0x4000000B, 0x807F, 0xFFFF);
  ksvlayout::SetUserRights(set, "*.EXE", 0xFFFFFFFF, 0x0008, 0xFFFF);
  std::vector<std::uint8_t> bytes;
  ksvlayout::WriteRuleSet(set, bytes);
  Write(rules / "rule_set", WithPick(9, bytes));

  ksvlayout::Label label = ksvlayout::EmptyLabel();
  ksvlayout::SetLabelRights(label, 201, false, 0x007F);
  ksvlayout::SetLabelRights(label, 200, false, 0x0003);
  ksvlayout::SetLabelRights(label, 100, true, 0xC07F);
  ksvlayout::SetLabelRights(label, 0x4000000A, true, 0x0001);
  ksvlayout::SetLabelRights(label, 0xFFFFFFFF, false, 0x0200);
  // More than sixteen records: a second check word.
  for (std::uint32_t uuid = 300; uuid < 316; ++uuid)
    ksvlayout::SetLabelRights(label, uuid, false, 0x0009);
  ksvlayout::WriteLabel(label, bytes);
  Write(rules / "label", WithPick(10, bytes));

  Write(lists / "team.sdl", rlm::SdlFileText({"BOB", "ALICE", "CAROL"}).bytes);
  Write(lists / "quoted.sdl", rlm::SdlFileText({"\"A B\"", "SYSADM", "STAFF", "GRP1"}).bytes);
  Write(lists / "lf_only.sdl", "ANN\nBOB\n\nCAT\n");
  return 0;
}
