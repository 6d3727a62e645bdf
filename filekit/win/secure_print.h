// Secure print of File Tools: the "Secure Print" dialog and its job (secure_print.cpp).
#pragma once
#include <windows.h>

namespace filekit {

void RunSecurePrint(HWND owner);

}  // namespace filekit
