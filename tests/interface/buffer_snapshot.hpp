// The pattern a host holds, byte for byte: the block buffer, the stitch list, the correspondence table and
// the two counts, to show that a call left them as it found them.
#pragma once

#include "support/pattern.hpp"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace sc::test {

struct buffer_snapshot {
    std::vector<unsigned char> blocks;
    std::vector<unsigned char> stitches;
    std::vector<unsigned char> owners;
    int stitch_count = 0;
    int block_count = 0;
};

inline std::vector<unsigned char> bytes_of(const void* data, std::size_t size) {
    const auto* first = static_cast<const unsigned char*>(data);
    return {first, first + size};
}

inline buffer_snapshot snapshot_of(pattern& p) {
    return {bytes_of(&p.block_at(0), SC_BLOCK_CAPACITY * sizeof(sc_block_record)),
            bytes_of(&p.stitch_at(0), SC_STITCH_CAPACITY * sizeof(sc_stitch_record)),
            bytes_of(&p.owner_at(0), SC_STITCH_CAPACITY * sizeof(sc_correspondence_record)), p.stitch_count(),
            p.block_count()};
}

// Where two snapshots part: "" when they are equal, else the first buffer that differs and the record there.
inline std::string difference(const buffer_snapshot& a, const buffer_snapshot& b) {
    const auto first_change = [](const char* what, const std::vector<unsigned char>& x,
                                 const std::vector<unsigned char>& y, std::size_t record_size) -> std::string {
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i]) return std::string(what) + " differ at record " + std::to_string(i / record_size);
        return "";
    };
    if (a.stitch_count != b.stitch_count) return "stitch counts differ";
    if (a.block_count != b.block_count) return "block counts differ";
    for (const std::string& d : {first_change("blocks", a.blocks, b.blocks, sizeof(sc_block_record)),
                                 first_change("stitches", a.stitches, b.stitches, sizeof(sc_stitch_record)),
                                 first_change("owners", a.owners, b.owners, sizeof(sc_correspondence_record))})
        if (!d.empty()) return d;
    return "";
}

} // namespace sc::test
