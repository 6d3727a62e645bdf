// The audit conversion against the real ksv.dll and a fresh kernel store in a temporary
// directory (run under Wine): the kernel checks and their messages, the log names of the audit
// records, the option bit of the Logon Parameters, KsvQuery code 8, the files a failed run
// leaves, auditact itself, and the kernel's date and time texts against the core's arithmetic.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert.h"
#include "convert_win.h"
#include "kernel_time.h"
#include "ksv.h"
#include "log_builder.h"
#include "native_kernel.h"
#include "temp_store.h"
#include "text_tools.h"

using namespace logview;
using namespace logview::testing;

namespace {

using suite_test::ExeDir;

// Runs a program and waits; its standard output and error go to errText.
DWORD RunProgram(const std::string& cmdline, std::string* errText = nullptr) {
  std::string output;
  unsigned long code = suite_test::RunWait(cmdline, &output);
  EXPECT_NE(code, 0xFFFFFFFFul) << "CreateProcess " << cmdline;
  if (errText) *errText = output;
  return static_cast<DWORD>(code);
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadAll(const std::string& path) {
  std::string data;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
  }
  return data;
}

void WriteAll(const std::string& path, const std::string& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  ASSERT_EQ(std::fclose(f), 0);
}

std::string Text(const std::uint8_t* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// The kernel of the conversion over ksv.dll, with the messages and query codes kept for the
// test instead of shown, and every option word written by SetConfig.
class RecordingKernel : public KsvAuditKernel {
 public:
  RecordingKernel() : KsvAuditKernel(nullptr) {}
  std::vector<std::string> messages;  // text, or "#number" for catalogue messages
  std::vector<std::uint16_t> queries;
  std::vector<std::uint16_t> optionWords;

  std::uint16_t Query(std::uint16_t code, std::uint16_t sub, std::uint8_t* buffer,
                      std::size_t size) override {
    queries.push_back(code);
    if (code == KSVQ_SET_CONFIG && buffer)
      optionWords.push_back(static_cast<std::uint16_t>(buffer[24] | (buffer[25] << 8)));
    return KsvAuditKernel::Query(code, sub, buffer, size);
  }
  void Message(std::uint16_t module, std::uint16_t number, std::uint16_t style,
               const char* text) override {
    EXPECT_EQ(module, kModuleWord);
    EXPECT_EQ(style, kStyleExclamation);
    if (text) {
      EXPECT_EQ(number, KSV_MSG_TEXT);
    }
    messages.push_back(text ? text : "#" + std::to_string(number));
  }
};

const std::string kFirst = "AUDITFCR 08:00:00";
const std::string kLogon = "LOGON 10:00:00 | JOE | Joe Smith | | CID1 | MID1";
const std::string kLogoff = "LOGOFF 11:30:00 | normal";

// A fresh demo store per test in KSVROOT; its audit log names come from records 27 and 62.
class KernelStore : public ::testing::Test {
 protected:
  std::unique_ptr<suite_test::TempStore> store;
  std::unique_ptr<suite_test::TempDir> outDir;  // outputs: nothing is written into the store
  std::string root, logName, cascadeName, out;

  void SetUp() override {
    store = std::make_unique<suite_test::TempStore>(true);
    root = store->root();
    ASSERT_TRUE(store->ok());
    ASSERT_EQ(KSV_STATUS(KsvOpen()), 0);
    std::uint8_t control[44] = {}, cascade[66] = {};
    ASSERT_EQ(KSV_STATUS(KsvQuery(KSVQ_GET_AUDIT_INFO, 0, control)), 0);
    ASSERT_EQ(KSV_STATUS(KsvQuery(KSVQ_GET_AUDIT_CASCADE, 0, cascade)), 0);
    logName = Text(control + 2, 42);
    cascadeName = Text(cascade, 66);
    ASSERT_EQ(logName, root + "\\AUDIT.LOG");
    ASSERT_EQ(cascadeName, root + "\\CASCADE.LOG");
    outDir = std::make_unique<suite_test::TempDir>("cvo");
    out = *outDir / "OUT.CDF";
  }
  void TearDown() override {
    outDir.reset();
    store.reset();
  }

  DWORD Ksvctl(const std::string& args) { return static_cast<DWORD>(suite_test::Ksvctl(args)); }
  // Changing the store from outside: the library is closed around ksvctl.
  void Ctl(const std::string& args) {
    KsvClose();
    ASSERT_EQ(Ksvctl(args), 0u) << args;
    ASSERT_EQ(KSV_STATUS(KsvOpen()), 0);
  }

  std::uint16_t OptionWord() {
    std::uint8_t params[28] = {};
    EXPECT_EQ(KSV_STATUS(KsvQuery(KSVQ_GET_CONFIG, 0, params)), 0);
    return static_cast<std::uint16_t>(params[24] | (params[25] << 8));
  }
  void SetOptionWord(std::uint16_t word) {
    std::uint8_t params[28] = {};
    ASSERT_EQ(KSV_STATUS(KsvQuery(KSVQ_GET_CONFIG, 0, params)), 0);
    params[24] = static_cast<std::uint8_t>(word);
    params[25] = static_cast<std::uint8_t>(word >> 8);
    ASSERT_EQ(KSV_STATUS(KsvQuery(KSVQ_SET_CONFIG, 0, params)), 0);
    ASSERT_EQ(OptionWord(), word);
  }

  int Convert(RecordingKernel& kernel, const std::string& sw) {
    StdioConvertFiles files;
    const char* argv[] = {"", sw.c_str()};
    return RunConversion(2, argv, kernel, files);
  }
};

TEST_F(KernelStore, ConvertsTheLogOfTheAuditRecordWithTheKernelsTexts) {
  WriteAll(logName, BuildLog({kFirst, kLogon, "6 10:05:00 | C:\\DOS\\EDIT.COM", "FAILCMD 10:15:00",
                              kLogoff}));
  RecordingKernel kernel;
  ASSERT_EQ(Convert(kernel, "/C" + out), 1);
  EXPECT_TRUE(kernel.messages.empty()) << kernel.messages[0];
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(ReadCdf(ReadAll(out), rows, error)) << error;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][7], "EDIT");
  EXPECT_EQ(rows[1][9] + " " + rows[1][11] + " " + rows[1][12] + " " + rows[1][13],
            "03/01/24 10:05:00 10:15:00 00:10:00");
  EXPECT_EQ(rows[2][7], "SESSION");
  EXPECT_EQ(rows[2][13], "01:30:00");
}

