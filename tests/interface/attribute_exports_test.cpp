// The attribute exports as a host calls them: the values that reach the stitches of the range and no
// others, the range checks, and failures that leave the pattern as the call's rebuild made it (each pattern
// here comes already rebuilt, so as the host passed it).
#include "interface/buffer_snapshot.hpp"
#include "store/block_codec.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <string>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

using attribute_export = std::uint16_t SC_CALL(sc_stitch_record*, sc_correspondence_record*, sc_block_record*,
                                               sc_point*, sc_pattern_header*);

// Every attribute 5, so that a value that must stay can be seen to stay.
const quality_values fives{5, 5, 5, 5, 5, 5, 5, 5, {5, 5}};

// Records 0 feed, 1-4 the line, 5 feed, 6 the single stitch, 7 end.
pattern line_feed_stitch() {
    const test::quality q{pack_quality(fives)};
    return pattern{}.feed(50, 0).line(100, 0, pitch(25), q).feed(20, 0).stitch(10, 0, q).end();
}

// Stitches 3 to 6: the second half of the line, the feed and the single stitch.
void select_range(pattern& p) {
    p.header().range_start = 3;
    p.header().range_end = 6;
    p.header().range_length = 4;
}

quality_values values_of(pattern& p, int n) { return unpack_quality(p.stitch_at(n).quality); }

std::string text(const quality_values& q) {
    std::string s;
    for (const int v : {q.pf_height, q.pf_stroke_mode, q.pf_stroke_value, q.pf_power_mode, q.pf_power_value, q.spare,
                        q.tension_mode, q.tension_value, q.lomlom[0], q.lomlom[1]})
        s += std::to_string(v) + " ";
    return s;
}

TEST(AttributeExports, WriteTheStitchesOfTheRangeOnly) {
    // The fields in the order height, stroke mode and value, power mode and value, spare, tension mode and
    // value, the two Lomlom values.
    const struct {
        const char* what;
        attribute_export* fn;
        void (*set)(sc_pattern_header&);
        const char* written;
    } rows[] = {
        {"tension in mode 3 takes its value", tkx_DigitalTensionMod,
         [](sc_pattern_header& h) { h.tension_mode = 3, h.tension_value = 7; }, "5 5 5 5 5 5 3 7 5 5 "},
        {"tension in another mode gets 1", tkx_DigitalTensionMod,
         [](sc_pattern_header& h) { h.tension_mode = 2, h.tension_value = 7; }, "5 5 5 5 5 5 2 1 5 5 "},
        {"PF height", tkx_PFHeightMod, [](sc_pattern_header& h) { h.pf_height = 9; }, "9 5 5 5 5 5 5 5 5 5 "},
        {"PF power in mode 3 takes its value", tkx_PFPowerMod,
         [](sc_pattern_header& h) { h.pf_power_mode = 3, h.pf_power_value = 8; }, "5 5 5 3 8 5 5 5 5 5 "},
        {"PF power in another mode keeps its value", tkx_PFPowerMod,
         [](sc_pattern_header& h) { h.pf_power_mode = 1, h.pf_power_value = 8; }, "5 5 5 1 5 5 5 5 5 5 "},
        {"PF stroke in mode 3 takes its value", tkx_PFStrokeMod,
         [](sc_pattern_header& h) { h.pf_stroke_mode = 3, h.pf_stroke_value = 6; }, "5 3 6 5 5 5 5 5 5 5 "},
        {"PF stroke in another mode keeps its value", tkx_PFStrokeMod,
         [](sc_pattern_header& h) { h.pf_stroke_mode = 0, h.pf_stroke_value = 6; }, "5 0 5 5 5 5 5 5 5 5 "},
        {"Lomlom", tkx_LomlomMod, [](sc_pattern_header& h) { h.lomlom[0] = 0x12, h.lomlom[1] = 0x34; },
         "5 5 5 5 5 5 5 5 18 52 "},
    };
    const std::string untouched = text(fives);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = line_feed_stitch();
        const std::string sewn = "feed 50,0 | 4 x 25,0 | feed 20,0 | 10,0 | end";
        ASSERT_EQ(p.sewn(), sewn);
        select_range(p);
        r.set(p.header());
        ASSERT_EQ(p.call(r.fn), 0);
        EXPECT_EQ(p.sewn(), sewn);
        EXPECT_EQ(p.header().cursor, 3);
        for (const int n : {1, 2}) EXPECT_EQ(text(values_of(p, n)), untouched) << "stitch " << n;
        for (const int n : {3, 4, 6}) EXPECT_EQ(text(values_of(p, n)), r.written) << "stitch " << n;
        EXPECT_EQ(text(values_of(p, 5)), text(quality_values{})) << "the feed";
        // The line is cut where the range begins; the next call takes the pattern and sews the same.
        EXPECT_EQ(p.chain(), "feed b b feed a end");
        ASSERT_EQ(p.call(r.fn), 0);
        EXPECT_EQ(p.sewn(), sewn);
    }
}

