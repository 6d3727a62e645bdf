// Builds the default configuration file from its readable description:
//   make_default_config <description> <output file>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "config_blocks.h"
#include "default_description.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_default_config <description> <output file>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_default_config: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  ucf::ConfigImage image;
  ucf::DescriptionResult parsed = ucf::ParseDefaultDescription(text.str(), image);
  if (!parsed.ok) {
    std::cerr << argv[1] << ":" << parsed.line << ": " << parsed.error << "\n";
    return 1;
  }
  ucf::BuildResult built = ucf::BuildConfigurationBlocks(image);
  // An empty vector stands for both kinds of failure, a refused image and blocks that could not be
  // turned into package bytes.
  std::vector<uint8_t> bytes =
      built.ok ? ucf::ToPackageBytes(built.blocks) : std::vector<uint8_t>{};
  if (bytes.empty()) {
    std::cerr << "make_default_config: the configuration could not be built\n";
    return 1;
  }
  // The output is opened only now, because trunc empties an existing file: a faulty description
  // leaves the earlier output untouched.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may reach the disk only at close, so the stream is tested after it. A file that
  // failed is removed, so that no partial configuration is left for a later step to pick up.
  out.close();
  if (!out) {
    std::cerr << "make_default_config: cannot write " << argv[2] << "\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
