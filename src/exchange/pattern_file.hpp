// The pattern file: an 80-byte header, the blocks, the correspondence table and the stitch list. The library
// reads the header and the blocks, rebuilds the pattern from them and writes all four parts back in place.
#pragma once

#include "frame/result_map.hpp"

namespace sc {

// Reads the file at `path` (opened for reading and update) into the bound block buffer, rebuilds the pattern
// and rewrites the file from its start: the header with the new sizes and the image tag, the blocks, the
// correspondence table and the stitch list. The file is not truncated. Answers 0; 1000 when the file cannot
// be opened; 1002 when it is shorter than its header states; 1004 for fewer than 16 block bytes; 56 for more
// than the block buffer holds (nothing read into it then); a failed rebuild's code, mapped, the file left
// unwritten; 1003 when a write, the flush or the close fails.
[[nodiscard]] host_code reload_pattern_file(const char* path);

} // namespace sc
