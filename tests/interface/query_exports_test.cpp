// The query exports as a host calls them. Every answer is worked out by hand from the pattern it reads, and
// every call must leave the pattern as begin rebuilt it.
#include "interface/buffer_snapshot.hpp"
#include "store/host.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace sc {
namespace {

using test::end_backtack;
using test::multiple;
using test::offset;
using test::overlap;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

constexpr std::uint16_t none = 0xAAAA; // what an output holds that the call must not write
// The exports answer in an unsigned word, so a negative code arrives wrapped to 16 bits: 0xFFFF is
// -1, and 0xFFE0 is 65504 - 65536 = -32. The rows compare with the wrapped value, since a plain
// -32 would not equal it.
constexpr std::uint16_t raw_failed = 0xFFFF;
constexpr std::uint16_t raw_not_found = 0xFFE0;
constexpr std::uint16_t raw_zigzag_dissolved = 0xFFAB; // -85

// Value initialization zeroes the whole record first, so a block planted by hand carries nothing
// in its body but zeros.
sc_block_record block(std::uint8_t head, std::uint8_t code) {
    sc_block_record b{};
    b.head = head;
    b.code = code;
    return b;
}

// Runs `query` and checks that the blocks, the stitches, the owners and the counts are as before it.
template <class Query>
std::uint16_t query_unchanged(pattern& p, Query query) {
    // The snapshot does not take in the header words that a query answers in: tkx_sectioncen below
    // turns centre_x from 99 into 1 and the difference must still be empty. A test of such an
    // export has to check those words itself.
    const test::buffer_snapshot before = test::snapshot_of(p);
    const std::uint16_t answer = query();
    // An empty text means no difference. The check is an EXPECT because a fatal ASSERT cannot
    // stand in a function that returns a value; the answer still reaches the caller when the
    // pattern has changed.
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    return answer;
}

// Records 1 to 4 are the start back-tack and 5 to 8 the seam, yet 1 and 6 both answer block 3: a
// back-tack stitch leads to the line and not to its settings block 2. Blocks count from 1, which
// leaves 0 as the answer for a stitch behind the end record 10.
TEST(TkxStno2kno, AnswersTheFirstBlockOfTheShapeThatMadeTheStitch) {
    // Blocks: 1 feed, 2 start back-tack, 3 line, 4 code 2, 5 end. Two strokes over two stitches sew forward
    // and back before the seam.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(4, 2)).function(2).end();
    // The rows name records by number, so the layout must hold first: 1 + 2 + 2 + 4 + 1 + 1 makes
    // 11 records, 0 to 10. If it differs the test stops here instead of reporting misleading rows.
    ASSERT_EQ(p.sewn(), "feed 50,0 | 2 x 25,0 | 2 x -25,0 | 4 x 25,0 | code 2 | end");
    const struct {
        std::uint16_t stitch;
        std::uint16_t block;
    } rows[] = {{0, 1}, {1, 3}, {6, 3}, {9, 4}, {10, 5}, {11, 0}, {500, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stitch);
        EXPECT_EQ(query_unchanged(p, [&] { return p.call(tkx_stno2kno, r.stitch); }), r.block);
    }
}

// The section can reach beyond the line itself: for stitch 6 the line is block 3, while
// section_start is the start back-tack block 2 and unit_end the end back-tack block 4. For the
// centred zigzag unit_end is the trailer, block 2. The split flag is 0xFFFF where a split would
// cut nothing, and 0 otherwise.
TEST(TkxStno2kno2, NamesTheShapesBlocksAndWhetherASplitWouldCut) {
    struct row {
        const char* what{};
        pattern p;
        std::uint16_t stitch{};
        std::uint16_t answer{};
        // When no block made the stitch, the first two outputs and the flag are written as 0 while
        // section_start and unit_end are left alone, so that row expects none in just those two.
        std::uint16_t block{}, section_first{}, section_start{}, unit_end{}, split_flag{};
    };
    // Blocks 1 feed, 2 start back-tack, 3 line, 4 end back-tack, 5 end; records 0 feed, 1-4 start copies,
    // 5-8 the seam, 9-12 end copies, 13 end.
    const auto backtacked = [] {
        return pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(4, 2), end_backtack(4, 2)).end();
    };
    // Blocks 1 line, 2 trailer, 3 end.
    const auto centred_zigzag = [] { return pattern{}.line(100, 0, pitch(25), zigzag(2, 10, 25)).end(); };
    row rows[] = {
        {"inside the seam", backtacked(), 6, 0, 3, 3, 2, 4, 0},
        {"a shape's first stitch cuts nothing", pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(), 1, 0, 2, 2, 2, 2,
         0xFFFF},
        {"the seam's first stitch behind a start back-tack dissolves it", backtacked(), 5, 0, 3, 3, 2, 4, 0},
        {"inside the start back-tack, which a split dissolves", backtacked(), 2, 0, 3, 3, 2, 4, 0},
        {"inside the end back-tack, which a split dissolves", backtacked(), 11, 0, 3, 3, 2, 4, 0},
        {"a centred zigzag, which a split dissolves, answers that", centred_zigzag(), 2, raw_zigzag_dissolved, 1, 1, 1,
         2, 0},
        {"the first stitch of a centred zigzag cuts nothing", centred_zigzag(), 0, 0, 1, 1, 1, 2, 0xFFFF},
        {"no block made the stitch", backtacked(), 14, raw_not_found, 0, 0, none, none, 0},
    };
    // The rows are taken by reference and are not const, because each owns the pattern that the
    // call works on.
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        // Filling the outputs with the marker tells a written 0 from an output that the call
        // skipped.
        std::uint16_t out[5] = {none, none, none, none, none};
        const std::uint16_t answer = query_unchanged(
            r.p, [&] { return r.p.call(tkx_stno2kno2, r.stitch, &out[0], &out[1], &out[2], &out[3], &out[4]); });
        EXPECT_EQ(answer, r.answer);
        EXPECT_EQ(out[0], r.block);
        EXPECT_EQ(out[1], r.section_first);
        EXPECT_EQ(out[2], r.section_start);
        EXPECT_EQ(out[3], r.unit_end);
        EXPECT_EQ(out[4], r.split_flag);
    }
}

