// Record-stream conversion: one reader for the three kinds of stream, driven by a small table of what sets
// them apart (the record limit, the byte order, where a code 28 keeps its second parameter, and the PF-height
// level that only big-endian streams carry).
#include "exchange/record_stream.hpp"

#include "exchange/pattern_image.hpp"
#include "frame/image_work_area.hpp"
#include "frame/operation_frame.hpp"
#include "frame/rebuild.hpp"
#include "frame/rollback.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"
#include "store/host.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

namespace sc {
namespace {

struct stream_format {
    int record_limit;         // records after record 0
    bool big_endian;          // 16-bit fields most significant byte first; the stream carries a level
    std::size_t code28_p2_at; // the record byte that holds a code 28's second parameter
};

constexpr stream_format formats[] = {
    {4999, true, 4},
    {19999, true, 4},
    {1999, false, 3},
};

const stream_format& format_of(stream_kind kind) { return formats[static_cast<std::size_t>(kind)]; }

using stream_record = std::array<std::uint8_t, stream_record_bytes>;
using block_bytes = std::array<std::uint8_t, sizeof(block_record)>;

// Codes that a control record carries in its byte 1 and the reader treats apart from the rest.
constexpr std::uint8_t trailer_code = block_code::trailer;
constexpr std::uint8_t start_backtack_code = block_code::start_backtack;
constexpr std::uint8_t end_backtack_code = block_code::end_backtack;
constexpr std::uint8_t overlap_code = block_code::overlap;
// In a big-endian stream a change of the PF-height level, which makes no block; in a little-endian one an
// ordinary control record.
constexpr std::uint8_t level_change_code = 0x2A;

stream_record record_at(const std::uint8_t* stream, int i) {
    stream_record r;
    std::memcpy(r.data(), stream + stream_header_bytes + static_cast<std::size_t>(i) * stream_record_bytes, r.size());
    return r;
}

bool is_movement(const stream_record& r) { return r[0] >= head::movement; }

// An unsigned field of `bytes` bytes at `p`, in the stream's byte order.
std::uint32_t read_field(const std::uint8_t* p, std::size_t bytes, bool big_endian) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t significance = big_endian ? bytes - 1 - i : i;
        v |= static_cast<std::uint32_t>(p[i]) << (8 * significance);
    }
    return v;
}

std::int16_t read_i16(const std::uint8_t* p, bool big_endian) {
    return static_cast<std::int16_t>(read_field(p, 2, big_endian));
}

// A little-endian stream names itself with a number; the image keeps the first three characters of its
// decimal text and zero bytes after them.
void write_number_identification(std::int16_t number, std::uint8_t (&out)[4]) {
    char text[8];
    const char* end = std::to_chars(text, text + sizeof text, number).ptr;
    const auto length = std::min<std::ptrdiff_t>(end - text, 3);
    std::fill(std::begin(out), std::end(out), std::uint8_t{0});
    std::copy(text, text + length, out);
}

// The image header's fields that come from the stream header.
image_header stream_image_header(const stream_format& f, const std::uint8_t* s) {
    constexpr std::size_t identification_at = 0;
    constexpr std::size_t byte_6_at = 6;
    constexpr std::size_t values_at = 16;
    constexpr std::size_t bytes_32_at = 32;
    constexpr std::size_t word_42_at = 42;
    image_header h{};
    if (f.big_endian) {
        h.identification[0] = '0';
        std::memcpy(h.identification + 1, s + identification_at, 3);
        for (std::size_t i = 0; i < 4; ++i) h.stream_values[i] = read_field(s + values_at + 4 * i, 4, true);
    } else {
        write_number_identification(read_i16(s + identification_at, false), h.identification);
        // Two 16-bit values, at the start of the first two of the four fields, widened with their sign.
        for (std::size_t i = 0; i < 2; ++i)
            h.stream_values[i] = static_cast<std::uint32_t>(std::int32_t{read_i16(s + values_at + 4 * i, false)});
    }
    h.stream_word_42 = static_cast<std::uint16_t>(read_field(s + word_42_at, 2, f.big_endian));
    h.stream_byte_6 = s[byte_6_at];
    std::memcpy(h.stream_bytes_32_39, s + bytes_32_at, sizeof h.stream_bytes_32_39);
    return h;
}

