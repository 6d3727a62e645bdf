// The model of the three parameter dialogs: Configuration Parameters (the Logon Parameters, the
// logon method, the token port and "Clear Access Passwords"), Audit Parameters (the audit log
// names and switches) and the configuration ID. Each dialog shows a form built from the image
// and stores it back only when every check passes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config_image.h"
#include "ucf_messages.h"

namespace ucf {

// Controls of the Configuration Parameters dialog that a check can name.
constexpr int kIdLength = 959, kIdMinLife = 960, kIdMaxLife = 961, kIdAutoLock = 965;
// Controls of the Audit Parameters dialog.
constexpr int kIdPrimaryLog = 984, kIdCascadeLog = 985;

struct AuthenForm {
  int audio = 2;  // 0 None (950), 1 Beep (951), 2 Jingle (952)
  bool encryption = false, disk = false, secureDelete = false, hideFiles = false,
       controlBreak = false, criticalFiles = false;
  std::string length, minLife, maxLife, autoLock;
  int method = -1;  // list index: 0 Password, 1 Token, 2 Other; -1 nothing selected
  int port = -1;    // list index 0-3 for Lpt1:-Lpt4:; -1 nothing selected
  bool clearPasswords = false, colorScreen = false, integrity = false, delayed = false;
};

AuthenForm AuthenFormOf(const ConfigImage& image);
// The method list index of a logon method, and the port list index of a port code.
int MethodIndex(int method);
int PortIndex(int16_t port);

struct AuthenResult {
  std::array<uint8_t, lay::kLogonParamsSize> logonParams{};
  int method = kMethodPassword;
  int16_t port = lay::kTokenPortLpt1;
  Msg msg = Msg::None;
  int field = 0;  // the control to focus when msg is set
  bool ok() const { return msg == Msg::None; }
};
// Rebuilds the logon parameters, the method and the token port from the form, then checks them
// (unless check is false).
AuthenResult BuildAuthen(const ConfigImage& image, const AuthenForm& form, bool check = true);
// Whether the result differs from the image (for the changed flag and for Cancel).
bool AuthenDiffers(const ConfigImage& image, const AuthenResult& r, bool clearPasswords);
// Stores a checked result; returns true when the token port is to be written to the kernel at
// once (methods 1 and 5).
bool StoreAuthen(ConfigImage& image, const AuthenResult& r, bool clearPasswords);

struct AuditForm {
  std::string primary, cascade;
  bool fileOpens = false, failedLogons = false, userEvent = false, flushing = false,
       stopWhenFull = false;
};
AuditForm AuditFormOf(const ConfigImage& image);
struct AuditCheck {
  Msg msg = Msg::None;
  int field = 0;
  bool ok() const { return msg == Msg::None; }
};
// The audit log name rule: fully qualified, a valid DOS path, not on a floppy drive. The name is
// trimmed and upper-cased first (into `name`).
Msg CheckAuditLogName(std::string& name);
// Checks both names and stores the form; the image is unchanged when a check fails.
AuditCheck StoreAudit(ConfigImage& image, AuditForm form);

}  // namespace ucf
