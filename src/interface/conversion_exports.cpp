// The td_ family: conversions between the library's blocks and the host's plainer forms.
#include "exchange/compact_list.hpp"
#include "exchange/record_stream.hpp"
#include "frame/operation_frame.hpp"

#include <stitchcalc/stitchcalc.h>

#include <cstring>

using namespace sc;

// Regenerates the stitch list from the block buffer as it stands. No copy of the blocks is kept for a later
// command: every command that gives blocks back takes its own copy first, so one kept here would never be read.
SC_API std::uint16_t SC_CALL td_qq2qu_Making(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                             sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                             std::uint32_t /*ignored*/) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    return end_operation(ok);
}

namespace {

// The record-stream conversions bind without beginning: the blocks come from the stream, not from the buffer.
host_code convert_stream(stream_kind kind, const host_buffers& buffers, std::uint8_t* stream, std::uint32_t* length) {
    bind_host_buffers(buffers);
    const auto image_length = convert_record_stream(kind, stream);
    if (image_length) *length = *image_length;
    return end_operation(image_length.code());
}

} // namespace

SC_API std::uint16_t SC_CALL td_kk2qq_byte(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                           std::uint8_t* stream, std::uint32_t* length) {
    return convert_stream(stream_kind::big_endian, {stitches, owners, blocks, points, header}, stream, length);
}

SC_API std::uint16_t SC_CALL td_kk2qq_byte_20000Block(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                                      sc_block_record* blocks, sc_point* points,
                                                      sc_pattern_header* header, std::uint8_t* stream,
                                                      std::uint32_t* length) {
    return convert_stream(stream_kind::big_endian_20000, {stitches, owners, blocks, points, header}, stream, length);
}

SC_API std::uint16_t SC_CALL td_wv2qq_byte(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                           std::uint8_t* stream, std::uint32_t* length) {
    return convert_stream(stream_kind::little_endian, {stitches, owners, blocks, points, header}, stream, length);
}

namespace {

// An export that binds no buffers keeps the ones of the last call that did and takes only the header.
void take_header(sc_pattern_header* header) {
    host_buffers buffers = bound();
    buffers.header = header;
    store_buffers(buffers);
}

constexpr std::int16_t normalizing_mode = 16;
constexpr std::size_t copied_stitch_records = 8000;

} // namespace

// Converts the compact stitch list at the start of the stitch list into blocks and rebuilds the pattern from
// them. A failure before the rebuild leaves the blocks written so far and the sign-fixed list. The five
// buffers are stored at once, even when the call fails before its rebuild binds them, so that td_vu2uu
// never reads the stitch list of an earlier call that the host may have released.
SC_API std::uint16_t SC_CALL td_uu_vu2k(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                        std::int16_t mode) {
    store_buffers({stitches, owners, blocks, points, header});
    reset_pattern_limits();
    const compact_list list = compact_list_in(stitches);
    if (fix_compact_list_signs(list) != ok) return map_error_code(err_compact_no_end);

    status converted = mode == normalizing_mode ? copy_and_normalize_compact_list(list) : ok;
    if (converted == ok) {
        const auto count = compact_list_to_blocks(list, header->stitch_count,
                                                  std::span<block_record, block_capacity>(blocks, block_capacity));
        if (count) header->block_count = *count;
        converted = count.code();
    }
    if (converted != ok) return end_operation(converted);
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    return end_operation(ok);
}

// Hands the host the first 8000 records of the stitch list that the last call with buffers left.
SC_API std::uint16_t SC_CALL td_vu2uu(std::uint32_t /*ignored*/, sc_stitch_record* destination,
                                      sc_pattern_header* header) {
    if (!buffers_bound()) return host_failed;
    take_header(header);
    reset_pattern_limits();
    std::memmove(destination, bound().stitches, copied_stitch_records * sizeof(stitch_record));
    header->copied_stitch_count = header->stitch_count;
    return host_ok;
}