// A block answers with the first and last record it made, both inclusive: the line of 100 at pitch
// 25 is records 1 to 4, and the feed is record 0 twice. A refused block number leaves both outputs
// unwritten.
TEST(TkxKno2stno, AnswersTheStitchesOfTheShapeAtABlockOfThePattern) {
    // Blocks 1 feed, 2 line, 3 end; a stale line block lies behind the end block.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    // The slot gets a copy of a line block that is valid in itself, so the refusal can only come
    // from its place behind the end block 3 and not from its content.
    p.block_at(9) = p.block_at(2);
    const struct {
        std::uint16_t block, answer, first, last;
    } rows[] = {{2, 0, 1, 4}, {1, 0, 0, 0}, {9, raw_failed, none, none}, {20000, raw_failed, none, none}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.block);
        std::uint16_t first = none;
        std::uint16_t last = none;
        EXPECT_EQ(query_unchanged(p, [&] { return p.call(tkx_kno2stno, r.block, &first, &last); }), r.answer);
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(last, r.last);
    }
}

// The direction depends on the kind of block. A start back-tack leads forward, 2 to 3; the trailer
// and the end back-tack lead back, 5 and 6 to the last point 4, the latter stepping over the
// trailer. A block that is no settings block answers its own number.
TEST(TkxBlockNo2IsTaioNo, LeadsFromASettingsBlockToItsPointBlock) {
    // Blocks 1 feed, 2 start back-tack, 3 and 4 polyline points, 5 trailer, 6 end back-tack, 7 end; a stale
    // start back-tack block lies behind the end block.
    auto p = pattern{}
                 .feed(50, 0)
                 .polyline({{50, 0}, {0, 50}}, pitch(25), zigzag(0, 10, 20), start_backtack(4, 2), end_backtack(4, 2))
                 .end();
    // Block 2 shows that a start back-tack inside the pattern leads on to the next block; behind
    // the end block the same kind of block has to be refused.
    p.block_at(8) = block(SC_BLOCK_CONTROL, SC_CONTROL_START_BACKTACK);
    const struct {
        std::uint16_t block, answer, point_block;
    } rows[] = {{2, 0, 3}, {5, 0, 4}, {6, 0, 4},          {4, 0, 4},
                {1, 0, 1}, {7, 0, 7}, {8, raw_failed, 8}, {20000, raw_failed, 20000}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.block);
        // The output is written on a refusal too: 8 and 20000 come back as they were given. This
        // differs from tkx_kno2stno, which leaves its outputs alone when it fails.
        std::uint16_t point_block = none;
        EXPECT_EQ(query_unchanged(p, [&] { return p.call(tkx_BlockNo2IsTaioNo, r.block, &point_block); }), r.answer);
        EXPECT_EQ(point_block, r.point_block);
    }
}

