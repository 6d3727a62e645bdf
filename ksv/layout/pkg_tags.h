/* pkg_tags.h - the block tags of package files. Plain C, no <windows.h>: pkg.h includes it, and
 * the pure cores include it so that no core spells a tag of its own.
 */
#ifndef KSV_PKG_TAGS_H
#define KSV_PKG_TAGS_H

#include <stdint.h>

/* A block tag: four ASCII characters, the first in the lowest byte ("HDR " is 0x20524448). */
#define PKG_TAG(a, b, c, d)                                                                  \
  ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
   ((uint32_t)(uint8_t)(d) << 24))
#define PKG_TAG_CFG PKG_TAG('C', 'F', 'G', ' ')
#define PKG_TAG_ECFG PKG_TAG('E', 'C', 'F', 'G')
#define PKG_TAG_REPO PKG_TAG('R', 'E', 'P', 'O')
#define PKG_TAG_RULE PKG_TAG('R', 'U', 'L', 'E')
#define PKG_TAG_HDR PKG_TAG('H', 'D', 'R', ' ')
#define PKG_TAG_QUAL PKG_TAG('Q', 'U', 'A', 'L')

#endif /* KSV_PKG_TAGS_H */
