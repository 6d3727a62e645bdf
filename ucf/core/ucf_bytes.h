// Little-endian field access and bounded text fields for fixed-size records, from the shared byte
// toolkit. Every record of the configuration is read and written through these helpers, field by
// field, never by copying a padded struct.
#pragma once

#include "byte_io.h"
#include "config_records.h"
#include "text_tools.h"

namespace ucf {

using ksvlayout::Get16;
using ksvlayout::Get32;
using ksvlayout::GetText;
using ksvlayout::Put16;
using ksvlayout::Put32;
using ksvlayout::PutText;
using ksvlayout::text::TrimTrailingSpaces;

}  // namespace ucf
