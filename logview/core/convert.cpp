// The audit log conversion: the command line, the kernel checks and the walk over the log. The
// state machine is in convert_machine.cpp, the output formats in convert_writers.cpp.
#include "convert.h"

#include <cstring>
#include <memory>
#include <new>

#include "convert_internal.h"

namespace logview {

using namespace convert_internal;

namespace {

const char* const kTypeNames[ksvlayout::kAuditTypeCount] = {
    "LOGON",    "LOGOFF",   "IDLE",     "",        "FLOGON",   "",        "",      "FAILCMD",
    "LOCKED",   "OPENFAIL", "FLOCKED",  "ACCVIOL", "FILEVIOL", "CHDRIVE", "CHDIR", "FILEOPEN",
    "SESSION",  "DELFILE",  "RENFILE",  "CREFILE", "",         "",        "",      "",
    "",         "",         "",         "",        "",         "",        "",      "",
    "",         "",         "",         "",        "",         "",        "",      "",
    "RECONFIG", "FAILEDWT", "AUDITFCR", "POSTLOG", "AUDFLUSH"};

// The Logon Parameters option word bit 0x8000 (bit 7 of byte 25), cleared for the run and set
// again on every way out.
class OptionBitGuard {
 public:
  explicit OptionBitGuard(AuditKernel& kernel) : kernel_(kernel) {}
  void Clear() {
    std::uint8_t params[28] = {};
    if ((kernel_.Query(KSVQ_GET_CONFIG, 0, params, sizeof params) & 0xFF) != 0) return;
    if (!(params[25] & 0x80)) return;
    params[25] &= 0x7F;
    if ((kernel_.Query(KSVQ_SET_CONFIG, 0, params, sizeof params) & 0xFF) == 0) cleared_ = true;
  }
  ~OptionBitGuard() {
    if (!cleared_) return;
    std::uint8_t params[28] = {};
    if ((kernel_.Query(KSVQ_GET_CONFIG, 0, params, sizeof params) & 0xFF) != 0) return;
    params[25] |= 0x80;
    kernel_.Query(KSVQ_SET_CONFIG, 0, params, sizeof params);
  }

