#include "win_fixture.h"

namespace ucf {

void StoreTest::SetUp() {
  store_ = std::make_unique<suite_test::StoreDir>("ucfk");
  root = store_->root();
}

void StoreTest::TearDown() { store_.reset(); }

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
    out.insert(out.end(), buf, buf + got);
  CloseHandle(h);
  return out;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace ucf
