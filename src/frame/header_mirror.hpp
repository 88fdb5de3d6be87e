// Begin rebuilds the pattern through regeneration, which uses the point list and several header words as
// its work area. The mirror keeps the host's values of those words, and the work copy its point list, so
// that begin can give them back unchanged.
#pragma once

namespace sc {

// Header words 4-20 and 23-30 and the attribute bytes 62-70.
void load_header_mirror();
void store_header_mirror();

// The whole point list, 301 pairs.
void save_point_list();
void restore_point_list();

} // namespace sc