// The block that a record becomes. Parameters are kept only where the block has them: a movement record
// gives bytes 0-7, the codes with parameters their own, every other code its first two bytes.
block_record to_block(const stream_format& f, const stream_record& r) {
    block_bytes b{};
    const auto copy = [&](std::size_t first, std::size_t last) {
        std::copy(r.begin() + static_cast<std::ptrdiff_t>(first), r.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                  b.begin() + static_cast<std::ptrdiff_t>(first));
    };
    // A 16-bit field at bytes at, at + 1, into the library's order.
    const auto copy_word = [&](std::size_t at) {
        b[at] = r[f.big_endian ? at + 1 : at];
        b[at + 1] = r[f.big_endian ? at : at + 1];
    };
    if (is_movement(r)) {
        copy(0, 3);
        copy_word(4);
        copy_word(6);
    } else {
        switch (r[1]) {
        case code::code_28:
            copy(0, 2);
            b[4] = r[f.code28_p2_at];
            break;
        case code::code_29:
        case start_backtack_code:
        case end_backtack_code:
        case overlap_code: copy(0, 3); break;
        case trailer_code:
            copy(0, 1);
            copy_word(2);
            copy(4, 7);
            break;
        default: copy(0, 1);
        }
    }
    block_record out;
    std::memcpy(&out, b.data(), b.size());
    return out;
}

constexpr std::int8_t clamp_to_signed_byte(std::int16_t v) {
    return static_cast<std::int8_t>(std::clamp<int>(v, -127, 127));
}

// The PF-height level of a big-endian stream: a signed 16-bit sum of the code-42 changes, which every
// movement block takes, limited to -127..127, as its PF height. A change also repaints the last movement
// block before it, and the unbroken run of blocks just before that one whose byte 0 is exactly 0x80 and
// whose point attribute is not 0.
//
// Repainting that run at every change would be quadratic in a hostile stream, so a repaint waits and is
// written once. A later change that reaches the same run starts at the same block and ends at or after the
// waiting repaint, so it replaces it; the waiting repaint is written when a movement block starts a new
// run, and when the stream ends.
class level_painter {
  public:
    // Block k, just converted from a movement record.
    void movement_block(int k) {
        if (waiting_ && waiting_->first != run_start_) flush();
        last_movement_ = k;
        reach_ = run_start_;
        paint(k, level_);
        const block_record& b = block_at(k);
        const bool repaintable = b.head == head::movement && (b.code & move_bits::attribute_mask) != 0;
        if (!repaintable) run_start_ = k + 1;
    }
    void control_block(int k) { run_start_ = k + 1; }

    void change(std::int8_t delta) {
        level_ = static_cast<std::int16_t>(level_ + delta);
        if (last_movement_ != 0) waiting_ = repaint{reach_, last_movement_, level_};
    }

    void flush() {
        if (!waiting_) return;
        for (int j = waiting_->first; j <= waiting_->last; ++j) paint(j, waiting_->level);
        waiting_.reset();
    }

  private:
    struct repaint {
        int first;
        int last;
        std::int16_t level;
    };

    static void paint(int k, std::int16_t level) {
        block_at(k).body.movement.quality.pf_height = static_cast<std::uint8_t>(clamp_to_signed_byte(level));
    }

    std::int16_t level_ = 0;
    int last_movement_ = 0; // 0: none yet (slot 0 is never one)
    int run_start_ = 1;     // the repaintable run that ends at the last block converted starts here
    int reach_ = 1;         // where a repaint from the last movement block begins
    std::optional<repaint> waiting_;
};

// Converts records 1 .. the format's limit into blocks from slot 1; answers the next free slot after the
// end record's block.
result<int> stream_to_blocks(const stream_format& f, const std::uint8_t* stream) {
    std::memset(bound().blocks, 0, block_capacity * sizeof(block_record));
    level_painter level;
    int k = 1;
    for (int i = 1; i <= f.record_limit; ++i) {
        const stream_record r = record_at(stream, i);
        const bool movement = is_movement(r);
        if (f.big_endian && !movement && r[1] == level_change_code) {
            level.change(static_cast<std::int8_t>(r[2]));
            continue;
        }
        block_at(k) = to_block(f, r);
        if (f.big_endian && movement) level.movement_block(k);
        if (f.big_endian && !movement) level.control_block(k);
        ++k;
        if (!movement && code::is_end(r[1])) {
            level.flush();
            return k;
        }
    }
    level.flush();
    return err_failed;
}

} // namespace

result<std::uint32_t> convert_record_stream(stream_kind kind, std::uint8_t* stream) {
    const stream_format& f = format_of(kind);
    image_header image = stream_image_header(f, stream);
    const auto next_slot = stream_to_blocks(f, stream);
    if (!next_slot) return next_slot.error();
    header().block_count = static_cast<std::int16_t>(*next_slot);
    reset_pattern_limits();
    // The frame takes the new pattern's file header from the start of the image work area.
    std::memcpy(image_work_area().data(), &image, sizeof image);
    TRY(relink_converted_blocks(true));

    // The stream has been read in full: the image may now take its place.
    fill_image_header(image);
    const std::uint32_t length = write_pattern_image(image, stream);
    snapshot_block_buffer();
    return length;
}

} // namespace sc
