// The pattern file: an 80-byte header, the blocks, the correspondence table and the stitch list. The library
// reads the header and the blocks, rebuilds the pattern from them and writes all four parts back in place.
#pragma once

#include "frame/result_map.hpp"

namespace sc {

// Reads the file at `path` (opened for reading and update) into the bound block buffer, rebuilds the pattern
// and rewrites the file from its start: the header with the new sizes and the image tag, the blocks, the
// correspondence table and the stitch list. The file is not truncated. Answers, in this order: 1000 when the
// file cannot be opened; 1002 when it is shorter than its 80-byte header; 56 for more block bytes than the
// block buffer holds (nothing read into it then); 1004 for fewer than 32 block bytes, which hold no block
// after record 0; 1002 when it is shorter than its header states; 51 when its blocks do not end where every
// later call ends the pattern; a failed rebuild's code, mapped. Up to here the file is left unwritten. Then
// 1003 when a write, the flush or the close fails, else 0.
[[nodiscard]] host_code reload_pattern_file(const char* path);

} // namespace sc
