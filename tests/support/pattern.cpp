// The pattern builder: writes blocks as a host's editor would, and reads the stitch list back as text.
#include "support/pattern.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The loader links this file without the library, and reaches the conversion export by its name instead.
#pragma weak td_qq2qu_Making

namespace sc::test {

namespace {

// A head byte at or above this value marks a movement block; block_text() relies on that when it
// tests with >=.
constexpr std::uint8_t movement = SC_BLOCK_MOVEMENT;
constexpr std::uint8_t control = SC_BLOCK_CONTROL;
constexpr std::uint8_t feed_pitch = SC_FEED_STEP_LIMIT;
// Point attributes, combined with the section and joined bits in the code byte of a shape's point
// blocks.
constexpr std::uint8_t last_point = 0;
constexpr std::uint8_t ordinary_point = 1;
constexpr std::uint8_t corner_point = 2;
constexpr std::uint8_t pending_value_code = SC_CONTROL_PENDING_VALUE;
constexpr std::uint8_t code_19 = 19;
// chain() stops at this code as it does at the end-of-pattern code.
constexpr std::uint8_t end_30 = 30;
constexpr std::uint8_t code_2 = 2;
constexpr std::uint8_t code_25 = 25;
constexpr std::uint8_t code_28 = 28;
constexpr std::uint8_t code_29 = 29;

// Starts from a zeroed record, so the body fields a caller does not set are written as 0.
sc_block_record control_block(std::uint8_t code) {
    sc_block_record b{};
    b.head = control;
    b.code = code;
    return b;
}

// Both numbers are stored in one byte, so larger ones keep only their low eight bits: 258 becomes
// 2.
sc_block_record backtack_block(std::uint8_t code, int stroke_code, int count) {
    sc_block_record b = control_block(code);
    b.body.backtack.stroke_code = static_cast<std::uint8_t>(stroke_code);
    b.body.backtack.count = static_cast<std::uint8_t>(count);
    return b;
}

bool takes_point_attributes(std::uint8_t kind) {
    return kind == SC_KIND_SMOOTH_CURVE || kind == SC_KIND_POLYLINE || kind == SC_KIND_EVEN_PITCH_CURVE;
}

// The test for the last move comes first, so a corner flag on a shape's last move has no effect. A
// polyline of three moves with a corner at the second gets 1, 2, 0.
std::uint8_t point_attribute(const shape& s, std::size_t i) {
    if (i + 1 == s.moves.size()) return last_point;
    if (s.kind == SC_KIND_ARC || s.kind == SC_KIND_CIRCLE) return ordinary_point;
    if (takes_point_attributes(s.kind)) return s.moves[i].is_corner ? corner_point : ordinary_point;
    return last_point;
}

// Text beyond 95 characters is cut off. The longest in use, code 19 with seven five-digit words,
// takes 50. The values go through C varargs, so their types must match the format.
std::string format(const char* fmt, auto... values) {
    char text[96];
    (void)std::snprintf(text, sizeof text, fmt, values...);
    return text;
}

std::string stitch_text(const sc_stitch_record& r) {
    const int code = r.code & SC_STITCH_CODE_MASK;
    switch (code) {
    case SC_STITCH: {
        std::string text = format("%d,%d", r.dx, r.dy);
        // 0x20, 0x40 and 0x60 become s1, s2 and s3; a stitch without speed bits shows only its
        // move.
        if (const int speed_bits = r.code & 0x60; speed_bits != 0) text += format(" s%d", speed_bits >> 5);
        return text;
    }
    case SC_STITCH_FEED: return format("feed+ %d,%d", r.dx, r.dy);
    case SC_STITCH_FEED_END: return format("feed %d,%d", r.dx, r.dy);
    case SC_STITCH_END: return "end";
    case code_2: return "code 2";
    case code_25:
    // p1 is kept in the value word and p2 in dx, so dy is not shown.
    case code_28: return format("code %d(%u,%d)", code, r.value, r.dx);
    case code_29: return format("code 29(%u)", r.value);
    case code_19: {
        std::uint16_t w[7];
        // The seven words start at byte 2 and run across fields of other types, so they are copied
        // as bytes and not read through the members.
        std::memcpy(w, reinterpret_cast<const unsigned char*>(&r) + 2, sizeof w);
        return format("code 19(%u,%u,%u,%u,%u,%u,%u)", w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
    }
    default:
        if (r.dx != 0 || r.dy != 0) return format("code %d %d,%d", code, r.dx, r.dy);
        return format("code %d", code);
    }
}

std::string owner_text(const sc_correspondence_record& r) {
    std::string text;
    if (r.flags & SC_COPY_START_BACKTACK) text += 's';
    if (r.flags & SC_COPY_END_OR_OVERLAP) text += 'e';
    // Flag bits without a letter are shown in hex, so an unexpected one makes a comparison fail
    // instead of going unnoticed.
    if (const int other = r.flags & ~(SC_COPY_START_BACKTACK | SC_COPY_END_OR_OVERLAP); other != 0)
        text += format("[%#x]", other);
    return text + std::to_string(r.owner);
}

// The head decides first, because the code byte means different things: in a movement block it
// holds section and point bits, in a control block a function code or a marker.
std::string block_text(const sc_block_record& b) {
    // Indexed by the kind bits shifted right by two: a line has 0x08, which gives 2 and the letter
    // b.
    static constexpr char shape_letters[8] = {'?', 'a', 'b', 'd', 'c', 'e', 'f', 'g'};
    if (b.head >= movement) {
        if (!(b.head & SC_BLOCK_STITCH)) return "feed";
        return {shape_letters[(b.head & SC_BLOCK_KIND_MASK) >> 2]}; // one letter
    }
    if (b.head != control) return ".";
    // The top three bits tell the shape markers from function codes. Only outside the marker group
    // are the low five bits shown as a plain number.
    if ((b.code & 0xE0) != SC_CONTROL_SHAPE_TRAILER) {
        const int code = b.code & SC_STITCH_CODE_MASK;
        return code == SC_CODE_END_OF_PATTERN ? "end" : std::to_string(code);
    }
    switch (b.code) {
    case SC_CONTROL_SHAPE_TRAILER: return "t";
    case SC_CONTROL_START_BACKTACK: return "<";
    case SC_CONTROL_END_BACKTACK: return ">";
    case SC_CONTROL_OVERLAP: return "&";
    case SC_CONTROL_PENDING_VALUE: return "v";
    default: return format("x%d", b.code & SC_STITCH_CODE_MASK);
    }
}

// Joins the texts of `count` records with " | ", grouping equal neighbours as "N x text".
template <class Text>
std::string grouped(int count, Text text_of) {
    // A run starts at 1 and n advances by the whole run, so the loop ends for any text. Records
    // are compared by their text, so differences the text does not show are grouped together. A
    // count of 0 gives an empty string.
    std::string out;
    for (int n = 0; n < count;) {
        const std::string text = text_of(n);
        int run = 1;
        while (n + run < count && text_of(n + run) == text) ++run;
        if (!out.empty()) out += " | ";
        out += run > 1 ? std::to_string(run) + " x " + text : text;
        n += run;
    }
    return out;
}

// The count comes from the header, which the called exports can write, so it is limited to the
// buffer before it is used for indexing.
int clamp_count(int count, int capacity) { return count < 0 ? 0 : (count > capacity ? capacity : count); }

} // namespace

// Options only fill in the shape; add() turns them into blocks. has_zigzag sets a bit in the point
// blocks and also calls for a trailer.
void shape::apply(zigzag o) {
    has_zigzag = true;
    zigzag_type = o.type;
    zigzag_width = o.width;
    zigzag_pitch = o.pitch;
}

// offset, multiple and back_and_forth share the section field, so the last one given wins. passes
// is reset in case one of the others came first; a leftover is_joined does no harm, because add()
// uses it only for the two multiple sections.
void shape::apply(offset o) {
    section = SC_SECTION_OFFSET;
    offset_width = o.width;
    passes = 0;
}

void shape::apply(multiple o) {
    section = SC_SECTION_MULTIPLE;
    passes = o.passes;
    offset_width = o.width;
    is_joined = o.is_joined;
}

void shape::apply(back_and_forth o) {
    section = SC_SECTION_BACK_AND_FORTH;
    passes = o.passes;
    offset_width = o.width;
    is_joined = o.is_joined;
}

// The flag, not the count, makes add() write the block, so a back-tack with a count of 0 is still
// written.
void shape::apply(start_backtack o) {
    has_start_backtack = true;
    start_stroke = o.stroke_code;
    start_count = o.count;
}

void shape::apply(end_backtack o) {
    has_end_backtack = true;
    end_stroke = o.stroke_code;
    end_count = o.count;
}

void shape::apply(overlap o) {
    has_overlap = true;
    overlap_stroke = o.stroke_code;
    overlap_count = o.count;
}

// The vectors get their full capacity here and are not resized afterwards, so pointers and
// references into them stay valid while blocks are added and exports run.
pattern::pattern()
    : stitches_(SC_STITCH_CAPACITY),
      owners_(SC_STITCH_CAPACITY),
      blocks_(SC_BLOCK_CAPACITY),
      points_(SC_POINT_CAPACITY) {}

// Hands out the next block, zeroed even if it was used before. On a full buffer at() throws before
// the index advances. Numbering starts at 1, so block 0 is left alone, and the header's block
// count is not changed here.
sc_block_record& pattern::append() {
    sc_block_record& b = blocks_.at(static_cast<std::size_t>(next_block_));
    ++next_block_;
    b = sc_block_record{};
    return b;
}

pattern& pattern::add(const shape& s) {
    if (s.has_start_backtack) append() = backtack_block(SC_CONTROL_START_BACKTACK, s.start_stroke, s.start_count);

    // A single stitch does not carry the zigzag bit in its head, although a zigzag option still
    // produces the trailer below.
    const bool single = s.kind == SC_KIND_SINGLE_STITCH;
    const bool multiple_section = s.section == SC_SECTION_MULTIPLE || s.section == SC_SECTION_BACK_AND_FORTH;
    for (std::size_t i = 0; i < s.moves.size(); ++i) {
        sc_block_record& b = append();
        b.head = static_cast<std::uint8_t>(movement | SC_BLOCK_STITCH | s.kind |
                                           (s.has_zigzag && !single ? SC_BLOCK_ZIGZAG : 0));
        // The joined bit is written only with the two multiple sections, so a shape without one
        // stores no stray bit.
        b.code = static_cast<std::uint8_t>(s.section | (s.is_joined && multiple_section ? SC_MOVE_JOINED : 0) |
                                           point_attribute(s, i));
        b.body.movement.speed = static_cast<std::int8_t>(s.speed);
        b.body.movement.pitch = static_cast<std::uint8_t>(s.pitch);
        b.body.movement.dx = static_cast<std::int16_t>(s.moves[i].dx);
        b.body.movement.dy = static_cast<std::int16_t>(s.moves[i].dy);
        b.body.movement.quality = s.quality;
    }

    // Zigzag and section settings share one trailer; those of an option that was not given stay 0.
    // Without either there is no trailer.
    if (s.has_zigzag || s.section != 0) {
        sc_block_record& t = append();
        t = control_block(SC_CONTROL_SHAPE_TRAILER);
        t.body.trailer.offset_width = static_cast<std::int16_t>(s.offset_width);
        t.body.trailer.passes = static_cast<std::uint8_t>(s.passes);
        t.body.trailer.zigzag_type = static_cast<std::uint8_t>(s.zigzag_type);
        t.body.trailer.zigzag_width = static_cast<std::uint8_t>(s.zigzag_width);
        t.body.trailer.zigzag_pitch = static_cast<std::uint8_t>(s.zigzag_pitch);
    }
    // Both blocks must follow the trailer, and the end back-tack comes before the overlap.
    if (s.has_end_backtack) append() = backtack_block(SC_CONTROL_END_BACKTACK, s.end_stroke, s.end_count);
    if (s.has_overlap) append() = backtack_block(SC_CONTROL_OVERLAP, s.overlap_stroke, s.overlap_count);
    return *this;
}

// The stitch bit is left out of the head, and by that block_text() tells a feed from a sewn line.
pattern& pattern::feed(int dx, int dy) {
    sc_block_record& b = append();
    b.head = movement | SC_KIND_LINE;
    b.body.movement.pitch = feed_pitch;
    b.body.movement.dx = static_cast<std::int16_t>(dx);
    b.body.movement.dy = static_cast<std::int16_t>(dy);
    return *this;
}

// p1 and p2 are cut to one byte each, so 300 is stored as 44.
pattern& pattern::function(int code, int p1, int p2) {
    sc_block_record& b = append();
    b = control_block(static_cast<std::uint8_t>(code));
    b.body.function.p1 = static_cast<std::uint8_t>(p1);
    b.body.function.p2 = static_cast<std::uint8_t>(p2);
    return *this;
}

// The copy length is the size of the block's field, so that field must not exceed the 14 bytes of
// the seven words. They are stored in the machine's own byte order.
pattern& pattern::code19(const std::array<std::uint16_t, 7>& words) {
    sc_block_record& b = append();
    b = control_block(code_19);
    std::memcpy(b.body.code19_parameters, words.data(), sizeof b.body.code19_parameters);
    return *this;
}

pattern& pattern::pending_value(std::uint16_t value) {
    sc_block_record& b = append();
    b = control_block(pending_value_code);
    b.body.value.value = value;
    return *this;
}

pattern& pattern::block(const sc_block_record& record) {
    append() = record;
    return *this;
}

// The result of the conversion is not checked here; a test finds it through result() or as the
// error text in front of sewn().
pattern& pattern::end() {
    append() = control_block(SC_CODE_END_OF_PATTERN);
    return make();
}

pattern& pattern::make() {
    // The export is a weak symbol, which can be null in a program linked without the library, so
    // make() and end() need the library linked in. The extra argument is typed explicitly because
    // call() passes it on with the type it is given.
    call(td_qq2qu_Making, std::uint32_t{0});
    return *this;
}

// After a failed call the records counted by the header are still shown behind the error, so a
// test can see how far the list got.
std::string pattern::sewn() const {
    const int count = clamp_count(header_.stitch_count, SC_STITCH_CAPACITY);
    std::string text = grouped(count, [&](int n) { return stitch_text(stitches_[static_cast<std::size_t>(n)]); });
    if (last_result_ == 0) return text;
    const std::string error = "error " + std::to_string(last_result_);
    return text.empty() ? error : error + " | " + text;
}

// Uses the stitch count, since each owner record belongs to the stitch record with the same index;
// no error text is added here.
std::string pattern::owners() const {
    const int count = clamp_count(header_.stitch_count, SC_STITCH_CAPACITY);
    return grouped(count, [&](int n) { return owner_text(owners_[static_cast<std::size_t>(n)]); });
}

std::string pattern::chain() const {
    std::string out;
    for (std::size_t n = 1; n < blocks_.size(); ++n) {
        const sc_block_record& b = blocks_[n];
        const std::string text = block_text(b);
        if (!out.empty()) out += ' ';
        out += text;
        // The marker group is excluded because its low five bits could equal 30 or 31 too. The
        // head is tested because a movement block's code byte is not a function code.
        const bool ends =
            b.head == control &&
            ((b.code & SC_STITCH_CODE_MASK) == SC_CODE_END_OF_PATTERN || (b.code & SC_STITCH_CODE_MASK) == end_30) &&
            (b.code & 0xE0) != SC_CONTROL_SHAPE_TRAILER;
        // Tested after the text was added, so the closing end or dot is part of the result. Unused
        // blocks are zeroed and show as a dot, which stops a chain without an end block.
        if (ends || text == ".") break;
    }
    return out;
}

std::vector<sc_point> pattern::needle_points() const {
    std::vector<sc_point> out;
    sc_point at{};
    // The count is not clamped as in sewn(): a negative one gives an empty list, and one beyond
    // the capacity makes at() throw.
    for (int n = 0; n < header_.stitch_count; ++n) {
        const sc_stitch_record& r = stitches_.at(static_cast<std::size_t>(n));
        // The sum is formed as int and cut back to the 16 bits of a point.
        at.x = static_cast<std::int16_t>(at.x + r.dx);
        at.y = static_cast<std::int16_t>(at.y + r.dy);
        out.push_back(at);
    }
    return out;
}

// Points beyond the shorter list are ignored and an empty list gives 0, so a test that cares about
// length must compare it separately. For (0, 0) and (3, -5) the answer is 5, the larger axis
// difference and not the distance.
int farthest_apart(const std::vector<sc_point>& a, const std::vector<sc_point>& b) {
    int farthest = 0;
    for (std::size_t n = 0; n < std::min(a.size(), b.size()); ++n)
        farthest = std::max({farthest, std::abs(a[n].x - b[n].x), std::abs(a[n].y - b[n].y)});
    return farthest;
}

} // namespace sc::test
