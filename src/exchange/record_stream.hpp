// Record streams: the form in which a host holds a pattern outside the library, a 64-byte header followed
// by 8-byte records from byte 64, big-endian or little-endian. A conversion turns the records into blocks,
// regenerates the pattern from them and gives it back as a pattern image written over the stream.
#pragma once

#include "store/result.hpp"

#include <cstddef>
#include <cstdint>

namespace sc {

inline constexpr std::size_t stream_header_bytes = 64;
inline constexpr std::size_t stream_record_bytes = 8;

// The three kinds of stream, with the number of records each may hold after record 0.
enum class stream_kind : std::uint8_t {
    big_endian,       // 4999 records
    big_endian_20000, // 19999 records
    little_endian,    // 1999 records
};

// Converts records 1.. of `stream` up to its first end record (code 30 or 31) into blocks from slot 1 of the
// cleared block buffer, sets header word 1, links the blocks in buffer order and regenerates the stitch list
// and the correspondence table; then writes the pattern image over `stream`, which must hold
// image_buffer_size bytes, and takes the block-buffer snapshot. Answers the image's length.
//
// Reads no record past the kind's limit. err_failed when no end record lies within it: the block buffer
// then holds the records converted, and neither header word 1 nor the stream has been written. A failed
// regeneration answers its code with the stream unwritten.
[[nodiscard]] result<std::uint32_t> convert_record_stream(stream_kind kind, std::uint8_t* stream);

} // namespace sc