// The range runs from first up to but not including end, so 0 to 4 takes in all four records.
// Positions count from (0, 0) at the range start: for 1 to 3 the box spans x 0 to 17 and the
// centre is 17 - 9 = 8. Without the start point in the box, x would be 17.
TEST(TkxSectioncen, CentresTheBoxOfTheMovesFromTheRangeStart) {
    // Records 0 feed (-7, 0), 1 stitch (17, 0), 2 stitch (0, 6), 3 end.
    auto p = pattern{}.feed(-7, 0).line(17, 0, pitch(20)).line(0, 6, pitch(20)).end();
    ASSERT_EQ(p.sewn(), "feed -7,0 | 17,0 | 0,6 | end");
    const struct {
        const char* what;
        std::uint16_t first;
        std::int16_t end;
        std::uint16_t answer;
        std::int16_t x, y;
    } rows[] = {
        {"x from -7 to 10: 10 - trunc(17 / 2.0 + 0.5); y from 0 to 6: 6 - 3", 0, 4, 0, 1, 3},
        {"measured from the range start, which the box holds", 1, 3, 0, 8, 3},
        {"an empty range centres on its start", 2, 2, 0, 0, 0},
        {"a record beyond the list's capacity clears the centre", 0, 20001, SC_RESULT_STITCH_LIST_FULL, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // No row expects 99, so a centre of 0 shows that the call really cleared it and did not
        // just leave it.
        p.header().centre_x = 99;
        p.header().centre_y = 99;
        EXPECT_EQ(query_unchanged(p, [&] { return p.call(tkx_sectioncen, r.first, r.end); }), r.answer);
        EXPECT_EQ(p.header().centre_x, r.x);
        EXPECT_EQ(p.header().centre_y, r.y);
    }
}

// The box takes in no point that only a feed reaches. With a feed of 100 and one stitch of 10 it
// spans x 100 to 110, which centres at 105; with the origin in it, it would span 0 to 110 and
// centre at 55. With no stitch at all the centre is still written, as 0.
TEST(TdhNuicen, CentresTheBoxOfTheStitchesOnly) {
    const struct {
        const char* what;
        pattern p;
        std::uint16_t answer;
        std::int16_t x, y;
    } rows[] = {
        {"stitches from (-7, 0) to (10, 0) and on to (10, 6)",
         pattern{}.feed(-7, 0).line(17, 0, pitch(20)).line(0, 6, pitch(20)).end(), 0, 1, 3},
        {"the feed to the first stitch is no part of the box, x 100 to 110",
         pattern{}.feed(100, 0).line(10, 0, pitch(20)).end(), 0, 105, 0},
        {"feeds only clear the centre", pattern{}.feed(50, 0).end(), SC_RESULT_NO_STITCH, 0, 0},
    };
    // The table is const, so each row is copied: the header words and the call need a pattern that
    // can be changed.
    for (auto r : rows) {
        SCOPED_TRACE(r.what);
        r.p.header().centre_x = 99;
        r.p.header().centre_y = 99;
        EXPECT_EQ(query_unchanged(r.p, [&] { return r.p.call(tdh_nuicen); }), r.answer);
        EXPECT_EQ(r.p.header().centre_x, r.x);
        EXPECT_EQ(r.p.header().centre_y, r.y);
    }
}

// The moves are summed over feeds and stitches alike: 50 + 100 leaves the first pattern at x 150,
// and the feed of -150 brings the second back to 0. Here raw_failed is the answer no, and 0 is
// yes.
TEST(TkxReturnendChk, AsksWhetherThePatternEndsAtItsOrigin) {
    auto open = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    EXPECT_EQ(query_unchanged(open, [&] { return open.call(tkx_returnend_chk); }), raw_failed);
    auto closed = pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(-150, 0).end();
    EXPECT_EQ(query_unchanged(closed, [&] { return closed.call(tkx_returnend_chk); }), 0);
}

// The words tdh_tmichi answers in: the seam, the mode, then counts and strokes of start back-tack, end
// back-tack and overlap.
struct seam_words {
    // The order matters, since the rows and seam_words_of fill these by position: the three counts
    // come before the three strokes, so a swap would still compile and compare the wrong words.
    std::int16_t first, last, mode, start_count, end_count, overlap_count, start_stroke, end_stroke, overlap_stroke;
    // The defaulted comparison covers all the members, so one EXPECT_EQ checks the whole answer.
    friend bool operator==(const seam_words&, const seam_words&) = default;
};
// No row expects -99 as a value the call writes, so a word that still holds it was not written.
constexpr std::int16_t unset = -99;
constexpr seam_words untouched{unset, unset, unset, unset, unset, unset, unset, unset, unset};

seam_words seam_words_of(const sc_pattern_header& h) {
    return {h.range_start,           h.range_end,           h.operation_mode,
            h.start_backtack_count,  h.end_backtack_count,  h.overlap_count,
            h.start_backtack_stroke, h.end_backtack_stroke, h.overlap_stroke};
}

// This must run before the call and touch the same words that seam_words_of reads; a word missed
// here would keep an older value and break the comparison with untouched. The cursor is an input
// and is left to the test.
void clear_seam_words(sc_pattern_header& h) {
    h.range_start = h.range_end = h.operation_mode = unset;
    h.start_backtack_count = h.end_backtack_count = h.overlap_count = unset;
    h.start_backtack_stroke = h.end_backtack_stroke = h.overlap_stroke = unset;
}

// The range answered has an inclusive end: with back-tacks on both sides it is 1 to 16, where 17
// is the end record. In these rows the mode is 1 without back-tacks, 2 with a start or end
// back-tack and 3 with an overlap. A missing part answers count 0 and stroke 2.
TEST(TdhTmichi, ReadsTheBacktacksOfTheSeamAtTheCursor) {
    // The line ahead of the square keeps the closed seam from starting at record 0: it takes
    // records 0 and 1, so the range must start at 2. The four moves add up to (0, 0). The pattern
    // comes back without an end, which each row adds.
    const auto square = [] {
        return pattern{}
            .line(100, 0, pitch(50))
            .polyline({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(50), overlap(4, 2));
    };
    struct row {
        const char* what{};
        pattern p;
        std::int16_t cursor{};
        std::uint16_t answer{};
        seam_words words{};
    };
    // Stroke and count together give the records: a stroke word of 4 with a count of 3 sews 4 / 2
    // * 3 = 6 stitches, and 6 with a count of 2 also sews 6.
    row rows[] = {
        // Records 0 feed, 1-4 the line, 5 feed, 6 end.
        {"a seam without back-tacks",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(50, 0).end(),
         2,
         0,
         {1, 4, 1, 0, 0, 0, 2, 2, 2}},
        // Records 0 feed, 1-6 the start back-tack (three stitches forward and back), 7-10 the seam, 11-16 the
        // end back-tack (three strokes over two stitches), 17 end.
        {"start and end back-tack",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(4, 3), end_backtack(6, 2)).end(),
         8,
         0,
         {1, 16, 2, 3, 2, 0, 4, 6, 2}},
        // Records 0 feed, 1-4 the seam, 5-10 the end back-tack, 11 end.
        {"a pending value behind the end back-tack hides nothing",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), end_backtack(6, 2)).pending_value(5).end(),
         2,
         0,
         {1, 10, 2, 0, 2, 0, 2, 6, 2}},
        // Records 0-1 the line, 2-9 the square, 10-11 the overlap, 12-13 its back-tack, 14 end: the square's
        // seam comes back to its start.
        {"a closed seam reports its overlap", square().end(), 4, 0, {2, 13, 3, 0, 0, 2, 2, 2, 4}},
        // Records 0 feed, 1-4 the first pass, 5 code 2, 6 the feed back, 7-10 the second pass, 11 end.
        {"a cursor inside a multiple section takes the whole section",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), multiple(2, 10)).end(),
         8,
         0,
         {1, 10, 1, 0, 0, 0, 2, 2, 2}},
        {"the cursor on the last record", square().end(), 14, SC_RESULT_NOT_A_STITCH, untouched},
        {"the cursor before the list", square().end(), -1, SC_RESULT_NOT_A_STITCH, untouched},
        {"the cursor on the feed behind the last stitch",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(50, 0).end(), 5, SC_RESULT_NOT_A_STITCH, untouched},
        {"a seam that starts on a single stitch", pattern{}.feed(50, 0).stitch(10, 0).line(100, 0, pitch(25)).end(), 1,
         SC_RESULT_SEAM_STARTS_SINGLE, untouched},
        // Records 0 feed, 1-4 the line, 5 the single stitch, 6 feed, 7 end.
        {"a seam that ends on a single stitch",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).stitch(10, 0).feed(50, 0).end(), 2, SC_RESULT_SEAM_ENDS_SINGLE,
         untouched},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        clear_seam_words(r.p.header());
        r.p.header().cursor = r.cursor;
        EXPECT_EQ(query_unchanged(r.p, [&] { return r.p.call(tdh_tmichi); }), r.answer);
        EXPECT_EQ(seam_words_of(r.p.header()), r.words);
    }
}

