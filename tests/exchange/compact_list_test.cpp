// Compact stitch lists: the sign fix, the conversion into blocks, the normalisation, and the two exports as a
// host calls them.
#include "exchange/compact_list.hpp"

#include "geometry/feed_corners.hpp"
#include "store/bound_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::pattern;
using testing::bind_zeroed_buffers;

// Mode argument for td_uu_vu2k. With it, the rows below expect codes such as 20 and 28 to be
// dropped and feed runs to be marked before the conversion; with as_given the records are
// converted as they stand.
constexpr std::int16_t normalise = 16;
constexpr std::int16_t as_given = 0;

// A move byte as a host writes it: bit 7 the sign, bits 0-6 the magnitude.
constexpr std::uint8_t sm(int v) { return static_cast<std::uint8_t>(v < 0 ? 0x80 | -v : v); }

// Records as the host writes them, and as the codec reads them once the signs are fixed.
constexpr compact_record host(std::uint8_t code, int dx = 0, int dy = 0) { return {code, 0, sm(dx), sm(dy)}; }
// The cast wraps a negative value into two's complement: -4 gives 0xFC here, where host() gives
// 0x84. Positive moves have the same bytes in both forms.
constexpr compact_record fixed(std::uint8_t code, int dx = 0, int dy = 0) {
    return {code, 0, static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy)};
}
// The whole code byte has to be 31. 0x3F has the same low five bits but carries a speed bit, and a
// list that closes with it counts as having no end.
constexpr compact_record end_record{31, 0, 0, 0};

// Writes `records` at the start of the pattern's stitch list, with header word 0 counting them.
void put_list(pattern& p, const std::vector<compact_record>& records) {
    // The compact records are laid over the memory of the stitch records, so the list handed to
    // the conversion and the pattern's own stitch list share one buffer.
    std::memcpy(&p.stitch_at(0), records.data(), records.size() * sizeof(compact_record));
    p.header().stitch_count = static_cast<std::int16_t>(records.size());
}

compact_list list_of(pattern& p) { return compact_list_in(&p.stitch_at(0)); }

// Comparing whole blocks as bytes also covers the fields a block kind does not use, and lets a
// failed expectation print them.
std::array<std::uint8_t, 16> bytes(const block_record& b) {
    std::array<std::uint8_t, 16> out{};
    std::memcpy(out.data(), &b, sizeof b);
    return out;
}

TEST(CompactListSigns, MoveBytesBecomeTwosComplementUpToTheEndRecord) {
    // Static because 8000 records of four bytes are a lot for the stack. It keeps its contents
    // between uses, hence the fill that follows.
    static std::array<compact_record, compact_list_capacity> list;
    list.fill({});
    // 0x85 is sign plus 5, so it becomes -5 or 0xFB; 0x80 is a negative zero and becomes plain 0.
    // In the next record 0xFF is -127, which is 0x81.
    list[0] = {1, 0x85, 0x85, 0x80}; // byte 1 is no move byte
    list[1] = {28, 3, 0xFF, 0x7F};   // every code alike, parameters too
    list[2] = {0x3F, 0, 0x81, 0x00}; // code 31 with speed bits does not end the list
    list[3] = {31, 0, 0x85, 0x85};   // the end record itself is left
    list[4] = {1, 0, 0x85, 0x85};    // and so is everything behind it
    ASSERT_EQ(fix_compact_list_signs(list), ok);
    EXPECT_EQ(std::memcmp(list.data(), "\x01\x85\xFB\x00", 4), 0);
    EXPECT_EQ(std::memcmp(&list[1], "\x1C\x03\x81\x7F", 4), 0);
    EXPECT_EQ(std::memcmp(&list[2], "\x3F\x00\xFF\x00", 4), 0);
    EXPECT_EQ(std::memcmp(&list[3], "\x1F\x00\x85\x85", 4), 0);
    EXPECT_EQ(std::memcmp(&list[4], "\x01\x00\x85\x85", 4), 0);

    // Without an end record among the 8000 nothing changes, so that the host can mend the list and retry.
    list[3].code = 1;
    // The last slot has the code bits of 31 plus a speed bit, so the search runs through the whole
    // list without finding an end. A second sign fix would turn the 0xFB of record 0 into 0x85, so
    // the unchanged bytes checked next show that the search comes before any change.
    list[7999] = {0x3F, 0, 0x85, 0x85};
    EXPECT_EQ(fix_compact_list_signs(list), err_compact_no_end);
    EXPECT_EQ(std::memcmp(list.data(), "\x01\x85\xFB\x00", 4), 0);
    EXPECT_EQ(list[3].b2, 0x85);
    // An end record in the very last slot still counts, which pins the upper bound of the search.
    list[7999].code = 31;
    EXPECT_EQ(fix_compact_list_signs(list), ok);
}

