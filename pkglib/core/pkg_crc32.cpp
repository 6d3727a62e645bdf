/*
 * Computes the CRC-32 a byte at a time from a 256-entry table built during static initialisation;
 * undoing the final inversion on entry lets calls be chained.
 */
#include "pkg_crc32.h"

namespace pkg {
namespace {

struct Table {
    uint32_t v[256];
    Table() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
};

const Table kTable;

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t length) {
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = kTable.v[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace pkg
