// The readable description of a configuration from which the default configuration file
// "Bulwark.Dft" is built. One statement per line; '#' starts a comment; words are separated by
// blanks; a word may be a "double quoted" text (no escapes).
//
//   slots <N>                       slot records written, 65..4096
//   config-id <text>                configuration ID (the identifier rules apply)
//   auto-lock <minutes>             0..120
//   password-length <n>             0..10
//   password-life <min> <max>       days, 0..255, min not above max
//   options <name>...               option word bits: no-token-needed hide-files secure-delete
//                                   critical-files delayed-logon logon-integrity-check
//                                   monochrome-logon-screen user-audit-event encryption-disabled
//   audio none|beep|jingle
//   switches <name>...              option byte bits: disk-manipulation
//                                   no-failed-password-audit control-break
//   logon-method password|token|token-v4|other
//   token-port lpt1|lpt2|lpt3|lpt4
//   audit <name>...                 enabled stop-when-full auto-flush file-opens
//   audit-log <path>                primary audit log (at most 41 characters)
//   cascade-log <path>              cascade audit log (at most 65 characters)
//   user <slot> <PID> <UUID> [class=1..4] [logon] [sid-required] [project-id] [sid=<text>]
//   group <slot> <name> <ID>        the ID is stored with the group bit
//   member <user slot> <group slot>
//
// Every statement but user, group and member may appear once. The guest (slot 64) is not
// described: it is formed when the configuration is loaded. Default passwords cannot be
// described, so the file carries none.
#pragma once

#include <string>

#include "config_image.h"

namespace ucf {

struct DescriptionResult {
  bool ok = false;
  int line = 0;       // the line of the first error
  std::string error;  // what is wrong there
};

// Parses a description into `image` (created here with the described slot count).
DescriptionResult ParseDefaultDescription(const std::string& text, ConfigImage& image);

}  // namespace ucf