// The same log converted with ksv.dll and with the core's native arithmetic gives the same file:
// sessions over several days, a span past the four days, the end of February in a leap year.
TEST_F(KernelStore, KernelAndNativeConversionsAgree) {
  std::vector<std::string> records{kFirst,
                                   "LOGON d0 23:00:00 | ANN | Ann | | C | M",
                                   "LOGOFF d3 01:00:00 | x",
                                   "LOGON d3 02:00:00 | BOB | Bob | | C | M",
                                   "6 d3 02:01:00 | C:\\WP\\WP.EXE",
                                   "FAILCMD d8 02:00:00",
                                   "LOGOFF d8 03:00:00",
                                   "LOGON d-1 10:00:00 | SUE | Sue | | C | M",
                                   "LOGOFF d0 10:00:00"};
  WriteAll(logName, BuildLog(records));
  for (const char* mode : {"/C", "/D"}) {
    RecordingKernel kernel;
    ASSERT_EQ(Convert(kernel, mode + out), 1) << mode;
    std::string viaKernel = ReadAll(out);

    NativeAuditKernel native(logName);
    StdioConvertFiles files;
    std::string nativeOut = *outDir / "NATIVE.OUT";
    std::string sw = mode + nativeOut;
    const char* argv[] = {"", sw.c_str()};
    ASSERT_EQ(ConvertAuditLog(2, argv, native, files), 1) << mode;
    std::string viaNative = ReadAll(nativeOut);
    if (mode[1] == 'D') {  // the title carries the time of the run
      viaKernel.erase(0, viaKernel.find("VECTORS"));
      viaNative.erase(0, viaNative.find("VECTORS"));
    }
    EXPECT_EQ(viaKernel, viaNative) << mode;
    EXPECT_NE(viaKernel.find("\"02/29/24\""), std::string::npos) << mode;
  }
}

