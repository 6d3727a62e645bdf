// The kernel's clock: the local date and time as a KernelTime.
#pragma once
#include <windows.h>

#include "kernel_time.h"

namespace kstore {

inline ksvlayout::KernelTime KernelNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  ksvlayout::KernelTime t;
  ksvlayout::MakeKernelTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, t);
  return t;
}

}  // namespace kstore