// compact_list_to_blocks on a list whose signs are fixed, into a zeroed block buffer.
struct converted {
    // On failure count stays 0. The blocks are read through the pointer to the bound buffers, not
    // from a copy.
    status code = ok;
    std::int16_t count = 0;
    testing::test_buffers* buffers = nullptr;
    const block_record& block(int n) const { return buffers->blocks[n]; }
};
// A negative count stands for the number of records given. Tests pass their own count to stop
// before the end record or to go beyond the block capacity.
converted convert(const std::vector<compact_record>& records, int count = -1) {
    static std::array<compact_record, compact_list_capacity> list;
    list.fill({});
    std::copy(records.begin(), records.end(), list.begin());
    auto& b = bind_zeroed_buffers();
    // The conversion checks stitch lengths against the shared limits, so a limit set elsewhere
    // must not carry over into this call.
    reset_limits();
    std::memset(&b.blocks[0], 0x5A, sizeof b.blocks[0]); // slot 0 is not written
    const auto r = compact_list_to_blocks(list, count < 0 ? static_cast<int>(records.size()) : count,
                                          std::span<block_record, block_capacity>(b.blocks, block_capacity));
    // The result holds a value on success alone, so it is dereferenced just in that case.
    return {r.code(), r ? *r : std::int16_t{0}, &b};
}

using block_bytes = std::array<std::uint8_t, 16>;

TEST(CompactListToBlocks, EachRecordKindWritesItsBlock) {
    // The two feeds (10, 0) and (-4, 2) are summed into one block (6, 2), written when code 2
    // closes the run. The code sits in the low five bits: 0x61 is code 1 with speed bits 0x60.
    const auto c = convert({fixed(0x61, 3, -4),
                            fixed(3, 10, 0),
                            fixed(3, -4, 2),
                            fixed(2),
                            {28, 5, 7, 9},
                            {29, 2, 8, 8},
                            fixed(27, 1, 1),
                            fixed(6, 9, 9),
                            fixed(9, 1, 1),
                            end_record,
                            fixed(1, 5, 5)});
    ASSERT_EQ(c.code, ok);
    EXPECT_EQ(c.count, 9); // slot 0, seven blocks and the end block
    EXPECT_EQ(c.block(0).head, 0x5A);
    // Bytes left out of an initialiser are zero, so each row also demands that the rest of its
    // block is untouched. Moves are 16-bit with the low byte first: 0xFC, 0xFF is -4.
    const block_bytes expected[] = {
        {0xC8, 0, 0x60, 200, 3, 0, 0xFC, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0}, // a line stitch with its speed bits
        {0x88, 0, 0, 120, 6, 0, 2, 0},                                  // the feed run, closed by code 2
        {1, 2},
        {1, 28, 5, 0, 7}, // p1 and the high byte of p2
        {1, 29, 2},
        {0x88, 0, 0, 120, 1, 0, 1, 0}, // a code 27 alone
        {1, 6},                        // its move is dropped; code 9 writes nothing
        {1, 31},
    };
    for (int n = 0; n < 8; ++n) EXPECT_EQ(bytes(c.block(n + 1)), expected[n]) << "slot " << n + 1;
    EXPECT_EQ(c.block(9).head, 0); // the stitch behind the end record is not converted
}