// The defaults are not read from the line: a plain line sewn at pitch 25 answers width 10 and
// pitch 30. The range is inclusive, 1 to 26 for the zigzag, and a refusal writes none of the six
// words.
TEST(TdhZgichi, ReadsTheZigzagOfTheShapeAtTheCursor) {
    // A one-sided zigzag of pitch 8 divides the line 100 into trunc(100 / 8 + 0.7) = 13, out and back: 26.
    const auto zigzagged = [] { return pattern{}.feed(50, 0).line(100, 0, pitch(25), zigzag(1, 12, 8)).end(); };
    const auto plain = [] { return pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(); };
    struct row {
        const char* what{};
        pattern p;
        std::int16_t cursor{};
        std::uint16_t answer{};
        std::int16_t first{}, last{}, mode{}, type{}, width{}, zigzag_pitch{};
    };
    row rows[] = {
        {"the settings of the trailer", zigzagged(), 3, 0, 1, 26, 2, 1, 12, 8},
        {"the defaults for a shape without zigzag", plain(), 2, 0, 1, 4, 0, 0, 10, 30},
        {"the cursor on a feed", plain(), 0, SC_RESULT_NOT_A_STITCH, unset, unset, unset, unset, unset, unset},
        {"the cursor past the list", plain(), 6, SC_RESULT_NOT_A_STITCH, unset, unset, unset, unset, unset, unset},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        sc_pattern_header& h = r.p.header();
        // The call answers in the same words that a host fills in for a conversion, so they are
        // overwritten first; a leftover value could otherwise pass for an answer.
        h.range_start = h.range_end = h.operation_mode = h.zigzag_type = h.zigzag_width = h.pitch = unset;
        h.cursor = r.cursor;
        EXPECT_EQ(query_unchanged(r.p, [&] { return r.p.call(tdh_zgichi); }), r.answer);
        EXPECT_EQ(h.range_start, r.first);
        EXPECT_EQ(h.range_end, r.last);
        EXPECT_EQ(h.operation_mode, r.mode);
        EXPECT_EQ(h.zigzag_type, r.type);
        EXPECT_EQ(h.zigzag_width, r.width);
        EXPECT_EQ(h.pitch, r.zigzag_pitch);
    }
}

