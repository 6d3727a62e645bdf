// libFuzzer target for the parsers of outside input in the configuration core: configuration files
// (package bytes), the archive file and the default configuration description. The first byte
// chooses the parser; the rest is the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive.h"
#include "config_blocks.h"
#include "default_description.h"
#include "pkg_test_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 3;
  std::vector<uint8_t> input(data + 1, data + size);
  if (kind == 0) {
    // A mutated package almost never keeps its check values, so they are recomputed here: the
    // fuzzer then reaches the records (the framing itself is pkg_fuzz's).
    pkg::testing::Reseal(input);
    ucf::ConfigImage image;
    image.Create(ucf::UserParameters::Make(8, 10, 70));
    ucf::PackageBytesSource source(input);
    ucf::LoadConfigurationBlock(source, image);
    ucf::Normalize(image);
    ucf::BuildConfigurationBlocks(image);
  } else if (kind == 1) {
    ucf::MemoryArchiveStorage storage;
    storage.content.assign(input.begin(), input.end());
    ucf::Archive archive(storage);
    std::string pid;
    uint32_t uuid = 0;
    uint64_t offset = 0;
    archive.FindUuid(5, pid, offset);
    if (archive.FindPid("BOB", uuid, offset) == ucf::ArchiveFind::Found) archive.Retire(offset);
    ucf::ConfigImage image;
    image.Create(ucf::UserParameters::Make(8, 10, 70));
    archive.Update(image, "M");
  } else {
    ucf::ConfigImage image;
    std::string text(input.begin(), input.end());
    if (ucf::ParseDefaultDescription(text, image).ok) ucf::BuildConfigurationBlocks(image);
  }
  return 0;
}