TEST(AttributeExports, LomlomValuesAreTheLastTwoBytesOfEachStitchBlock) {
    auto p = line_feed_stitch();
    select_range(p);
    p.header().lomlom[0] = 0x12;
    p.header().lomlom[1] = 0x34;
    ASSERT_EQ(p.call(tkx_LomlomMod), 0);
    ASSERT_EQ(p.chain(), "feed b b feed a end");
    for (const int block : {3, 5}) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&p.block_at(block));
        EXPECT_EQ(bytes[14], 0x12) << "block " << block;
        EXPECT_EQ(bytes[15], 0x34) << "block " << block;
    }
}

TEST(AttributeExports, CheckTheRangeBeforeAnythingChanges) {
    const struct {
        const char* what;
        std::int16_t start, end, length;
        std::uint16_t answer;
    } rows[] = {
        {"a negative start", -2, 3, 6, SC_RESULT_OUTSIDE_PATTERN},
        {"a negative range", -3, -1, 3, SC_RESULT_OUTSIDE_PATTERN},
        {"an end before the start", 4, 3, 1, SC_RESULT_RANGE_REVERSED},
        {"a start beyond the list", 9, 9, 1, SC_RESULT_OUTSIDE_PATTERN},
        {"an end beyond the list", 3, 9, 1, SC_RESULT_OUTSIDE_PATTERN},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = line_feed_stitch();
        const test::buffer_snapshot before = test::snapshot_of(p);
        p.header().range_start = r.start;
        p.header().range_end = r.end;
        p.header().range_length = r.length;
        p.header().pf_height = 9;
        EXPECT_EQ(p.call(tkx_PFHeightMod), r.answer);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    }
}

TEST(AttributeExports, AcceptARangeEndAtTheStitchCountAndRangesWithoutStitches) {
    auto p = line_feed_stitch();
    p.header().pf_height = 9;
    // The end at the count is taken as the last record, and stays written.
    p.header().range_start = 6;
    p.header().range_end = 8;
    p.header().range_length = 1;
    ASSERT_EQ(p.call(tkx_PFHeightMod), 0);
    EXPECT_EQ(p.header().range_end, 7);
    EXPECT_EQ(values_of(p, 6).pf_height, 9);

    // The feed alone, and an empty span after the feed or inside the line (which is not even cut there):
    // nothing changes.
    const struct {
        std::int16_t start;
        std::int16_t length;
    } spans[] = {{5, 1}, {5, 0}, {2, 0}};
    for (const auto& span : spans) {
        SCOPED_TRACE(testing::Message() << span.start << " + " << span.length);
        auto q = line_feed_stitch();
        const test::buffer_snapshot before = test::snapshot_of(q);
        q.header().pf_height = 9;
        q.header().range_start = span.start;
        q.header().range_end = span.start;
        q.header().range_length = span.length;
        EXPECT_EQ(q.call(tkx_PFHeightMod), 0);
        EXPECT_EQ(test::difference(before, test::snapshot_of(q)), "");
    }
}

TEST(AttributeExports, AFailedWriteOrEndStageLeavesThePatternAsPassed) {
    // A line behind a feed, then blocks that sew nothing up to slot 19998: cutting the line needs two free
    // slots, and one is left.
    pattern no_room;
    no_room.feed(50, 0).line(100, 0, pitch(25));
    for (int i = 0; i < 19995; ++i) no_room.line(0, 0, pitch(20));
    no_room.end();
    // The same line, single stitches up to record 19997 and a code 30: the write succeeds, and the end stage
    // finds no room for the end code it must append.
    pattern list_full;
    list_full.feed(50, 0).line(100, 0, pitch(25));
    for (int n = 5; n < 19998; ++n) list_full.stitch(1, 0);
    list_full.function(30).make();
    struct row {
        const char* what{};
        pattern p;
        std::int16_t start{}, length{};
        std::uint16_t answer{};
    } rows[] = {
        {"the split finds one free slot", std::move(no_room), 2, 2, SC_RESULT_BLOCK_BUFFER_FULL},
        {"the end stage finds the stitch list full", std::move(list_full), 1, 4, SC_RESULT_STITCH_LIST_FULL},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const test::buffer_snapshot before = test::snapshot_of(r.p);
        r.p.header().range_start = r.start;
        r.p.header().range_end = static_cast<std::int16_t>(r.start + r.length - 1);
        r.p.header().range_length = r.length;
        r.p.header().pf_height = 9;
        EXPECT_EQ(r.p.call(tkx_PFHeightMod), r.answer);
        EXPECT_EQ(test::difference(before, test::snapshot_of(r.p)), "");
    }
}

} // namespace
} // namespace sc
