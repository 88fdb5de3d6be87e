// A host in a test: builds the five host buffers block by block, calls the exports on them, and shows the
// stitch list as short text, so that a test reads like the pattern it sews:
//
//     auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
//     EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | end");
//
// Moves are relative, as in the block buffer. Shape options follow the pitch in any order:
//
//     pattern{}.polyline({{100, 0}, {0, 100, corner}, {-100, 0}}, pitch(20), zigzag(2, 10, 20), speed(0x20))
//              .line(80, 0, pitch(20), start_backtack(4, 2), end_backtack(2, 3), multiple(3, 10, joined))
//              .function(2).end();
//
// Every shape writes its start back-tack block, its point blocks and then its trailer (when it has a zigzag, an
// offset or a multiple section), end back-tack and overlap blocks, in the order regeneration reads them.
#pragma once

#include <stitchcalc/stitchcalc.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sc::test {

// Stitch pitch of a shape; a strong type, so that it cannot be mistaken for a move.
struct pitch {
    explicit constexpr pitch(int v) : value(v) {}
    int value;
};

inline constexpr bool corner = true;

// One point block of a curve or polyline: the move from the previous point, and whether the point is a corner.
struct move {
    int dx;
    int dy;
    bool is_corner = false;
};

inline constexpr bool joined = true;

// Shape options.
// They have constructors, not only members, so that `zigzag(2, 10, 20)` reads the same to every compiler.
struct speed {
    explicit constexpr speed(std::uint8_t b) : bits(b) {}
    std::uint8_t bits; // 0x00, 0x20, 0x40 or 0x60
};
struct quality {
    explicit constexpr quality(const sc_quality_data& d) : data(d) {}
    sc_quality_data data;
};
struct zigzag {
    constexpr zigzag(int t, int w, int p) : type(t), width(w), pitch(p) {}
    int type; // 0, 1 one-sided; 2, 3 centred
    int width;
    int pitch;
};
struct offset {
    explicit constexpr offset(int w) : width(w) {}
    int width; // negative: the other side
};
// Multiple sewing, every pass in one direction (multiple) or back and forth (back_and_forth); `width` is the
// distance between passes.
struct multiple {
    constexpr multiple(int p, int w, bool j = false) : passes(p), width(w), is_joined(j) {}
    int passes;
    int width;
    bool is_joined;
};
struct back_and_forth {
    constexpr back_and_forth(int p, int w, bool j = false) : passes(p), width(w), is_joined(j) {}
    int passes;
    int width;
    bool is_joined;
};
// Back-tack and overlap blocks: the stroke code as stored (2, 4, 6, 8 for one to four strokes) and the count of
// stitches covered.
struct start_backtack {
    constexpr start_backtack(int s, int c) : stroke_code(s), count(c) {}
    int stroke_code;
    int count;
};
struct end_backtack {
    constexpr end_backtack(int s, int c) : stroke_code(s), count(c) {}
    int stroke_code;
    int count;
};
struct overlap {
    constexpr overlap(int s, int c) : stroke_code(s), count(c) {}
    int stroke_code;
    int count;
};

// Everything that describes one shape before it becomes blocks.
struct shape {
    std::uint8_t kind = SC_KIND_LINE;
    std::vector<move> moves;
    int pitch = 0;
    std::uint8_t speed = 0;
    sc_quality_data quality{};
    std::uint8_t section = 0;
    bool is_joined = false;
    bool has_zigzag = false;
    int zigzag_type = 0, zigzag_width = 0, zigzag_pitch = 0;
    int offset_width = 0, passes = 0;
    bool has_start_backtack = false, has_end_backtack = false, has_overlap = false;
    int start_stroke = 0, start_count = 0, end_stroke = 0, end_count = 0, overlap_stroke = 0, overlap_count = 0;

    void apply(struct speed o) { speed = o.bits; }
    void apply(struct quality o) { quality = o.data; }
    void apply(zigzag o);
    void apply(offset o);
    void apply(multiple o);
    void apply(back_and_forth o);
    void apply(start_backtack o);
    void apply(end_backtack o);
    void apply(overlap o);
};

class pattern {
  public:
    pattern();