TEST_F(KernelStore, KernelChecksEndTheRunWithTheirMessage) {
  WriteAll(logName, BuildLog({kFirst, kLogon, kLogoff}));
  SetOptionWord(0x8001);
  struct Case {
    const char* ctl;
    const char* message;
  } cases[] = {
      {"product-type 5", "AuditAct aborted, Invalid Security product."},
      {"product-type 0", "AuditAct aborted, Invalid Security product."},
      {"audit-level 0", "AuditAct aborted, Invalid user 0."},
  };
  for (const Case& c : cases) {
    Ctl(c.ctl);
    RecordingKernel kernel;
    EXPECT_EQ(Convert(kernel, "/C" + out), 0) << c.ctl;
    EXPECT_EQ(kernel.messages, std::vector<std::string>{c.message}) << c.ctl;
    EXPECT_FALSE(Exists(out)) << c.ctl;
    EXPECT_TRUE(kernel.optionWords.empty()) << c.ctl;  // ends before the option bit is touched
    EXPECT_EQ(OptionWord(), 0x8001) << c.ctl;
    Ctl("product-type 4");
    Ctl("audit-level 3");
  }
  // Without a kernel the first query fails with the kernel's status.
  KsvClose();
  ASSERT_EQ(Ksvctl("absent"), 0u);
  RecordingKernel kernel;
  EXPECT_EQ(Convert(kernel, "/C" + out), 0);
  EXPECT_EQ(kernel.messages, std::vector<std::string>{"AuditAct GetSession aborted, 2."});
  EXPECT_FALSE(Exists(out));
}

TEST_F(KernelStore, KsvQuery8ComesFirstAndTheChecksInOrder) {
  WriteAll(logName, BuildLog({kFirst, kLogon, kLogoff}));
  EXPECT_EQ(PrepareConversion(), 0);  // the browser's call before its progress dialog
  RecordingKernel kernel;
  ASSERT_EQ(Convert(kernel, "/C" + out), 1);
  ASSERT_GE(kernel.queries.size(), 7u);
  std::vector<std::uint16_t> first(kernel.queries.begin(), kernel.queries.begin() + 7);
  EXPECT_EQ(first, (std::vector<std::uint16_t>{8, 28, 31, 19, 27, 62, 25}));
}

// The option bit 0x8000 of the Logon Parameters is cleared for the run and set again on every
// way out after that; a word without it is never written.
TEST_F(KernelStore, OptionBitIsRestoredOnEveryPath) {
  struct Case {
    const char* name;
    std::vector<std::string> log;  // empty: no log file at all
    std::string output;            // switch
    const char* message;           // "" on success
  } cases[] = {
      {"success", {kFirst, kLogon, kLogoff}, "/C", ""},
      {"success DIF", {kFirst, kLogon, kLogoff}, "/D", ""},
      {"no log", {}, "/C", "Couldn't open audit file "},
      {"first record not 42", {kLogon, kLogoff}, "/C", "Invalid Audit log file "},
      {"no logoff", {kFirst, "6 10:00:00 | C:\\X.EXE"}, "/C", "No LOGOFF found in "},
      {"output cannot be created",
       {kFirst, kLogon, kLogoff},
       "/C" + std::string("C:\\no-such-dir\\x\\OUT.CDF"),
       "Cannot open accounting file C:\\no-such-dir\\x\\OUT.CDF."},
  };
  for (const Case& c : cases) {
    DeleteFileA(logName.c_str());
    DeleteFileA(out.c_str());
    if (!c.log.empty()) WriteAll(logName, BuildLog(c.log));
    std::string sw = c.output == "/C" || c.output == "/D" ? c.output + out : c.output;
    for (std::uint16_t word : {0x8001, 0x0001}) {
      SetOptionWord(word);
      RecordingKernel kernel;
      int result = Convert(kernel, sw);
      EXPECT_EQ(result, c.message[0] ? 0 : 1) << c.name;
      if (c.message[0]) {
        ASSERT_EQ(kernel.messages.size(), 1u) << c.name;
        EXPECT_EQ(kernel.messages[0].rfind(c.message, 0), 0u)
            << c.name << ": " << kernel.messages[0];
        EXPECT_FALSE(Exists(out)) << c.name;
      } else {
        EXPECT_TRUE(kernel.messages.empty()) << c.name;
        EXPECT_TRUE(Exists(out)) << c.name;
      }
      EXPECT_EQ(OptionWord(), word) << c.name;
      if (word & 0x8000)
        EXPECT_EQ(kernel.optionWords, (std::vector<std::uint16_t>{0x0001, 0x8001})) << c.name;
      else
        EXPECT_TRUE(kernel.optionWords.empty()) << c.name;
    }
  }
}

