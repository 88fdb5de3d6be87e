// The function-code check. Each record is judged as if the list ended right before it, by the rules the
// library keeps when it appends a code itself. Whether a function is used both through its own code and
// through code 25 is a property of the whole list, looked up once per function and remembered in the work
// table.
#include "editing/code_check.hpp"

#include "store/codes.hpp"
#include "store/stitch_records.hpp"

#include <algorithm>
#include <array>

namespace sc {
namespace {

using code::code_11;
using code::code_12;
using code::code_13;
using code::code_4;
using code::code_5;

// The own codes of functions 0 to 3; the functions above them share code 29.
constexpr std::array<std::uint8_t, 4> own_codes = {code_5, code_11, code_12, code_13};
constexpr int first_code29_function = static_cast<int>(own_codes.size());
constexpr int last_code29_value = function_count - first_code29_function - 1;

// How one way of switching a function is used in the list: not looked at yet, alone, or beside the other.
namespace usage {
inline constexpr std::uint16_t unseen = 0;
inline constexpr std::uint16_t alone = 1;
inline constexpr std::uint16_t both_ways = 2;
} // namespace usage

inline constexpr std::uint16_t never_switched_on = 0xFFFF;

// What the check has learned of one function so far.
struct function_row {
    std::uint16_t switch_usage = usage::unseen;
    std::uint16_t own_code_usage = usage::unseen;
    std::uint16_t on = 0; // 1 after a switch on, 0 after a switch off
    std::uint16_t never_switched = never_switched_on;
};

std::array<function_row, function_count> stFuncCheck;

bool is_function(int k) { return k >= 0 && k < function_count; }

// Functions 0 to 3 use their own code with a parameter of 0; the code-29 functions carry k - 4 in its value.
std::uint8_t own_code_of(int k) {
    return k < first_code29_function ? own_codes[static_cast<unsigned>(k)] : code::code_29;
}
std::int16_t own_parameter_of(int k) {
    return static_cast<std::int16_t>(k < first_code29_function ? 0 : k - first_code29_function);
}

// Whether any record of first..last is one that `matches` accepts.
template <class Match>
bool any_record(int first, int last, Match matches) {
    for (int n = first; n <= last; ++n) {
        const auto e = read_stitch_record(n);
        if (e && matches(*e)) return true;
    }
    return false;
}

std::uint16_t usage_from(bool other_way_found) { return other_way_found ? usage::both_ways : usage::alone; }

// A record that uses function k through its own code, in a list of `count` records.
std::uint16_t own_code_mark(int k, int count) {
    if (!is_function(k)) return code_mark::none;
    function_row& row = stFuncCheck[static_cast<unsigned>(k)];
    if (row.own_code_usage == usage::unseen)
        row.own_code_usage = usage_from(find_switch_code_for_index(0, count - 1, k));
    return row.own_code_usage == usage::both_ways ? code_mark::used_both_ways : code_mark::none;
}

// A code-25 record that switches function k on or off, in a list of `count` records.
std::uint16_t switch_mark(int k, bool switch_on, int count) {
    if (!is_function(k)) return code_mark::none;
    function_row& row = stFuncCheck[static_cast<unsigned>(k)];
    if (row.switch_usage == usage::unseen) row.switch_usage = usage_from(find_function_code_for_index(0, count - 1, k));
    std::uint16_t mark = row.switch_usage == usage::both_ways ? code_mark::used_both_ways : code_mark::none;
    if (switch_on) {
        if (row.on == 1) mark = code_mark::switched_on_twice;
        row.never_switched = 0;
        row.on = 1;
    } else {
        if (row.never_switched == never_switched_on) {
            mark = code_mark::off_before_on;
        } else if (row.on == 0) {
            mark = code_mark::switched_off_twice;
        }
        row.on = 0;
    }
    return mark;
}

// What the records before the judged one tell the rules, carried along the walk so that a record costs the
// same wherever it stands: these are the answers the store's append checks would give with the list cut
// right before it.
class list_so_far {
  public:
    // The records 0 .. first - 1, looked at once.
    explicit list_so_far(int first) {
        for (int n = 0; n < first; ++n) pass(stitch_at(n).code & code::mask);
    }

