/*
 * Converts block records to their decoded form and back, and checks which bits survive. The codec
 * is no plain copy: encode_block writes only the parts that a block's code, kind and section call
 * for, so the tests supply surplus values and expect them gone. Quality values are tested by
 * themselves, because packing puts two values into one byte.
 */
#include "store/block_codec.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

TEST(BlockCodec, FeedReencodesWithoutStrayBits) {
    block_record r{};
    // Head 0x88 has the movement marker 0x80 without the stitch flag 0x40, which makes it a feed.
    // Code, speed and tension therefore come back as 0 and the pitch of 30 as 120.
    r.head = 0x88;
    r.code = 0x7F;
    r.body.movement.speed = 0x20;
    r.body.movement.pitch = 30;
    r.body.movement.dx = -5;
    r.body.movement.dy = 7;
    r.body.movement.quality.tension_value = 9;
    decoded_block d;
    decode_block(r, d);
    block_record out{};
    ASSERT_EQ(encode_block(d, out), ok);
    EXPECT_EQ(out.head, 0x88);
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.body.movement.speed, 0);
    EXPECT_EQ(out.body.movement.pitch, 120);
    EXPECT_EQ(out.body.movement.dx, -5);
    EXPECT_EQ(out.body.movement.dy, 7);
    EXPECT_EQ(out.body.movement.quality.tension_value, 0);
}

TEST(BlockCodec, MovementHeadKeepsOnlyWhatTheKindCarries) {
    struct row {
        std::uint8_t kind, section, joined, zigzag, attribute, byte0, byte1;
    };
    // In the third row byte 0 is 0x80 | 0x40 | 0x08 | 0x02 = 0xCA and byte 1 is 0x10 | 0x80 =
    // 0x90.
    const row rows[] = {
        {0x04, 0x08, 0x80, 0x02, 1, 0xC4, 0x08}, // a single stitch has no zigzag, join or attribute
        {0x08, 0x18, 0x80, 0, 0, 0xC8, 0x18},    // joined only with the multiple modes
        {0x08, 0x10, 0x80, 0x02, 0, 0xCA, 0x90}, // and with the zigzag flag of a shaped stitch
        {0x10, 0, 0, 0, 2, 0xD0, 0x01},          // an arc point before the last is 1
        {0x18, 0, 0, 0, 3, 0xD8, 0x00},          // an unknown attribute is dropped
        {0x14, 0, 0, 0, 2, 0xD4, 0x02},
    };
    for (const row& r : rows) {
        const movement_head h = compose_movement_head(0x40, r.kind, r.section, r.joined, r.zigzag, r.attribute);
        EXPECT_EQ(h.byte0, r.byte0) << int(r.kind);
        EXPECT_EQ(h.byte1, r.byte1) << int(r.kind);
    }
}

TEST(BlockCodec, SingleStitchLengthLimit) {
    reset_limits();
    decoded_block d;
    d.code = block_code::stitch;
    d.kind = SC_KIND_SINGLE_STITCH;
    d.pitch = 30;
    // (120, 160) is exactly 200 long and passes; (121, 160) is about 200.6 and fails.
    d.dx = 120;
    d.dy = 160;
    block_record out{};
    ASSERT_EQ(encode_block(d, out), ok);
    EXPECT_EQ(out.body.movement.pitch, 0);
    d.dx = 121;
    EXPECT_EQ(encode_block(d, out), err_stitch_too_long);
    // The first encode had filled this record, so a zero head shows that a failed encode clears
    // its target.
    EXPECT_EQ(out.head, 0);
}

TEST(BlockCodec, TrailerWritesOnlyTheRequestedParts) {
    block_record r = build_backtack_block(0, 0, 0);
    r.body.trailer.offset_width = -12;
    r.body.trailer.passes = 3;
    r.body.trailer.zigzag_type = 2;
    decoded_block d;
    decode_block(r, d);
    EXPECT_EQ(d.code, block_code::trailer);
    block_record out{};
    ASSERT_EQ(encode_block(d, out), ok);
    EXPECT_EQ(out.head, 0);

    // Only the offset width belongs to this section mode, so the passes and zigzag type decoded
    // above are left out.
    d.section = section_mode::offset;
    ASSERT_EQ(encode_block(d, out), ok);
    EXPECT_EQ(out.code, 0x20);
    EXPECT_EQ(out.body.trailer.offset_width, -12);
    EXPECT_EQ(out.body.trailer.passes, 0);
    EXPECT_EQ(out.body.trailer.zigzag_type, 0);
}

TEST(BlockCodec, PendingValueKeepsTheTargetsValue) {
    block_record r = build_value_block(subcode::pending_value, 77);
    decoded_block d;
    decode_block(r, d);
    EXPECT_EQ(d.code, block_code::pending_value);
    ASSERT_EQ(encode_block(d, r), ok);
    EXPECT_EQ(r.body.value.value, 77);
    block_record fresh{};
    // The decoded block does not carry the value: encoding over the source keeps 77, encoding over
    // this record keeps its 5.
    fresh.body.value.value = 5;
    ASSERT_EQ(encode_block(d, fresh), ok);
    EXPECT_EQ(fresh.body.value.value, 5);
}

// Only a feed (a movement head without the stitch flag) drops the attributes it is given.
TEST(BlockCodec, AssembledBlockKeepsAttributesUnlessAFeed) {
    quality_data q{};
    q.tension_value = 4;
    struct row {
        std::uint8_t byte0;
        std::uint8_t tension;
    };
    for (const row r : {row{0x88, 0}, row{0xC8, 4}, row{0x08, 4}})
        EXPECT_EQ(assemble_movement_block({r.byte0, 0}, 0, 0, 1, 1, q).body.movement.quality.tension_value, r.tension)
            << int(r.byte0);
}

TEST(QualityCodec, PacksNibblesAndKeepsTheSpare) {
    quality_values v;
    v.pf_stroke_mode = 3;
    v.pf_power_mode = 5;
    v.spare = 0x12;
    // Only low nibbles are packed: spare 0x12 gives 2 and mode 0x1F gives F, hence 0x2F.
    v.tension_mode = 0x1F;
    const quality_data q = pack_quality(v);
    EXPECT_EQ(q.pf_modes, 0x35);
    EXPECT_EQ(q.tension_mode, 0x2F);
    quality_data spare{};
    spare.tension_mode = 0x94;
    EXPECT_EQ(pack_quality(unpack_quality(spare)).tension_mode, 0x94);
}

} // namespace
} // namespace sc