TEST(CompactListToBlocks, EndBlockAndFeedRuns) {
    {
        SCOPED_TRACE("a last block of code 30 needs no end block");
        // Three slots are counted: slot 0, the stitch and the code 30 block. Slot 3 stays empty
        // because no code 31 is appended.
        const auto c = convert({fixed(1, 5, 0), fixed(30), end_record});
        EXPECT_EQ(c.count, 3);
        EXPECT_EQ(bytes(c.block(2)), (block_bytes{1, 30}));
        EXPECT_EQ(c.block(3).head, 0);
    }
    {
        SCOPED_TRACE("an end record alone");
        const auto c = convert({end_record});
        EXPECT_EQ(c.count, 2);
        EXPECT_EQ(bytes(c.block(1)), (block_bytes{1, 31}));
    }
    {
        SCOPED_TRACE("a zero stitch writes nothing but closes the feed run");
        // Without the zero stitch the two feeds would merge into one block of 20. Kept apart they
        // give two equal blocks of 10, and the count of 4 is slot 0, both feeds and the end block.
        const auto c = convert({fixed(3, 10, 0), fixed(1), fixed(3, 10, 0), fixed(0x21, 0, 0), end_record});
        EXPECT_EQ(c.count, 4);
        EXPECT_EQ(bytes(c.block(2)), bytes(c.block(1)));
        EXPECT_EQ(c.block(1).body.movement.dx, 10);
    }
    {
        SCOPED_TRACE("a count that ends inside a feed run still sews the run");
        // The count of 3 stops before the end record. The open run (10, 0) + (0, -7) is written as
        // (10, -7), and an end block follows although no end record was read.
        const auto c = convert({fixed(1, 5, 0), fixed(3, 10, 0), fixed(3, 0, -7), end_record}, 3);
        EXPECT_EQ(c.count, 4);
        EXPECT_EQ(bytes(c.block(2)), (block_bytes{0x88, 0, 0, 120, 10, 0, 0xF9, 0xFF}));
        EXPECT_EQ(bytes(c.block(3)), (block_bytes{1, 31}));
    }
}

TEST(CompactListToBlocks, Failures) {
    // 258 feeds of 127 reach 32766; one more leaves 16 bits.
    std::vector<compact_record> feeds(258, fixed(3, 127, 0));
    // The code 27 record adds its own move before it closes the run: 32766 + 1 = 32767 still fits,
    // while the 2 put there next gives 32768 and fails.
    feeds.push_back(fixed(27, 1, 0));
    auto c = convert(feeds);
    ASSERT_EQ(c.code, ok);
    EXPECT_EQ(c.block(1).body.movement.dx, 32767);
    feeds.back() = fixed(27, 2, 0);
    EXPECT_EQ(convert(feeds).code, err_failed);
    std::vector<compact_record> back(258, fixed(3, 0, -127));
    // The negative side reaches one further: -32766 - 2 = -32768 fits, and the extra -1 inserted
    // below makes -32769.
    back.push_back(fixed(3, 0, -2));
    back.push_back(end_record);
    c = convert(back);
    ASSERT_EQ(c.code, ok);
    EXPECT_EQ(c.block(1).body.movement.dy, -32768);
    back.insert(back.begin(), fixed(3, 0, -1));
    EXPECT_EQ(convert(back).code, err_failed);

    // The count is refused by its size alone, although the list ends at its first record. 19999 is
    // the largest accepted, and there the end record stops the reading long before the list's 8000
    // records run out.
    EXPECT_EQ(convert({end_record}, 20000).code, err_block_buffer_full);
    EXPECT_EQ(convert({end_record}, 19999).code, ok);

    // The length test is the single-precision one against the maximum stitch length.
    auto& b = bind_zeroed_buffers();
    // This part calls the conversion directly because convert() resets the limits and would undo
    // the maximum of 100 set below.
    static std::array<compact_record, compact_list_capacity> list;
    list.fill({});
    // (60, 80) is exactly 100 long and passes, so the limit itself is allowed. (60, 81) is about
    // 100.8 and fails. Count 1 leaves the second record out of the first call.
    list[0] = fixed(1, 60, 80);
    list[1] = fixed(1, 60, 81);
    limits().max_stitch_length = 100;
    const std::span<block_record, block_capacity> blocks(b.blocks, block_capacity);
    EXPECT_EQ(compact_list_to_blocks(list, 1, blocks).code(), ok);
    EXPECT_EQ(compact_list_to_blocks(list, 2, blocks).code(), err_stitch_too_long);
    EXPECT_EQ(b.blocks[1].body.movement.pitch, 100);
    // The limits are shared state; left at 100 they would change the results of tests that run
    // later.
    reset_limits();
}

