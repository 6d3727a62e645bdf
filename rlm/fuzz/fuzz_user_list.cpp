// libFuzzer target: user-list files (".sdl"). The input is the file's bytes. The rules engine
// reads it as the users of a rule line (names one a line, quoted or not, at most 256 characters
// of names, no nested list); the choosers' helpers split it into lines and write a list back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chooser_lists.h"
#include "rlm_fake_ports.h"
#include "rules_engine.h"

using namespace rlm;
using namespace rlm::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  for (const std::string& line : SdlFileLines(bytes)) {
    if (line.empty() || line.size() > kSdlLineMax) std::abort();
    if (line.find('\n') != std::string::npos) std::abort();
  }
  SdlText back = SdlFileText(SdlFileLines(bytes));
  if (back.bytes.size() > kSdlNamesMax + 2 * SdlFileLines(bytes).size()) std::abort();
  NamesInText(bytes);

  EngineSettings settings;
  settings.currentPid = "ANN";
  settings.administrator = true;
  settings.roster = Roster({{"ANN", 4, 100},
                            {"BOB", 4, 200},
                            {"CAT", 4, 300},
                            {"GRP1", 0, 0x40000001},
                            {"ALL", 0, kUuidAll}});
  settings.maxRuleSetLength = 1024;
  settings.maxLabelLength = 1024;
  FakeKernel kernel;
  FakeFiles files;
  FakeRemote remote;
  files.AddFile("C:\\WORK\\TEAM.SDL", bytes);
  EnginePorts ports;
  ports.kernel = &kernel;
  ports.files = &files;
  ports.remote = &remote;
  ports.report = [](const Report& r) {
    return r.buttons == Buttons::kYesNo ? Answer::kNo : Answer::kOk;
  };
  EngineRun run;
  run.action = kPrivActive;
  run.text = "(BOB)\n+ A.TXT (TEAM) GR\n";
  EngineResult result;
  RulesEngine(settings, ports, run, &result);
  return 0;
}
