// The Package Build command: the system ports with the program's message boxes, prompt
// dialogs and Confirm Package dialog, over the editor's text.
#include <string>
#include <vector>

#include "frame.h"
#include "hub_messages.h"
#include "hub_state.h"
#include "system_ports.h"

namespace hub {

namespace {

class WinBuildPorts : public SystemPorts {
 public:
  explicit WinBuildPorts(HWND window) : window_(window) {}

  void Report(std::uint16_t message, int number) override {
    std::uint32_t n = std::uint32_t(number);
    frame::ReportStatus(frame::G().instance, window_,
                        frame::MakeStatus(message, frame::kSevWarning, frame::kModuleHub),
                        kStrCaptionEditor, frame::kArgNumber, MB_OK, &n);
  }
  std::string Prompt(PromptKind kind, std::uint16_t keyword) override {
    return PromptDirective(window_, kind, keyword);
  }
  bool Message(std::uint16_t message, std::uint8_t severity, const std::string& text,
               bool yesNo) override {
    int answer = Show(window_, message, severity, yesNo ? MB_YESNO : MB_OK,
                      text.empty() ? nullptr : text.c_str());
    return yesNo ? answer == IDYES : true;
  }
  void KernelStatus(std::uint8_t status) override {
    frame::ReportStatus(frame::G().instance, window_,
                        frame::MakeStatus(status, frame::kSevError, frame::kModuleHub),
                        kStrCaptionEditor, frame::kArgNone, MB_OK, nullptr);
  }
  bool ConfirmPackage(const ConfirmView& view) override {
    return ConfirmPackageDialog(window_, view);
  }

 private:
  HWND window_;
};

// The editor's text, split into directive lines as the checker's tests split it (SplitEditLines:
// at "\r\n", each line cut to 511 characters).
std::vector<std::string> EditorLines(HWND edit) {
  std::string text(std::size_t(GetWindowTextLengthA(edit)) + 1, '\0');
  text.resize(std::size_t(GetWindowTextA(edit, text.data(), int(text.size()))));
  return SplitEditLines(text);
}

}  // namespace

void RunBuild(HWND window) {
  WinBuildPorts ports(window);
  PackageRequest request;
  BuildPackage(EditorLines(frame::G().editWindow), S().facts, ports, request);
}

}  // namespace hub
