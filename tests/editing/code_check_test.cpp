#include "editing/code_check.hpp"

#include "store/stitch_runs.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace sc {
namespace {

// One stitch record: its code, value word and x move; codes 25 and 28 carry their second parameter in dx.
struct rec {
    std::uint8_t code;
    std::uint16_t value = 0;
    std::int16_t dx = 0;
};
constexpr std::uint8_t on = 1;
rec switch_on(std::uint16_t function) { return {25, function, on}; }
rec switch_off(std::uint16_t function) { return {25, function, 0}; }

// A host's stitch list for tkx_codechk, its header and its marks, which start as garbage so that a mark the
// check forgets to clear shows.
struct code_list {
    std::vector<sc_stitch_record> stitches = std::vector<sc_stitch_record>(SC_STITCH_CAPACITY);
    sc_pattern_header header{};
    std::vector<std::uint16_t> marks = std::vector<std::uint16_t>(SC_STITCH_CAPACITY, 0xAAAA);

    explicit code_list(std::initializer_list<rec> records) {
        for (const rec& r : records) put(header.stitch_count++, r);
    }
    void put(int n, rec r) {
        auto& s = stitches[static_cast<std::size_t>(n)];
        s = {};
        s.code = r.code;
        s.value = r.value;
        s.dx = r.code == 1 || r.code == 3 ? std::int16_t{1} : r.dx;
    }
    std::uint16_t check(int first, int last) {
        return tkx_codechk(stitches.data(), &header, static_cast<std::uint16_t>(first), static_cast<std::int16_t>(last),
                           marks.data());
    }
    std::uint16_t check_all() { return check(0, header.stitch_count - 1); }
    // The non-zero marks as "5:fffb 9:fffb".
    std::string marked() const {
        std::string s;
        for (std::size_t n = 0; n < marks.size(); ++n) {
            if (marks[n] == 0) continue;
            char text[32];
            (void)std::snprintf(text, sizeof text, "%zu:%x", n, marks[n]);
            s += (s.empty() ? "" : " ") + std::string(text);
        }
        return s;
    }
};

TEST(CodeCheck, MarksEachFaultAgainstTheRecordsBeforeIt) {
    struct row {
        const char* what;
        std::initializer_list<rec> list;
        std::string marked;
    };
    const row rows[] = {
        {"no faults", {{3}, {27}, {6}, {1}, {2}, {3}, {27}, {31}}, ""},
        {"code 2 after code 20, not at record 0", {{2}, {1}, {20}, {2}}, "3:fffe"},
        {"codes 4, 5, 7 and 20 repeated",
         {{1}, {4}, {4}, {7}, {7}, {20}, {20}, {5}, {5}, {4}, {1}, {4}},
         "2:fff7 4:fff7 6:fff7 8:fff7"},
        {"code 6 after a stitch, then again after a feed", {{1}, {6}, {3}, {6}}, "1:fffc 3:fffd"},
        {"code 31 after a feed, after a stitch, and too near the start",
         {{3}, {31}, {3}, {1}, {2}, {31}, {1}, {31}},
         "1:ff9d 7:ff9d"},
        {"switched off first, then on twice", {{1}, switch_off(0), switch_on(0), switch_on(0)}, "1:fff8 3:fffa"},
        {"switched off twice", {{1}, switch_on(0), switch_off(0), switch_off(0)}, "3:fff9"},
        {"function 2 switched and used through code 12",
         {{1}, {1}, {1}, {1}, {1}, switch_on(2), {1}, {1}, {1}, {12}},
         "5:fffb 9:fffb"},
        {"a use both ways replaces the repeat of code 5", {switch_on(0), {5}, {5}}, "0:fffb 1:fffb 2:fffb"},
        {"code 29 value 3 is function 7", {{29, 3}, switch_on(7), {29, 4}}, "0:fffb 1:fffb"},
        {"numbers outside 0..16 name no function",
         {switch_off(17), switch_on(0xFFFF), switch_on(0xFFFF), {29, 13}, {29, 0xFFFF}, switch_on(3)},
         ""},
    };
    for (const row& r : rows) {
        code_list list(r.list);
        const std::int16_t count = list.header.stitch_count;
        EXPECT_EQ(list.check_all(), std::count_if(r.marked.begin(), r.marked.end(), [](char c) { return c == ':'; }))
            << r.what;
        EXPECT_EQ(list.marked(), r.marked) << r.what;
        EXPECT_EQ(list.header.stitch_count, count) << r.what;
    }
}

TEST(CodeCheck, JudgesARangeAgainstTheWholeListBeforeIt) {
    code_list list({{1}, {6}, {3}, {6}, {1}, {31}});
    // Record 3 is a second code 6 although the first lies outside the range; record 1 keeps no mark.
    EXPECT_EQ(list.check(3, 4), 1);
    EXPECT_EQ(list.marked(), "3:fffd");

    // Records beyond the stitch count are judged too, but only the list's own records tell whether a function
    // is used both ways: the switch at 1 sees no code 12 in the list, the code 12 at 2 sees the switch.
    code_list beyond({{1}, switch_on(2)});
    beyond.put(2, {12});
    beyond.put(3, {3});
    beyond.put(4, {6});
    beyond.put(5, {6});
    EXPECT_EQ(beyond.check(0, 5), 2);
    EXPECT_EQ(beyond.marked(), "2:fffb 5:fffd");
    EXPECT_EQ(beyond.header.stitch_count, 2);
}

TEST(CodeCheck, StaysInsideTheListForAnyRange) {
    struct row {
        int first;
        int last;
        std::uint16_t count;
        std::string marked;
    };
    const row rows[] = {
        {3, 2, 0, ""},                      // last before first
        {0, -1, 0, ""},                     // negative last
        {0, -32768, 0, ""},                 //
        {0xFFFF, 32767, 0, ""},             // first beyond the list
        {19990, 32767, 1, "19999:ff9d"},    // last beyond the list: checked up to its last record
        {19999, 19999, 1, "19999:ff9d"},    //
        {0, 32767, 2, "1:fffc 19999:ff9d"}, //
    };
    for (const row& r : rows) {
        code_list list({{1}, {6}});
        list.put(19998, {1});
        list.put(19999, {31});
        EXPECT_EQ(list.check(r.first, r.last), r.count) << r.first << ".." << r.last;
        EXPECT_EQ(list.marked(), r.marked) << r.first << ".." << r.last;
        EXPECT_EQ(list.header.stitch_count, 2);
    }
}

// The marks that the store's append checks give for a record, with the list cut right before it.
std::uint16_t append_check_mark(const code_list& list, int n) {
    const std::uint8_t c = list.stitches[static_cast<std::size_t>(n)].code & 0x1F;
    header().stitch_count = static_cast<std::int16_t>(n);
    switch (c) {
    case 2: return n > 0 && (list.stitches[static_cast<std::size_t>(n - 1)].code & 0x1F) == 20 ? 0xFFFE : 0;
    case 4:
    case 5:
    case 7:
    case 20: return check_not_repeat_last_code(c) == ok ? 0 : 0xFFF7;
    case 6: {
        const status s = check_code6_append();
        return s == err_code6_twice ? 0xFFFD : s == err_code6_not_after_feed ? 0xFFFC : 0;
    }
    case 31: return check_end_code_append() == ok ? 0 : 0xFF9D;
    default: return 0;
    }
}

TEST(CodeCheck, GivesTheAnswersOfTheAppendChecksInOneWalk) {
    const std::uint8_t alphabet[] = {0, 1, 2, 3, 4, 5, 6, 7, 20, 27, 31, 0x21, 0x7B};
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        code_list list({});
        const int length = 1 + static_cast<int>(random() % 40);
        for (int n = 0; n < length; ++n) list.put(n, {alphabet[random() % std::size(alphabet)]});
        list.header.stitch_count = static_cast<std::int16_t>(length);
        const int first = static_cast<int>(random() % static_cast<unsigned>(length));
        list.check(first, length - 1);

        store_buffers({list.stitches.data(), nullptr, nullptr, nullptr, &list.header});
        for (int n = 0; n < length; ++n) {
            const std::uint16_t expected = n < first ? 0 : append_check_mark(list, n);
            ASSERT_EQ(list.marks[static_cast<std::size_t>(n)], expected) << "round " << round << " record " << n;
        }
        store_buffers({});
    }
}

TEST(CodeCheck, FunctionNumbersOfTheOwnCodes) {
    struct row {
        std::uint8_t code;
        std::int16_t value;
        std::int16_t function;
    };
    const row rows[] = {
        {5, 9, 0},    {11, 0, 1},   {12, 0, 2},   {13, 0, 3},  {29, 0, 4}, {29, 12, 16},
        {29, 13, -1}, {29, -1, -1}, {29, -4, -1}, {25, 3, -1}, {1, 0, -1},
    };
    for (const row& r : rows)
        EXPECT_EQ(function_code_index(r.code, r.value), r.function) << int{r.code} << " " << r.value;
}

} // namespace
} // namespace sc