// Normalisation as a list editor does it: each deletion moves the whole rest of the list down at once.
bool normalisation_keeps(std::uint8_t c) { return (c >= 1 && c <= 7) || (c >= 11 && c <= 13) || c == 31; }

// Reference for normalize_compact_list, in two passes: first drop the codes that are not kept,
// then delete zero stitches and mark the ends of feed runs. The second pass needs the first to be
// complete, since it judges a feed by the record that finally follows it.
status normalise_one_deletion_at_a_time(compact_list list) {
    // A reference, so each deletion shows in the header at once. When a later step fails, the
    // header keeps the count reached so far, and that count is compared too.
    std::int16_t& n = header().stitch_count;
    for (int i = 0; i < n;) {
        const auto e = read_compact_record(i, list);
        if (!e) return e.error();
        if (normalisation_keeps(e->code())) {
            ++i;
            continue;
        }
        // The index is not advanced after a deletion, because the next record has moved into
        // position i and still has to be examined.
        const auto end = delete_compact_records(i, n, 1, list);
        if (!end) return end.error();
        n = static_cast<std::int16_t>(*end);
    }
    for (int i = 0; i < n;) {
        const auto e = read_compact_record(i, list);
        if (!e) return e.error();
        if (e->code() == 31) break;
        // The feed before a zero stitch has already been turned into code 27 by the time the
        // stitch is deleted, so the feeds on either side do not join into one run.
        if (e->code() == 1 && e->xy.is_zero()) {
            const auto end = delete_compact_records(i, n, 1, list);
            if (!end) return end.error();
            n = static_cast<std::int16_t>(*end);
            continue;
        }
        if (e->code() == 3) {
            // A feed that is last within the count has no neighbour to look at and ends its run.
            // Otherwise a following record that is no feed ends it, or a feed that turns too
            // sharply.
            bool ends_run = true;
            if (i + 1 < n) {
                const auto next = read_compact_record(i + 1, list);
                if (!next) return next.error();
                const bool next_is_feed = next->code() == 3 || next->code() == 27;
                ends_run = !next_is_feed || feed_turn_test_15deg(e->xy, next->xy);
            }
            // The write can be refused when the move is too long, which ends the normalisation
            // with the header count already lowered by the first pass.
            if (ends_run) TRY(write_compact_record(i, list, 27, e->xy));
        }
        ++i;
    }
    return ok;
}

struct normalised {
    status code;
    std::int16_t count;
    std::vector<compact_record> records;
};

// Takes either normalisation as a callable and gives both the same start: a zero-filled list with
// the records in front, and freshly bound buffers.
template <class Normalise>
normalised run(Normalise normalise_list, const std::vector<compact_record>& records, std::int16_t count) {
    static std::array<compact_record, compact_list_capacity> list;
    list.fill({});
    std::copy(records.begin(), records.end(), list.begin());
    auto& b = bind_zeroed_buffers();
    // The normalisation takes its count from the bound header, so this has to follow the binding,
    // which zeroes the header.
    b.header.stitch_count = count;
    // Initialisers in braces are evaluated from left to right, so the count is read after the
    // normalisation has changed it. With parentheses that order would not be guaranteed.
    normalised out{normalise_list(compact_list(list)), b.header.stitch_count, {}};
    // Records are compared on success alone: after a refusal the single sweep may leave a dropped
    // record in place where the reference has already moved the rest down. A count of -1 is
    // clamped so that the range stays valid.
    if (out.code == ok) out.records.assign(list.begin(), list.begin() + std::max<int>(out.count, 0));
    return out;
}

void expect_same_as_one_deletion_at_a_time(const std::vector<compact_record>& records, std::int16_t count) {
    const normalised want = run(normalise_one_deletion_at_a_time, records, count);
    const normalised got = run(normalize_compact_list, records, count);
    EXPECT_EQ(got.code, want.code);
    EXPECT_EQ(got.count, want.count);
    ASSERT_EQ(got.records.size(), want.records.size());
    for (std::size_t i = 0; i < got.records.size(); ++i)
        ASSERT_EQ(std::memcmp(&got.records[i], &want.records[i], 4), 0) << "record " << i;
}

