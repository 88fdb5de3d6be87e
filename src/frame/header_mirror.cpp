// The header words and the point list that begin gives back to the host after its rebuild.
#include "frame/header_mirror.hpp"

#include "store/host.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace sc {
namespace {

// Byte ranges of the header that the mirror keeps: words 4-20, words 23-30 and the attribute bytes 62-70.
struct byte_range {
    std::size_t first;
    std::size_t count;
};
constexpr std::array mirrored{
    byte_range{offsetof(pattern_header, point_count), 17 * sizeof(std::int16_t)},
    byte_range{offsetof(pattern_header, centre_x), 8 * sizeof(std::int16_t)},
    byte_range{offsetof(pattern_header, tension_mode), 9},
};
static_assert(offsetof(pattern_header, point_count) == 8 && offsetof(pattern_header, centre_x) == 46);
static_assert(offsetof(pattern_header, lomlom) + 2 == 71);

constexpr std::size_t mirror_bytes = 17 * 2 + 8 * 2 + 9;

std::array<std::uint8_t, mirror_bytes> header_mirror;
std::array<point, point_capacity> point_list_work_copy;

std::uint8_t* header_bytes() { return reinterpret_cast<std::uint8_t*>(bound().header); }

} // namespace

void load_header_mirror() {
    std::size_t at = 0;
    for (const byte_range& r : mirrored) {
        std::memcpy(header_mirror.data() + at, header_bytes() + r.first, r.count);
        at += r.count;
    }
}

void store_header_mirror() {
    std::size_t at = 0;
    for (const byte_range& r : mirrored) {
        std::memcpy(header_bytes() + r.first, header_mirror.data() + at, r.count);
        at += r.count;
    }
}

void save_point_list() { std::copy_n(bound().points, point_capacity, point_list_work_copy.begin()); }
void restore_point_list() { std::copy(point_list_work_copy.begin(), point_list_work_copy.end(), bound().points); }

} // namespace sc
