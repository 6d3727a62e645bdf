// ReportStatus: a StatusCode shown as a message box from the program's string table.
#include <cstdio>

#include "frame.h"

namespace frame {

namespace {

// String used when a message number has no entry in the table. Its format receives that number.
constexpr UINT kNoStringFound = 4209;

UINT IconOf(std::uint8_t severity) {
  switch (severity) {
    case frame::kSevInfo:
      return MB_ICONINFORMATION;
    case frame::kSevWarning:
      return MB_ICONEXCLAMATION;
    case frame::kSevError:
      return MB_ICONHAND;
    case frame::kSevSystemError:
      return MB_SYSTEMMODAL | MB_ICONHAND;
    default:
      return 0;
  }
}

}  // namespace

int ReportStatus(HINSTANCE instance, HWND owner, frame::StatusCode code, UINT captionId,
                 int argKind, UINT style, const void* argument) {
  (void)captionId;  // the caption is always the program title
  style |= IconOf(frame::StatusSeverity(code));
  char message[1024];
  if (code == 0) {
    lstrcpynA(message, argument ? static_cast<const char*>(argument) : "", sizeof message);
  } else {
    char format[256];
    std::uint16_t number = frame::StatusMessage(code);
    if (LoadStringA(instance, number, format, sizeof format) <= 0) {
      LoadStringA(instance, kNoStringFound, format, sizeof format);
      std::snprintf(message, sizeof message, format, int(number));
    } else if (argKind == kArgText && argument) {
      std::snprintf(message, sizeof message, format, static_cast<const char*>(argument));
    } else if (argKind == kArgNumber && argument) {
      std::snprintf(message, sizeof message, format,
                    static_cast<unsigned long>(*static_cast<const std::uint32_t*>(argument)));
    } else if (argKind == kArgWord && argument) {
      std::snprintf(message, sizeof message, format,
                    unsigned(*static_cast<const std::uint16_t*>(argument)));
    } else {
      lstrcpynA(message, format, sizeof message);
    }
  }
  int answer = MessageBoxA(owner, message, G().caption, style);
  if (owner) SetFocus(owner);
  return answer;
}

}  // namespace frame