// Lists of every kind of record, moves long enough to be refused among them, counts around the list's end.
TEST(CompactListNormalisation, OneSweepMatchesDeletingOneRecordAtATime) {
    // The fixed seed makes a failing round, named in the trace, come up again on the next run.
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Repeated entries act as weights: plain stitches and feeds are four of fifteen each, so runs
    // of feeds and zero stitches between them turn up often.
    const std::uint8_t kept[] = {1, 1, 1, 1, 0x21, 3, 3, 3, 3, 2, 6, 7, 11, 31, 0x3F};
    const std::uint8_t foreign[] = {27, 20, 28, 29, 25, 19, 30, 9, 0};
    auto random_record = [&](int foreign_percent) {
        const std::uint8_t c = pick(1, 100) <= foreign_percent
                                   ? foreign[pick(0, static_cast<int>(std::size(foreign)) - 1)]
                                   : kept[pick(0, static_cast<int>(std::size(kept)) - 1)];
        const bool zero = pick(0, 5) == 0;
        // About one record in thirteen may reach 127 in both directions, up to about 180 long, so
        // that moving or rewriting it can be refused. The others stay within about 42.
        const bool long_move = pick(0, 12) == 0;
        const int reach = long_move ? 127 : 30;
        const auto component = [&] { return zero ? 0 : pick(-reach, reach); };
        // The braces also fix the order of the random draws. When zero is set both components are
        // 0, which gives the zero stitches that normalisation deletes.
        return compact_record{c, static_cast<std::uint8_t>(pick(0, 9) == 0 ? pick(0, 6) : 0),
                              static_cast<std::uint8_t>(component()), static_cast<std::uint8_t>(component())};
    };
    int failures = 0;
    for (int round = 0; round < 800; ++round) {
        const int foreign_percent = std::array{0, 3, 15, 40}[static_cast<std::size_t>(round % 4)];
        std::vector<compact_record> records(static_cast<std::size_t>(pick(1, 40)));
        for (compact_record& r : records) r = random_record(foreign_percent);
        const int size = static_cast<int>(records.size());
        // Counts run from four below the list's size to three above it, not under 0, with an
        // occasional -1. Counts beyond the size take in zero records from the cleared list.
        const auto count = static_cast<std::int16_t>(pick(0, 12) == 0 ? -1 : std::max(0, size + pick(-4, 3)));
        SCOPED_TRACE("round " + std::to_string(round));
        expect_same_as_one_deletion_at_a_time(records, count);
        failures += run(normalize_compact_list, records, count).code != ok;
    }
    // These bounds guard the generator rather than the codec: if nearly all of the 800 rounds
    // failed or passed, the comparison would say little.
    EXPECT_GT(failures, 50); // the refusals are reached too
    EXPECT_LT(failures, 600);

    // Whole lists: a deletion near the start moves all 8000, and a count beyond 8000 fails.
    std::vector<compact_record> full(compact_list_capacity);
    for (compact_record& r : full)
        r = fixed(static_cast<std::uint8_t>(pick(0, 1) ? 1 : 3), pick(-20, 20), pick(-20, 20));
    for (int k = 0; k < 40; ++k) full[static_cast<std::size_t>(pick(0, 7999))] = fixed(1);
    // Set after the random zero stitches so that none of them can overwrite it. Deleting it at
    // index 3 makes almost the entire list move.
    full[3] = fixed(20);
    full[7000] = end_record;
    expect_same_as_one_deletion_at_a_time(full, 8000);
    expect_same_as_one_deletion_at_a_time(full, 8003);
    // With the code 20 gone the first pass has nothing to delete, so a count of 8003 is met by
    // reading past record 7999 instead of by a deletion.
    full[3] = fixed(1, 1, 1);
    expect_same_as_one_deletion_at_a_time(full, 8003);
}