// The word section_block is both input and output. A hit stores the number of the section's
// trailer, 3 or 6, and passing that on continues the search behind it. A miss stores 0, which
// starts the next search from the head, and leaves the range words alone.
TEST(TdhSectionSearch, StepsFromSectionToSectionByTheirTrailers) {
    // Blocks 1 feed, 2 offset line, 3 its trailer, 4 feed, 5 multiple line, 6 its trailer, 7 end; records 0
    // the feed with the offset's lead-in, 1-4 the offset line, 5 feed, 6-15 the passes, 16 end.
    auto p = pattern{}
                 .feed(50, 0)
                 .line(100, 0, pitch(25), offset(10))
                 .feed(50, 0)
                 .line(100, 0, pitch(25), multiple(2, 10))
                 .end();
    // The offset shows up in the feed as -10 and not as a record of its own, so the offset line
    // starts at record 1. Together the parts make 17 records, 0 to 16.
    ASSERT_EQ(p.sewn(), "feed 50,-10 | 4 x 25,0 | feed 50,0 | 4 x 25,0 | code 2 | feed -100,-10 | 4 x 25,0 | end");
    using search = std::uint16_t SC_CALL(sc_stitch_record*, sc_correspondence_record*, sc_block_record*, sc_point*,
                                         sc_pattern_header*);
    // From block 2 the offset section is missed although its trailer, block 3, still lies ahead,
    // because the line that opens it is no longer part of the search. Numbers outside the pattern
    // answer like an ordinary miss.
    const struct {
        const char* what;
        search* fn;
        std::int16_t from;
        std::uint16_t answer;
        std::int16_t next_from, first, last;
    } rows[] = {
        {"the offset section from the head", tdhoffnogt, 0, 0, 3, 1, 4},
        {"no offset section after its trailer", tdhoffnogt, 3, SC_RESULT_NO_OFFSET_SECTION, 0, unset, unset},
        {"the search starts after the block it is given", tdhoffnogt, 2, SC_RESULT_NO_OFFSET_SECTION, 0, unset, unset},
        {"the multiple section from the head", tdhtjynogt, 0, 0, 6, 6, 15},
        {"the multiple section after the offset section", tdhtjynogt, 3, 0, 6, 6, 15},
        {"no multiple section after its trailer", tdhtjynogt, 6, SC_RESULT_NO_MULTIPLE_SECTION, 0, unset, unset},
        {"a number behind the end block", tdhoffnogt, 8, SC_RESULT_NO_OFFSET_SECTION, 0, unset, unset},
        {"a negative number", tdhtjynogt, -5, SC_RESULT_NO_MULTIPLE_SECTION, 0, unset, unset},
        {"a number beyond the block buffer", tdhoffnogt, 20000, SC_RESULT_NO_OFFSET_SECTION, 0, unset, unset},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        p.header().section_block = r.from;
        // Both range words are reset for each row, because the rows share one pattern and an
        // earlier hit would otherwise leave its range behind.
        p.header().range_start = p.header().range_end = unset;
        EXPECT_EQ(query_unchanged(p, [&] { return p.call(r.fn); }), r.answer);
        EXPECT_EQ(p.header().section_block, r.next_from);
        EXPECT_EQ(p.header().range_start, r.first);
        EXPECT_EQ(p.header().range_end, r.last);
    }
}