    // Shapes. A curve, polyline or even-pitch curve takes 1 to 300 moves; an arc or circle takes two.
    template <class... Options>
    pattern& stitch(int dx, int dy, Options... options) {
        return add(make(SC_KIND_SINGLE_STITCH, {{dx, dy}}, 0, options...));
    }
    template <class... Options>
    pattern& line(int dx, int dy, struct pitch p, Options... options) {
        return add(make(SC_KIND_LINE, {{dx, dy}}, p.value, options...));
    }
    template <class... Options>
    pattern& arc(move through, move to, struct pitch p, Options... options) {
        return add(make(SC_KIND_ARC, {through, to}, p.value, options...));
    }
    template <class... Options>
    pattern& circle(move through, move to, struct pitch p, Options... options) {
        return add(make(SC_KIND_CIRCLE, {through, to}, p.value, options...));
    }
    template <class... Options>
    pattern& smooth_curve(std::initializer_list<move> moves, struct pitch p, Options... options) {
        return add(make(SC_KIND_SMOOTH_CURVE, moves, p.value, options...));
    }
    template <class... Options>
    pattern& polyline(std::initializer_list<move> moves, struct pitch p, Options... options) {
        return add(make(SC_KIND_POLYLINE, moves, p.value, options...));
    }
    template <class... Options>
    pattern& even_curve(std::initializer_list<move> moves, struct pitch p, Options... options) {
        return add(make(SC_KIND_EVEN_PITCH_CURVE, moves, p.value, options...));
    }
    pattern& add(const shape& s);

    // A feed block {0x88, 0, 0, 120, dx, dy}.
    pattern& feed(int dx, int dy);
    // A function code block {1, code, p1, 0, p2}; code 19 takes the seven words of the header's
    // code19_parameters when it is encoded by the library, but here it is written from `words`.
    pattern& function(int code, int p1 = 0, int p2 = 0);
    pattern& code19(const std::array<std::uint16_t, 7>& words);
    pattern& pending_value(std::uint16_t value);
    // A record written as given, for chains that the shape builders do not make.
    pattern& block(const sc_block_record& record);
    // The end block {1, 31}, then td_qq2qu_Making.
    pattern& end();
    // td_qq2qu_Making on the buffers as they are (the library adds the end block when there is none).
    pattern& make();

    // Calls an export on the five buffers followed by `extra`, and keeps its answer as result().
    template <class Export, class... Extra>
    std::uint16_t call(Export* fn, Extra... extra) {
        last_result_ = fn(stitches_.data(), owners_.data(), blocks_.data(), points_.data(), &header_, extra...);
        return last_result_;
    }

    // The answer of the last call.
    std::uint16_t result() const { return last_result_; }

    // The stitch list as text, records separated by " | ": "25,0" a stitch (with " s1" to " s3" for speed bits
    // 0x20 to 0x60), "feed 50,0" a feed that ends its run (code 27), "feed+ 50,0" a feed that the run goes on
    // from (code 3), "end" code 31, "code 2", "code 25(p1,p2)", "code 29(p1)", "code 19(w0,...,w6)", and any
    // other code as "code N" with its move when it has one. Equal neighbours are grouped as "4 x 25,0". After a
    // failed call the text begins with "error N".
    std::string sewn() const;
    // The owner of each record, grouped the same way: "3 x 0 | 2 x 1"; a copy for a start back-tack is marked
    // "s" ("s2"), one for an end back-tack or an overlap "e".
    std::string owners() const;
    // The blocks 1 up to the end block, one class letter per record: "f" feed, "b" line ... "g" even-pitch
    // curve (the shape letter), "t" trailer, "<" start back-tack, ">" end back-tack, "&" overlap, "v" pending
    // value, "N" function code N, "end", "." empty; separated by spaces.
    std::string chain() const;
    // Where the needle stands after each record of the stitch list, from the pattern's start.
    std::vector<sc_point> needle_points() const;

    int stitch_count() const { return header_.stitch_count; }
    int block_count() const { return header_.block_count; }
    sc_stitch_record& stitch_at(int n) { return stitches_.at(static_cast<std::size_t>(n)); }
    sc_correspondence_record& owner_at(int n) { return owners_.at(static_cast<std::size_t>(n)); }
    sc_block_record& block_at(int n) { return blocks_.at(static_cast<std::size_t>(n)); }
    sc_point& point_at(int n) { return points_.at(static_cast<std::size_t>(n)); }
    sc_pattern_header& header() { return header_; }
    const sc_pattern_header& header() const { return header_; }
    // The number of the next block that add() or feed() will write.
    int next_block() const { return next_block_; }

  private:
    template <class... Options>
    static shape make(std::uint8_t kind, std::initializer_list<move> moves, int p, Options... options) {
        shape s;
        s.kind = kind;
        s.moves.assign(moves.begin(), moves.end());
        s.pitch = p;
        (s.apply(options), ...);
        return s;
    }
    sc_block_record& append();

    std::vector<sc_stitch_record> stitches_;
    std::vector<sc_correspondence_record> owners_;
    std::vector<sc_block_record> blocks_;
    std::vector<sc_point> points_;
    sc_pattern_header header_{};
    int next_block_ = 1;
    std::uint16_t last_result_ = 0;
};

// How far apart two runs of needle points lie, record by record over the shorter: the largest difference in
// x or in y.
int farthest_apart(const std::vector<sc_point>& a, const std::vector<sc_point>& b);

} // namespace sc::test