TEST_F(KernelStore, CascadeLogIsUsedWhenTheFirstDoesNotOpen) {
  ASSERT_TRUE(DeleteFileA(logName.c_str()));  // the demo session's log
  WriteAll(cascadeName, BuildLog({kFirst, kLogon, kLogoff}));
  RecordingKernel kernel;
  ASSERT_EQ(Convert(kernel, "/C" + out), 1);
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(ReadCdf(ReadAll(out), rows, error)) << error;
  EXPECT_EQ(rows.size(), 3u);
  DeleteFileA(cascadeName.c_str());
  RecordingKernel again;
  EXPECT_EQ(Convert(again, "/C" + out), 0);
  EXPECT_EQ(again.messages,
            std::vector<std::string>{"Couldn't open audit file " + cascadeName + "."});
}

// An accounting file of an earlier run is left as it was by a run that fails before writing.
TEST_F(KernelStore, FailedRunLeavesAnEarlierAccountingFileAlone) {
  WriteAll(out, "earlier");
  WriteAll(logName, BuildLog({kLogon, kLogoff}));
  RecordingKernel kernel;
  EXPECT_EQ(Convert(kernel, "/C" + out), 0);
  EXPECT_EQ(ReadAll(out), "earlier");
  // The log itself named as the output is refused, and the log stays whole.
  std::string log = BuildLog({kFirst, kLogon, kLogoff});
  WriteAll(logName, log);
  RecordingKernel same;
  EXPECT_EQ(Convert(same, "/C" + logName), 0);
  EXPECT_EQ(same.messages,
            std::vector<std::string>{"Cannot open accounting file " + logName + "."});
  EXPECT_EQ(ReadAll(logName), log);
}

TEST_F(KernelStore, AuditactReportsOnStandardErrorAndByExitCode) {
  std::string exe = "\"" + ExeDir() + "\\auditact.exe\" ";
  WriteAll(logName, BuildLog({kFirst, kLogon, kLogoff}));
  KsvClose();  // auditact opens the library itself
  std::string err;
  EXPECT_EQ(RunProgram(exe + "/C" + out, &err), 0u) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(Exists(out));
  std::string dif = *outDir / "OUT.DIF";
  EXPECT_EQ(RunProgram(exe + "/D" + dif, &err), 0u) << err;
  DifFile parsed;
  std::string error;
  EXPECT_TRUE(ReadDif(ReadAll(dif), parsed, error)) << error;
  EXPECT_EQ(parsed.rows.size(), 3u);

  EXPECT_EQ(RunProgram(exe, &err), 1u);
  EXPECT_EQ(err, "usage: auditact /C[file] | /D[file]\r\n");  // standard error is in text mode

  ASSERT_EQ(Ksvctl("product-type 7"), 0u);
  DeleteFileA(out.c_str());
  EXPECT_EQ(RunProgram(exe + "/C" + out, &err), 1u);
  EXPECT_EQ(err, "auditact: AuditAct aborted, Invalid Security product.\r\n");
  EXPECT_FALSE(Exists(out));
  ASSERT_EQ(KSV_STATUS(KsvOpen()), 0);
}