// The first row sums to x 10 + 50 + 0 - 58 = 2 and y 10 + 0 + 50 - 62 = -2. The last pair takes up
// the error and becomes (-60, -60), so the sums come to 0. Sums that are too far off are still
// reported, but the pair stays as it was; a refused count writes nothing.
TEST(TdhKsnchk, ClosesANearlyClosedPointListExactly) {
    pattern p;
    p.line(100, 0, pitch(25)).end(); // binds the point list the export works on
    const auto set_points = [&](std::initializer_list<sc_point> points) {
        int i = 0;
        for (const sc_point& pt : points) p.point_at(i++) = pt;
    };
    struct row {
        const char* what;
        std::int16_t n;
        sc_point last_point;
        std::uint16_t answer;
        std::int16_t x_sum, y_sum;
        sc_point last_after;
    };
    // The sums take in the start point (10, 10) and the moves (50, 0) and (0, 50) before the last pair.
    const row rows[] = {
        {"sums of (2, -2) close", 4, {-58, -62}, 0, 2, -2, {-60, -60}},
        {"sums of (3, 2) are too far", 4, {-57, -58}, raw_failed, 3, 2, {-57, -58}},
        {"no pair", 0, {-58, -62}, raw_failed, unset, unset, {-58, -62}},
        {"more pairs than the list holds", 302, {-58, -62}, raw_failed, unset, unset, {-58, -62}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The points are entered again for each row, since a successful call rewrites the last
        // pair in place.
        set_points({{10, 10}, {50, 0}, {0, 50}, r.last_point});
        std::int16_t x = unset;
        std::int16_t y = unset;
        EXPECT_EQ(tdh_ksnchk(r.n, 0, &x, &y), r.answer);
        EXPECT_EQ(x, r.x_sum);
        EXPECT_EQ(y, r.y_sum);
        EXPECT_EQ(p.point_at(3).x, r.last_after.x);
        EXPECT_EQ(p.point_at(3).y, r.last_after.y);
    }

    // Before any call has bound buffers there is no point list.
    store_buffers({});
    // The binding is state kept between calls, so this part has to come last: once it is cleared,
    // the same count of 4 that closed the list above is refused and the sums stay unwritten.
    std::int16_t x = unset;
    std::int16_t y = unset;
    EXPECT_EQ(tdh_ksnchk(4, 0, &x, &y), raw_failed);
    EXPECT_EQ(x, unset);
}

} // namespace
} // namespace sc
