// The value of a secure variable taken from a file ("&File..." of the secure variable editor).
#pragma once

#include <windows.h>
#undef FormatMessage

#include "ucf_messages.h"

namespace ucf {

// Puts the bytes of the file into the editor's value field. A value is bytes: the file is taken
// whole when it is a disk file of less than 2048 bytes and the field holds every one of its bytes
// as they are; a file holding a NUL, or bytes the field would change, is refused. Msg::None when
// the field shows the file; otherwise the message to show, and the field keeps its text.
Msg LoadVarValueFile(const char* path, HWND field);

}  // namespace ucf