// auditact with the log, or the cascade log, under another spelling as its output: refused with
// exit 1, and both logs stay as they were.
TEST_F(KernelStore, AuditactRefusesEverySpellingOfTheLogs) {
  std::string exe = "\"" + ExeDir() + "\\auditact.exe\" ";
  const std::string log = BuildLog({kFirst, kLogon, kLogoff});
  WriteAll(logName, log);
  WriteAll(cascadeName, log);
  KsvClose();
  auto slashes = [](std::string s) {
    for (char& c : s)
      if (c == '\\') c = '/';
    return s;
  };
  char shortName[MAX_PATH] = {};
  GetShortPathNameA(logName.c_str(), shortName, sizeof shortName);
  const std::string spellings[] = {root + "\\.\\AUDIT.LOG",
                                   ksvlayout::text::Lower(logName),
                                   slashes(logName),
                                   root + "\\\\AUDIT.LOG",
                                   "\\\\?\\" + logName,
                                   root + "\\X\\..\\AUDIT.LOG",
                                   shortName,
                                   root + "\\.\\cascade.log",
                                   slashes(cascadeName),
                                   "\\\\.\\" + logName,
                                   "//./" + slashes(logName),
                                   "\\\\.\\" + cascadeName,
                                   "//./" + slashes(ksvlayout::text::Lower(cascadeName))};
  for (const std::string& name : spellings) {
    std::string err;
    EXPECT_EQ(RunProgram(exe + "\"/C" + name + "\"", &err), 1u) << name;
    EXPECT_EQ(err, "auditact: Cannot open accounting file " + name + ".\r\n");
    EXPECT_EQ(ReadAll(logName), log) << name;
    EXPECT_EQ(ReadAll(cascadeName), log) << name;
  }
  // A cascade log not made yet is the kernel's all the same, and so is the store directory.
  ASSERT_TRUE(DeleteFileA(cascadeName.c_str()));
  const std::string kernelNames[] = {cascadeName,
                                     ksvlayout::text::Lower(cascadeName),
                                     "\\\\.\\" + cascadeName,
                                     root + "\\store.ksv",
                                     root + "\\NEW.CDF",
                                     "//./" + slashes(root) + "/X/../slots.ksv"};
  for (const std::string& name : kernelNames) {
    std::string err;
    EXPECT_EQ(RunProgram(exe + "\"/C" + name + "\"", &err), 1u) << name;
    EXPECT_EQ(err, "auditact: Cannot open accounting file " + name + ".\r\n");
    EXPECT_FALSE(Exists(cascadeName)) << name;
    EXPECT_FALSE(Exists(root + "\\NEW.CDF")) << name;
  }
  EXPECT_EQ(ReadAll(logName), log);
  ASSERT_EQ(KSV_STATUS(KsvOpen()), 0);
}

// ksv.dll's date and time texts and day numbers are the core's native ones.
TEST(KernelTimeTexts, KsvTimeCallsAgreeWithTheNativeArithmetic) {
  for (unsigned day = 0; day <= 0xFFFF; ++day) {
    ksvlayout::KernelTimeBytes t = ksvlayout::MakeKernelTime(static_cast<std::uint16_t>(day), 0, 0);
    char kernel[11] = {}, native[11] = {};
    KSVRESULT r = KsvFormatDate(t.data(), kernel);
    NativeFormatDate(t, native);
    ASSERT_STREQ(kernel, native) << "day " << day;
    ASSERT_EQ(KSV_STATUS(r) == 0, day != 0xFFFF) << "day " << day;
  }
  for (unsigned minutes : {0u, 1u, 59u, 60u, 719u, 720u, 1439u, 1440u, 2000u, 65535u}) {
    for (unsigned seconds : {0u, 9u, 10u, 59u, 60u, 255u}) {
      ksvlayout::KernelTimeBytes t = ksvlayout::MakeKernelTime(
          16131, static_cast<std::uint16_t>(minutes), static_cast<std::uint8_t>(seconds));
      char kernel[9] = {}, native[9] = {};
      KsvFormatTime(t.data(), kernel);
      NativeFormatTime(t, native);
      EXPECT_STREQ(kernel, native) << minutes << " min " << seconds << " s";
    }
  }
  // Day numbers of "mm/dd/yy" dates as the conversion asks for them, and of full years.
  const unsigned dates[][3] = {
      {80, 1, 1},    {79, 12, 31},  {99, 12, 31},  {0, 1, 1},      {0, 2, 29},   {1, 2, 29},
      {4, 2, 29},    {24, 2, 29},   {23, 2, 29},   {24, 3, 1},     {59, 12, 31}, {2000, 2, 29},
      {2100, 2, 29}, {1980, 2, 29}, {1981, 2, 29}, {1979, 12, 31}, {2159, 6, 5}, {2159, 6, 6},
      {24, 0, 1},    {24, 13, 1},   {24, 4, 31},   {24, 1, 0},     {100, 1, 1},  {2024, 12, 31}};
  for (const auto& d : dates) {
    std::uint16_t kernel =
        KsvDayNumber(static_cast<std::uint16_t>(d[0]), static_cast<std::uint16_t>(d[1]),
                     static_cast<std::uint16_t>(d[2]));
    EXPECT_EQ(kernel, NativeDayNumber(d[0], d[1], d[2])) << d[0] << "-" << d[1] << "-" << d[2];
  }
  EXPECT_EQ(KsvDayNumber(24, 3, 1), 16131);
  EXPECT_EQ(KsvDayNumber(0, 2, 29), 7364);
  EXPECT_EQ(KsvDayNumber(23, 2, 29), 0xFFFF);
}

}  // namespace