 private:
  AuditKernel& kernel_;
  bool cleared_ = false;
};

std::string TextField(const std::uint8_t* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// The kernel checks before a log is read, and the log's names. False after a message.
bool CheckKernel(AuditKernel& kernel, std::string& primary, std::string& cascade) {
  auto fail = [&](const std::string& text) {
    kernel.Message(kModuleWord, KSV_MSG_TEXT, kStyleExclamation, text.c_str());
    return false;
  };
  const std::uint8_t mark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  kernel.SetMark(mark);

  std::uint8_t session[25] = {};
  unsigned status = kernel.Query(KSVQ_GET_SESSION, 0, session, sizeof session) & 0xFF;
  if (status) return fail(Format("AuditAct GetSession aborted, %ld.", static_cast<long>(status)));
  kernel.EndService(KSV_END_CONFIG);

  std::uint8_t ksvData[32] = {};
  status = kernel.Query(KSVQ_GET_KSV_DATA, 0, ksvData, sizeof ksvData) & 0xFF;
  if (status) return fail(Format("AuditAct GetKSVdata aborted, %ld.", static_cast<long>(status)));
  kernel.EndService(KSV_END_CONFIG);

  // The whole record is read; only its first word, the product type, is used.
  std::uint8_t plexa[73] = {};
  status = kernel.Query(KSVQ_GET_PLEXA_INFO, 0, plexa, sizeof plexa) & 0xFF;
  if (status) return fail(Format("AuditAct GetPlexaInfo aborted, %ld.", static_cast<long>(status)));
  kernel.EndService(KSV_END_CONFIG);
  unsigned product = static_cast<unsigned>(plexa[0] | (plexa[1] << 8));
  if (product < 1 || product > 4) return fail("AuditAct aborted, Invalid Security product.");

  long level = (session[19] >> 4) & 3;
  if (level == 0) return fail(Format("AuditAct aborted, Invalid user %ld.", level));

  kernel.EndService(KSV_END_CONFIG);
  std::uint8_t control[44] = {};
  if ((kernel.Query(KSVQ_GET_AUDIT_INFO, 0, control, sizeof control) & 0xFF) == 0)
    primary = TextField(control + 2, 42);
  std::uint8_t cascadeRecord[66] = {};
  if ((kernel.Query(KSVQ_GET_AUDIT_CASCADE, 0, cascadeRecord, sizeof cascadeRecord) & 0xFF) == 0)
    cascade = TextField(cascadeRecord, 66);
  if (primary.empty()) primary = cascade;
  return true;
}

}  // namespace

const char* AuditTypeName(unsigned type) {
  return type < ksvlayout::kAuditTypeCount ? kTypeNames[type] : "";
}

OutputChoice ChooseOutput(int argc, const char* const* argv) {
  OutputChoice choice;
  for (int i = argc - 1; i >= 1; --i) {
    const char* a = argv[i];
    if (!a || (a[0] != '-' && a[0] != '/' && a[0] != '?')) continue;
    if (a[1] == 'C' || a[1] == 'c') {
      choice.mode = OutputMode::kCommaDelimited;
      choice.name = a + 2;
      if (choice.name.empty()) choice.name = "C:\\Accountf.Cdf";
    } else if (a[1] == 'D' || a[1] == 'd') {
      choice.mode = OutputMode::kDif;
      choice.name = a + 2;
      if (choice.name.empty()) choice.name = "C:\\Accountf.Dif";
    }
  }
  return choice;
}

int RunConversion(int argc, const char* const* argv, AuditKernel& kernel, ConvertFiles& files) {
  kernel.Query(KSVQ_AUDIT_CONVERT, 0, nullptr, 0);
  return ConvertAuditLog(argc, argv, kernel, files);
}

int ConvertAuditLog(int argc, const char* const* argv, AuditKernel& kernel, ConvertFiles& files) {
  auto message = [&](const std::string& text) {
    kernel.Message(kModuleWord, KSV_MSG_TEXT, kStyleExclamation, text.c_str());
    return 0;
  };

  std::string logName, cascadeName;
  if (!CheckKernel(kernel, logName, cascadeName)) return 0;
  const ksvfile::KernelFiles kernelFiles{logName, cascadeName, ksvfile::KernelStoreDirectory()};

  std::unique_ptr<StringPool> pool(new (std::nothrow) StringPool);
  if (!pool) {
    kernel.Message(kModuleWord, kMsgNoMemory, kStyleExclamation, nullptr);
    return 0;
  }

  OutputChoice choice = ChooseOutput(argc, argv);
  if (choice.mode == OutputMode::kNone) return 0;

  OptionBitGuard optionBit(kernel);
  optionBit.Clear();

  std::unique_ptr<ksvlayout::AuditByteSource> log = files.OpenLog(logName);
  if (!log && !cascadeName.empty()) {
    logName = cascadeName;
    log = files.OpenLog(logName);
  }
  if (!log) return message(Format("Couldn't open audit file %s.", logName.c_str()));

  ksvlayout::AuditReader reader(*log);
  reader.SetCommaDelimited(choice.mode == OutputMode::kCommaDelimited);
  std::unique_ptr<AuditRecord> rec(new AuditRecord);

  if (reader.ReadAuditRecord(*rec) && rec->type != ksvlayout::kAuditFirstRecord)
    return message(Format("Invalid Audit log file %s.", logName.c_str()));
  bool found = false;
  while (reader.ReadAuditRecord(*rec)) {
    if (rec->type < 5) {
      found = true;
      break;
    }
  }
  if (!found) {
    if (reader.SourceFailed())
      return message(Format("Couldn't read audit file %s.", logName.c_str()));
    return message(
        Format("No LOGOFF found in %.64s. Insufficient entries to process.", logName.c_str()));
  }

  // Writing over the log being read, over the kernel's other log (made yet or not) or into the
  // kernel store would destroy them; the names are compared as files, so no other spelling of
  // a log gets through.
  if (EqualNoCase(choice.name, logName) || files.SameFile(choice.name, logName) ||
      files.IsKernelFile(choice.name, kernelFiles))
    return message(Format("Cannot open accounting file %s.", choice.name.c_str()));
  std::unique_ptr<OutputFile> out = files.CreateOutput(choice.name);
  if (!out) return message(Format("Cannot open accounting file %s.", choice.name.c_str()));

  Conversion conversion(kernel, *pool, choice.mode, *out);
  if (choice.mode == OutputMode::kDif) conversion.WriteDifHeader();
  conversion.Start(*rec);
  do {
    conversion.Process(*rec, reader.failed(), reader.alternate());
  } while (reader.ReadAuditRecord(*rec));

  bool readFailed = reader.SourceFailed();
  if (choice.mode == OutputMode::kDif) conversion.WriteDifTrailer();
  bool ok = conversion.Flush() && !conversion.failed();
  // Only a whole conversion replaces the file; after an error the old file stays as it was.
  if (readFailed || !ok)
    out->Discard();
  else
    ok = out->Close();
  out.reset();
  log.reset();
  if (readFailed) return message(Format("Couldn't read audit file %s.", logName.c_str()));
  if (!ok) return message(Format("Cannot write accounting file %s.", choice.name.c_str()));
  return 1;
}

}  // namespace logview