    void pass(std::uint8_t c) {
        ++count_;
        last_code_ = c;
        if (c == code::origin_mark) has_origin_mark_ = true;
        if (c == code::stitch || c == code::code_2 || c == code::code_7 || code::is_feed(c)) sewing_code_ = c;
    }

    // Whether the record right before is one of code c.
    bool follows(std::uint8_t c) const { return count_ > 0 && last_code_ == c; }

    std::uint16_t origin_mark_mark() const {
        if (has_origin_mark_) return code_mark::code6_twice;
        if (count_ > 0 && !code::is_feed(last_code_)) return code_mark::code6_not_after_feed;
        return code_mark::none;
    }

    // An end code needs two records before it, and the machine must not be sewing: the nearest stitch,
    // code 2, code 7 or feed before it is a code 2 or a feed, or there is none.
    std::uint16_t end_code_mark() const {
        const bool sewing = sewing_code_ == code::stitch || sewing_code_ == code::code_7;
        return count_ < 2 || sewing ? code_mark::end_after_stitch : code_mark::none;
    }

  private:
    int count_ = 0;
    std::uint8_t last_code_ = code::none;
    bool has_origin_mark_ = false;
    std::uint8_t sewing_code_ = code::none;
};

// The mark of record `e`; `count` is the list's own stitch count.
std::uint16_t judge_record(const stitch_entry& e, const list_so_far& before, int count) {
    const std::uint8_t c = e.code();
    const std::uint16_t repeat = before.follows(c) ? code_mark::code_repeated : code_mark::none;
    switch (c) {
    case code::code_2: return before.follows(code::code_20) ? code_mark::code2_after_code20 : code_mark::none;
    case code_4:
    case code::code_7:
    case code::code_20: return repeat;
    case code_5: {
        const std::uint16_t both = own_code_mark(0, count);
        return both != code_mark::none ? both : repeat;
    }
    case code::origin_mark: return before.origin_mark_mark();
    case code_11:
    case code_12:
    case code_13:
    case code::code_29: return own_code_mark(function_code_index(c, e.xy.x), count);
    case code::code_25: return switch_mark(switch_code_index(e.value), e.xy.y != 0, count);
    case code::end_of_pattern: return before.end_code_mark();
    default: return code_mark::none;
    }
}

} // namespace

std::int16_t function_code_index(std::uint8_t c, std::int16_t value) {
    switch (c) {
    case code_5: return 0;
    case code_11: return 1;
    case code_12: return 2;
    case code_13: return 3;
    case code::code_29:
        if (value < 0 || value > last_code29_value) return no_function;
        return static_cast<std::int16_t>(value + first_code29_function);
    default: return no_function;
    }
}

bool find_function_code_for_index(int first, int last, int k) {
    if (!is_function(k)) return false;
    const std::uint8_t own = own_code_of(k);
    const std::int16_t parameter = own_parameter_of(k);
    return any_record(first, last, [&](const stitch_entry& e) { return e.code() == own && e.xy.x == parameter; });
}

bool find_switch_code_for_index(int first, int last, int k) {
    return any_record(first, last, [&](const stitch_entry& e) {
        return e.code() == code::code_25 && switch_code_index(e.value) == k;
    });
}

std::int16_t check_codes_in_range(std::uint16_t first, std::int16_t last, code_marks marks) {
    const int count = stitch_count_in_table();
    std::fill(marks.begin(), marks.end(), code_mark::none);
    stFuncCheck.fill(function_row{});

    const int end = std::min<int>(last, stitch_capacity - 1);
    if (first > end) return 0;
    list_so_far before(first);
    std::int16_t marked = 0;
    for (int n = first; n <= end; ++n) {
        const auto e = read_stitch_record(n);
        if (!e) break;
        const std::uint16_t mark = judge_record(*e, before, count);
        marks[static_cast<std::size_t>(n)] = mark;
        if (mark != code_mark::none) ++marked;
        before.pass(e->code());
    }
    return marked;
}

} // namespace sc
