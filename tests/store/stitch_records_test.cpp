/*
 * Checks how single stitch records are laid out, read, written and moved, first in the 16-byte
 * list and then in the 4-byte compact one. The full-list cases bind fresh zeroed buffers, call the
 * library by index and inspect the raw records. The code 19 payload and the pending value are
 * reached through accessors rather than passed as arguments, so cases that depend on them set them
 * first. The compact cases hand their own array to each call and need no binding.
 */
#include "store/stitch_records.hpp"

#include "store/bound_buffers.hpp"
#include "store/correspondence.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace sc {
namespace {

using testing::bind_zeroed_buffers;

// Marks bytes at both ends of the quality block: pf_height is byte 8 of a record and lomlom[1] is
// byte 15, so a write that drops or shifts the block shows up.
quality_data some_quality() {
    quality_data q{};
    q.pf_height = 9;
    q.tension_value = 4;
    q.lomlom[1] = 0xEE;
    return q;
}

// Copies the raw record so that layout is compared and not fields; the record must not be larger
// than the 16 bytes of the array.
std::array<std::uint8_t, 16> bytes_of(const stitch_record& r) {
    std::array<std::uint8_t, 16> out{};
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}

TEST(StitchRecords, Code19CarriesItsPayloadInBytes2To15) {
    auto& b = bind_zeroed_buffers();
    code19_payload() = {0x1111, 0x2222, 0x3333, 0x0201, 0x0403, 0x0605, 0x0807};
    ASSERT_EQ(write_stitch_record(5, 19, {7, 8}, some_quality()), ok);
    // Each word is stored low byte first, so 0x0201 becomes 1, 2. Neither the move {7, 8} nor the
    // quality argument appears, because the payload takes their place.
    const std::array<std::uint8_t, 16> expected = {19, 0, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(bytes_of(b.stitches[5]), expected);

    // Emptied before the read, so that the words found afterwards can only have come from the
    // record.
    code19_payload() = {};
    const auto e = read_stitch_record(5);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->xy, (vec{0x1111, 0}));
    EXPECT_EQ(code19_payload()[6], 0x0807);
    // The payload overlaps the quality block: pf_height is the low byte of 0x0201 and lomlom[1]
    // the high byte of 0x0807.
    EXPECT_EQ(e->quality.pf_height, 1);
    EXPECT_EQ(e->quality.lomlom[1], 8);
}

TEST(StitchRecords, EachCodePlacesItsArguments) {
    struct row {
        std::uint8_t code_byte;
        std::uint16_t value;
        std::int16_t dx, dy;
    };
    // Arguments (5, -6) written over a record whose value word was 0xAAAA.
    const row rows[] = {
        {0x61, 0, 5, -6}, // a stitch keeps its speed bits
        {2, 0, 0, 0},     // code 2 has no move
        {25, 5, -6, 0},   // p1 in the value word, p2 in dx
        {28, 5, -6, 0},   // the same
        {29, 5, 0, 0},    // p1 alone
        {6, 0, 5, -6},    // other codes take a move and clear the value word
    };
    for (const row& r : rows) {
        auto& b = bind_zeroed_buffers();
        // Stale values in both fields show that a write replaces them and does not merely leave
        // zeros standing.
        b.stitches[3].value = 0xAAAA;
        b.stitches[3].zero = 0x55;
        ASSERT_EQ(write_stitch_record(3, r.code_byte, {5, -6}, some_quality()), ok);
        const stitch_record& s = b.stitches[3];
        EXPECT_EQ(s.code, r.code_byte);
        EXPECT_EQ(s.zero, 0);
        EXPECT_EQ(s.value, r.value) << int(r.code_byte);
        EXPECT_EQ(s.dx, r.dx) << int(r.code_byte);
        EXPECT_EQ(s.dy, r.dy) << int(r.code_byte);
        EXPECT_EQ(s.quality.lomlom[1], 0xEE);
        const auto e = read_stitch_record(3);
        ASSERT_TRUE(e);
        // The low five bits are the code: 0x61 & 0x1F is 1, with the speed bits 0x60 left out.
        EXPECT_EQ(e->code(), r.code_byte & 0x1F);
        // Code 2 stored nothing and code 29 only p1, so the rest reads as zero; the other rows
        // give back both arguments, wherever they were stored.
        const vec back = r.code_byte == 2 ? vec{} : (r.code_byte == 29 ? vec{5, 0} : vec{5, -6});
        EXPECT_EQ(e->xy, back) << int(r.code_byte);
    }
}

TEST(StitchRecords, IndexLimits) {
    bind_zeroed_buffers();
    // 19999 is the last valid index. Reads and writes tell an index past the end from a negative
    // one, while set_stitch_code_byte answers err_failed for both.
    EXPECT_EQ(write_stitch_record(19999, 1, {1, 1}, {}), ok);
    EXPECT_EQ(write_stitch_record(20000, 1, {1, 1}, {}), err_stitch_index);
    EXPECT_EQ(write_stitch_record(-1, 1, {1, 1}, {}), err_failed);
    EXPECT_EQ(read_stitch_record(20000).code(), err_stitch_index);
    EXPECT_EQ(read_stitch_record(-1).code(), err_failed);
    EXPECT_EQ(read_stitch_code(32767).code(), err_stitch_index);
    EXPECT_EQ(set_stitch_code_byte(20000, 27), err_failed);
    EXPECT_EQ(set_stitch_code_byte(-1, 27), err_failed);
}

TEST(StitchRecords, PendingValueComesFromMoveRecordsOnly) {
    auto& b = bind_zeroed_buffers();
    // Reset by hand, because the first check needs a known value before any record is read.
    pending_value() = {};
    b.stitches[0] = {25, 0, 7, 3, 0, {}}; // p1 = 7 is a parameter, not a value
    b.stitches[1] = {1, 0, 7, 3, 0, {}};
    ASSERT_TRUE(read_stitch_record(0));
    EXPECT_EQ(pending_value().value, 0);
    ASSERT_TRUE(read_stitch_record(1));
    EXPECT_EQ(pending_value().value, 7);

    // Only codes that are not moves, 2, 19 or 25-29 drop a value waiting for its stitch.
    pending_value().set = true;
    ASSERT_EQ(write_stitch_record(2, 3, {1, 0}, {}), ok);
    EXPECT_TRUE(pending_value().set);
    ASSERT_EQ(write_stitch_record(2, 28, {1, 0}, {}), ok);
    EXPECT_TRUE(pending_value().set);
    // Code 6 is in none of the groups named above, so writing it clears the flag that codes 3 and
    // 28 left alone.
    ASSERT_EQ(write_stitch_record(2, 6, {}, {}), ok);
    EXPECT_FALSE(pending_value().set);
}

TEST(StitchRecords, MoveCopiesUpwardRecordByRecord) {
    const std::uint8_t a = 1;
    const std::uint8_t bb = 3;
    const std::uint8_t c = 6;
    const std::uint8_t d = 7;
    // Puts codes 1, 3, 6, 7 with equal owners into records 10 to 13, moves three records and
    // returns the four codes followed by the four owners.
    auto codes_after = [&](int src, int dst) {
        auto& b = bind_zeroed_buffers();
        set_correspondence_flags_byte(table_switch::in_use);
        const std::uint8_t in[] = {a, bb, c, d};
        for (int k = 0; k < 4; ++k) {
            b.stitches[10 + k].code = in[k];
            b.owners[10 + k].owner = in[k];
        }
        EXPECT_EQ(move_stitch_records(src, dst, 3), ok);
        std::array<std::uint8_t, 8> out{};
        for (int k = 0; k < 4; ++k) {
            out[static_cast<std::size_t>(k)] = b.stitches[10 + k].code;
            out[4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(b.owners[10 + k].owner);
        }
        // The switch set above is turned off again, so that it does not outlast this call.
        set_correspondence_flags_byte(0);
        return out;
    };
    // Stitch records repeat the head of an overlapping source; the owners move as one block.
    EXPECT_EQ(codes_after(10, 11), (std::array<std::uint8_t, 8>{a, a, a, a, a, a, bb, c}));
    // Moving down reads each record before it is overwritten, so codes and owners agree. Record 13
    // lies outside the target 10 to 12 and keeps its 7.
    EXPECT_EQ(codes_after(11, 10), (std::array<std::uint8_t, 8>{bb, c, d, d, bb, c, d, d}));
}

TEST(StitchRecords, MoveRefusesRangesOutsideTheList) {
    auto& b = bind_zeroed_buffers();
    b.stitches[0].code = 1;
    EXPECT_EQ(move_stitch_records(19990, 0, 11), err_failed); // the source would end past the list
    EXPECT_EQ(move_stitch_records(0, 19997, 3), err_failed);  // a target ending on the capacity
    EXPECT_EQ(move_stitch_records(-1, 0, 1), err_failed);
    EXPECT_EQ(move_stitch_records(0, -1, 1), err_failed);
    // The source record holds code 1, so a 0 here shows that the refused move wrote nothing.
    EXPECT_EQ(b.stitches[19997].code, 0);
    // The target's start plus the count must stay below 20000: 19996 + 3 is accepted, 19997 + 3 is
    // not.
    EXPECT_EQ(move_stitch_records(0, 19996, 3), ok);
    EXPECT_EQ(b.stitches[19996].code, 1);
}

TEST(CompactRecords, WriteByCode) {
    struct row {
        std::uint8_t code{};
        vec xy;
        status result{};
        compact_record bytes;
    };
    // The length limit is 127 inclusive and applies to the vector, not to each axis: (90, 90)
    // fails although both parts would fit in a signed byte.
    const row rows[] = {
        {1, {89, 89}, ok, {1, 0, 89, 89}},          // 125.87 long
        {3, {90, 90}, err_stitch_too_long, {}},     // 127.28 long
        {27, {-127, 0}, ok, {27, 0, 0x81, 0}},      // exactly 127
        {2, {5, 5}, ok, {2, 0, 0, 0}},              // no move
        {19, {1, 1}, err_chain_broken, {}},         // never in a compact list
        {25, {1, 1}, err_chain_broken, {}},         // nor this
        {28, {7, 0x0105}, ok, {28, 7, 0x01, 0x05}}, // p2 high byte first
        {29, {3, 9}, ok, {29, 3, 0, 0}},            // p1 below 4
        {29, {4, 0}, err_chain_broken, {}},         // p1 too large
        {6, {300, -2}, ok, {6, 0, 0x2C, 0xFE}},     // low bytes only
    };
    for (const row& r : rows) {
        // Record 1 starts as zeros, so the rows with empty bytes also check that a refused write
        // leaves the record untouched.
        std::array<compact_record, 2> list{};
        EXPECT_EQ(write_compact_record(1, list, r.code, r.xy), r.result) << int(r.code);
        EXPECT_EQ(std::memcmp(&list[1], &r.bytes, 4), 0) << int(r.code);
    }
}

TEST(CompactRecords, ReadSignExtends) {
    const std::array<compact_record, 4> list = {{
        {1, 0, 0xFB, 0x03},
        {28, 0xF9, 0x01, 0x05},
        {25, 2, 0xFF, 0x05},
        {29, 0xFF, 0x33, 0x44},
    }};
    // 0xFB reads as -5 and 0xF9 as -7. The p2 of codes 25 and 28 is a signed 16-bit number, high
    // byte first, so 0xFF05 is -251. Code 29 ignores its last two bytes.
    const vec expected[] = {{-5, 3}, {-7, 0x0105}, {2, -251}, {-1, 0}};
    for (int i = 0; i < 4; ++i) {
        const auto e = read_compact_record(i, list);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->xy, expected[i]) << i;
    }
    EXPECT_EQ(read_compact_record(4, list).code(), err_stitch_index); // past the list given
    EXPECT_EQ(read_compact_record(-1, list).code(), err_failed);
    // One record more than the compact limit: index 8000 lies inside this array and is still
    // refused, so the limit holds apart from the size of the list given.
    static std::array<compact_record, 8001> big{};
    EXPECT_EQ(read_compact_record(8000, big).code(), err_stitch_index);
    EXPECT_EQ(write_compact_record(8000, big, 1, {}), err_stitch_index);
}

TEST(CompactRecords, DeleteShiftsTheTailDown) {
    std::array<compact_record, 4> list = {{{1, 0, 1, 1}, {28, 7, 0x01, 0x05}, {3, 0, 2, 2}, {31, 0, 0, 0}}};
    // The arguments are the first record, the current end and the count to delete; the answer is
    // the new end, here 4 - 1 = 3.
    const auto end = delete_compact_records(0, 4, 1, list);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 3);
    EXPECT_EQ(std::memcmp(list.data(), "\x1C\x07\x01\x05", 4), 0); // the code 28 keeps p2 = 0x0105
    EXPECT_EQ(list[1].code, 3);
    EXPECT_EQ(list[2].code, 31);
    EXPECT_EQ(list[3].code, 31); // beyond the new end the old bytes stay

    EXPECT_EQ(*delete_compact_records(1, 3, 2, list), 1); // everything from first on: nothing moves
    EXPECT_EQ(list[1].code, 3);

    // The tail to be shifted holds code 25, which write_compact_record refuses with the same
    // error.
    std::array<compact_record, 3> refused = {{{1, 0, 1, 1}, {25, 1, 0, 1}, {31, 0, 0, 0}}};
    EXPECT_EQ(delete_compact_records(0, 3, 1, refused).code(), err_chain_broken);
}

} // namespace
} // namespace sc
