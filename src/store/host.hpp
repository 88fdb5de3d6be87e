// The five host buffers of the current call and the per-call limits. Bind stores them; everything else reads
// the pattern through these accessors. The buffers stay bound until the next bind.
#pragma once

#include "store/vec.hpp"

#include <stitchcalc/stitchcalc.h>

#include <cstddef>
#include <cstdint>

namespace sc {

using stitch_record = sc_stitch_record;
using correspondence_record = sc_correspondence_record;
using block_record = sc_block_record;
using quality_data = sc_quality_data;
using pattern_header = sc_pattern_header;
using point = sc_point;

static_assert(sizeof(block_record) == 16);
static_assert(sizeof(stitch_record) == 16);
static_assert(sizeof(correspondence_record) == 4);
static_assert(sizeof(quality_data) == 8);
static_assert(sizeof(point) == 4);
static_assert(sizeof(pattern_header) == SC_HEADER_BYTES);
static_assert(offsetof(pattern_header, tension_mode) == 62);
static_assert(offsetof(pattern_header, copied_stitch_count) == 72);
static_assert(offsetof(pattern_header, code19_parameters) == 86);
static_assert(offsetof(block_record, body.movement.quality) == 8);
static_assert(offsetof(stitch_record, quality) == 8);

using block_no = std::uint16_t; // 0 is the chain's head; no_block stands for none
using stitch_no = std::int16_t;

inline constexpr block_no no_block = 0xFFFF;
inline constexpr int stitch_capacity = SC_STITCH_CAPACITY;
inline constexpr int block_capacity = SC_BLOCK_CAPACITY;
inline constexpr int point_capacity = SC_POINT_CAPACITY;

struct host_buffers {
    stitch_record* stitches = nullptr;
    correspondence_record* owners = nullptr;
    block_record* blocks = nullptr;
    point* points = nullptr;
    pattern_header* header = nullptr;
};

// Limits that every bind resets.
struct call_limits {
    std::int16_t max_stitch_length = SC_MAX_STITCH_LENGTH;
    std::int16_t feed_step_limit = SC_FEED_STEP_LIMIT;
};

void store_buffers(const host_buffers& buffers);
const host_buffers& bound();
bool buffers_bound();

inline pattern_header& header() { return *bound().header; }
inline stitch_record& stitch_at(int n) { return bound().stitches[n]; }
inline correspondence_record& owner_record_at(int n) { return bound().owners[n]; }
inline block_record& block_at(int n) { return bound().blocks[n]; }
inline point& point_at(int n) { return bound().points[n]; }

call_limits& limits();
void reset_limits();

// The sum of the moves of every stitch and feed of the pattern, set by begin and zeroed before every
// regeneration.
vec& needle_position();
// The centre of a transform: set by bind from the header, cleared before every full rebuild.
vec& transform_centre();

} // namespace sc