TEST(TdUuVu2k, ConvertsAHostListAndRebuildsThePattern) {
    struct row {
        const char* what;
        std::int16_t mode;
        std::vector<compact_record> records;
        const char* chain;
        const char* sewn;
    };
    // In the row with a zero stitch normalised away, the first feed becomes code 27 before the
    // stitch goes, so two feed blocks remain. From (10, 0) to (10, 1) is a turn of about 6
    // degrees, so those two sum to (20, 1). In the last row the dropped code 27 takes its move of
    // 3 with it.
    const row rows[] = {
        {"an end record alone", as_given, {end_record}, "end", "end"},
        {"moves arrive in sign-and-magnitude", as_given, {{1, 0, 0x81, 0x02}, end_record}, "b end", "-1,2 | end"},
        {"feeds sum into one block",
         as_given,
         {host(3, 10), host(3, 10), host(1, 5, 5), end_record},
         "feed b end",
         "feed 20,0 | 5,5 | end"},
        {"a code 27 closes the run",
         as_given,
         {host(3, 10), host(27, 0, 10), host(0x41, -5), end_record},
         "feed b end",
         "feed 10,10 | -5,0 s2 | end"},
        {"a zero stitch splits a feed run",
         as_given,
         {host(3, 10), host(1), host(3, 10), host(1, 5, 5), end_record},
         "feed feed b end",
         nullptr},
        {"normalised, the zero stitch goes after the feed before it was marked as the end of its run",
         normalise,
         {host(3, 10), host(1), host(3, 10), host(1, 5, 5), end_record},
         "feed feed b end",
         nullptr},
        {"normalised, a feed before a turn of 90 degrees ends its run",
         normalise,
         {host(3, 10), host(3, 0, 10), host(1, 5), end_record},
         "feed feed b end",
         nullptr},
        {"normalised, a turn of less than 15 degrees does not",
         normalise,
         {host(3, 10), host(3, 10, 1), host(1, 5), end_record},
         "feed b end",
         "feed 20,1 | 5,0 | end"},
        {"normalised, codes 20, 27, 28, 29 and 30 go",
         normalise,
         {host(1, 5), host(20), host(27, 3), {28, 1, 0, 5}, {29, 1, 0, 0}, host(30), host(1, 0, -5), end_record},
         "b b end",
         "5,0 | 0,-5 | end"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        put_list(p, r.records);
        EXPECT_EQ(p.call(td_uu_vu2k, r.mode), 0);
        EXPECT_EQ(p.chain(), r.chain);
        // Rows without a sewn text check the chain of blocks alone.
        if (r.sewn != nullptr) {
            EXPECT_EQ(p.sewn(), r.sewn);
        }
    }
}

TEST(TdUuVu2k, FailuresAndWhatTheyLeave) {
    struct row {
        const char* what;
        std::int16_t mode;
        std::vector<compact_record> records;
        std::int16_t count; // header word 0 as the host sets it
        std::uint16_t result;
        std::int16_t count_after;
        std::vector<compact_record> list_after; // the list as the codec reads it afterwards
    };
    const compact_record stitch = host(1, 5);
    // Each component fits its byte, but the move is about 141 long, which is refused once the
    // record has to be written again.
    const compact_record too_long = host(1, 100, -100);
    const compact_record long_feed = host(3, -100, 100);
    // In the first row the deletion itself is refused, so the count stays 3. In the second the
    // count has dropped to 3 while the code 20 still stands at its place. The expected lists are
    // in two's complement because the sign fix runs before normalisation. An empty list skips that
    // check.
    const row rows[] = {
        {"a stitch that a deletion moves is too long",
         normalise,
         {host(20), too_long, end_record},
         3,
         59,
         3,
         {fixed(20), fixed(1, 100, -100), end_record}},
        {"a feed that becomes code 27 is too long",
         normalise,
         {long_feed, stitch, host(20), end_record},
         4,
         59,
         3,
         {fixed(3, -100, 100), fixed(1, 5), fixed(20), end_record}},
        {"a code 25 cannot be moved", normalise, {host(20), {25, 1, 0, 1}, end_record}, 3, 51, 3, {}},
        {"more than 8000 records", normalise, {stitch, end_record}, 8001, 55, 8001, {}},
        {"20000 records", as_given, {stitch, end_record}, 20000, 56, 20000, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        // A marker in the first block slot; if it survives the call, no block was written there.
        std::memset(&p.block_at(1), 0x77, sizeof(block_record));
        put_list(p, r.records);
        // Has to come after put_list, which sets the count to the number of records.
        p.header().stitch_count = r.count;
        EXPECT_EQ(p.call(td_uu_vu2k, r.mode), r.result);
        EXPECT_EQ(p.stitch_count(), r.count_after);
        EXPECT_EQ(p.block_at(1).head, 0x77); // nothing was converted
        for (std::size_t i = 0; i < r.list_after.size(); ++i)
            EXPECT_EQ(std::memcmp(&list_of(p)[i], &r.list_after[i], 4), 0) << "record " << i;
    }

    // Without an end record the list, the blocks and the header stay as the host left them.
    pattern p;
    std::vector<compact_record> no_end(compact_list_capacity, host(1, -3, 4));
    // The last record looks like an end by its code bits, but its speed bit disqualifies it.
    no_end[7999].code = 0x3F;
    put_list(p, no_end);
    const sc_pattern_header before = p.header();
    EXPECT_EQ(p.call(td_uu_vu2k, as_given), 232);
    // 0x83 is still -3 in sign and magnitude, so the signs were not touched.
    EXPECT_EQ(std::memcmp(&list_of(p)[7999], "\x3F\x00\x83\x04", 4), 0);
    EXPECT_EQ(std::memcmp(&p.header(), &before, sizeof before), 0);
    EXPECT_EQ(p.block_at(1).head, 0);

    // A feed run whose sum leaves 16 bits.
    std::vector<compact_record> feeds(300, host(3, -127));
    feeds.push_back(stitch);
    feeds.push_back(end_record);
    put_list(p, feeds);
    EXPECT_EQ(p.call(td_uu_vu2k, as_given), 51);
}

TEST(TdVu2uu, CopiesTheFirst8000RecordsOfTheLastBoundStitchList) {
    // One record more than is copied, so that a write past the 8000th would overwrite the 0xAA
    // filling.
    std::vector<sc_stitch_record> destination(compact_list_capacity + 1);
    std::memset(destination.data(), 0xAA, destination.size() * sizeof(sc_stitch_record));
    sc_pattern_header header{};
    // A value that matches no list here, so the copied count shows which header it came from.
    header.stitch_count = 1234;

    // Clears whatever buffers earlier tests left bound. With no source list the export fails and
    // writes neither the destination nor the header.
    store_buffers(host_buffers{});
    EXPECT_EQ(td_vu2uu(0, destination.data(), &header), 51);
    EXPECT_EQ(destination[0].code, 0xAA);
    EXPECT_EQ(header.copied_stitch_count, 0);

    pattern p;
    // Four stitches of 25 and the end make the five records compared below. Building the pattern
    // is enough to make its stitch list the bound one.
    p.line(100, 0, test::pitch(25)).end();
    p.stitch_at(7999).dx = 77; // beyond the stitch count, copied all the same
    p.stitch_at(8000).dx = 88;
    EXPECT_EQ(td_vu2uu(0, destination.data(), &header), 0);
    EXPECT_EQ(std::memcmp(destination.data(), &p.stitch_at(0), 5 * sizeof(sc_stitch_record)), 0);
    EXPECT_EQ(destination[7999].dx, 77);
    EXPECT_EQ(destination[8000].code, 0xAA);
    EXPECT_EQ(header.copied_stitch_count, 1234); // the count of the header given
    EXPECT_EQ(p.header().copied_stitch_count, 0);

    // A conversion that fails before its rebuild has taken its buffers all the same: the host may have
    // released the earlier ones.
    pattern q;
    // With no end record the call stops at the sign fix, before any block is converted, yet the
    // next export reads from q and no longer from p.
    put_list(q, {host(1, 5)});
    EXPECT_EQ(q.call(td_uu_vu2k, as_given), 232);
    EXPECT_EQ(td_vu2uu(0, destination.data(), &header), 0);
    EXPECT_EQ(std::memcmp(destination.data(), &q.stitch_at(0), 2 * sizeof(sc_stitch_record)), 0);
}

} // namespace
} // namespace sc
