// Back-tacks and overlaps, made by reading records of the seam and writing them again: a forward copy (F)
// repeats them in order, a backward copy (B) retraces them in reverse with the moves negated.
//
//   start back-tack   1 stroke B, 2 F B, 3 B F B, 4 F B F B    (odd: a lead feed first, so that the
//                                                              back-tack ends where the seam begins)
//   end back-tack     1 stroke B, 2 B F, 3 B F B, 4 B F B F
//
// The start back-tack is built behind the seam and then moved in front of it:
//
//   before:  ... | old feeds | seam | lead, back-tack
//   after:   ... | lead, back-tack | seam
//
// where the lead feed has been merged with the old feeds it replaces.
#include "geometry/backtack.hpp"

#include "geometry/step_list.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/host.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>

namespace sc {
namespace {

enum class copy_order : std::uint8_t { forward, backward };

// Copies records first .. first + n - 1 to dst on, marking every copy.
status copy_records(int first, int n, int dst, copy_order order, std::uint8_t mark) {
    for (int k = 0; k < n; ++k) {
        const int source = order == copy_order::forward ? first + k : first + n - 1 - k;
        const auto e = read_stitch_record(source);
        if (!e) return e.error();
        TRY(write_stitch_record(dst + k, e->code_byte, order == copy_order::forward ? e->xy : -e->xy, e->quality));
        // Only a table that is not in use refuses the mark, and then there is nothing to mark.
        static_cast<void>(mark_backtack_copy(dst + k, mark));
    }
    return ok;
}

// Writes the start back-tack over records first .. first + n - 1 from dst on; answers the records written.
result<int> generate_start_backtack(int n, int strokes, int first, int dst) {
    int count = 0;
    while (strokes > 0) {
        if (strokes % 2 == 0) {
            TRY(copy_records(first, n, dst + count, copy_order::forward, copy_mark::start_backtack));
            count += n;
            --strokes;
        }
        TRY(copy_records(first, n, dst + count, copy_order::backward, copy_mark::start_backtack));
        count += n;
        --strokes;
    }
    return count;
}

// Writes the end back-tack over the n records that end at `last` from dst on; answers the records written.
result<int> generate_end_backtack(int n, int strokes, int last, int dst) {
    int count = 0;
    for (int stroke = 1; stroke <= strokes; ++stroke) {
        const copy_order order = stroke % 2 == 1 ? copy_order::backward : copy_order::forward;
        TRY(copy_records(last - n + 1, n, dst + count, order, copy_mark::end_or_overlap));
        count += n;
    }
    return count;
}

// The moves of the n records that end at `last`.
vec sum_moves_backward(int n, int last) {
    vec sum;
    for (int k = last; k > last - n; --k) {
        const auto e = read_stitch_record(k);
        if (!e) break;
        sum += e->xy;
    }
    return sum;
}

// The copies are stamped with the owner of the record they start from; the shape's own owner comes back
// however the work ends.
class owner_kept {
  public:
    owner_kept() : owner_(get_current_owner()) {}
    ~owner_kept() { set_current_owner(owner_); }
    owner_kept(const owner_kept&) = delete;
    owner_kept(owner_kept&&) = delete;
    owner_kept& operator=(const owner_kept&) = delete;
    owner_kept& operator=(owner_kept&&) = delete;

  private:
    block_no owner_;
};

void take_owner_of(int n) {
    if (const auto r = read_correspondence_record(n)) set_current_owner(r->owner);
}

template <class Record>
void bring_forward(Record* list, int replaced_from, int first, int seam_end, int behind_end) {
    std::rotate(list + first, list + seam_end, list + behind_end);
    if (replaced_from < first) std::copy(list + first, list + behind_end, list + replaced_from);
}

// Moves the `behind` records written after the seam in front of it, over the records from `replaced_from`
// up to the seam, with their correspondence records.
void move_in_front(int replaced_from, const sewn_pass& pass, int behind) {
    const int seam_end = pass.first + pass.length;
    bring_forward(&stitch_at(0), replaced_from, pass.first, seam_end, seam_end + behind);
    if (correspondence_in_use())
        bring_forward(&owner_record_at(0), replaced_from, pass.first, seam_end, seam_end + behind);
}

bool is_odd(int strokes) { return strokes % 2 == 1; }

// The start back-tack with its lead feed; the seam ends up behind them.
status add_start_backtack(int n, int strokes, sewn_pass& pass) {
    take_owner_of(pass.first);
    const int behind_seam = pass.first + pass.length;
    int lead = 0;
    int replaced_from = pass.first;
    if (is_odd(strokes)) {
        const auto move = sum_moves_in_range(pass.first, pass.first + n - 1);
        if (!move) return move.error();
        const auto written = insert_feed_merged(*move, static_cast<stitch_no>(pass.first),
                                                static_cast<stitch_no>(behind_seam), feed_merge::at_anchor);
        if (!written) return written.error();
        lead = *written;
        const auto run = feed_run_start(pass.first);
        if (!run) return run.error();
        replaced_from = *run;
        // A lead that merged into nothing takes the code 2 in front of the old feeds along.
        if (lead == 0 && code2_before_feed_run(replaced_from)) --replaced_from;
    }
    const auto copies = generate_start_backtack(n, strokes, pass.first, behind_seam + lead);
    if (!copies) return copies.error();
    const int behind = lead + *copies;
    if (behind_seam + behind >= stitch_capacity) return err_chain_broken;
    move_in_front(replaced_from, pass, behind);
    pass.first = replaced_from + behind;
    pass.end = pass.first + pass.length;
    return ok;
}

} // namespace

status add_backtacks(const stParaQU& shape, sewn_pass& pass) {
    if (pass.first < 0) return err_failed;
    const owner_kept kept;
    const int start_n = std::min<int>(shape.start_count, pass.length);
    const int end_n = std::min<int>(shape.end_count, pass.length);
    if (start_n > 0) TRY(add_start_backtack(start_n, shape.start_strokes, pass));
    if (end_n > 0) {
        const int last = pass.first + pass.length - 1;
        take_owner_of(last);
        const auto copies = generate_end_backtack(end_n, shape.end_strokes, last, last + 1);
        if (!copies) return copies.error();
        pass.end = last + 1 + *copies;
    }
    return ok;
}

status append_overlap_stitches(const stParaQU& shape, sewn_pass& pass) {
    const int mode = shape.overlap_strokes;
    const int n = std::min<int>(shape.overlap_count, pass.length);
    if (mode == 0 || n <= 0) return ok;
    const auto first = read_stitch_record(pass.first);
    if (!first) return first.error();
    const int last = pass.end - 1;
    TRY(move_stitch_records(pass.first, pass.end, n));
    if (const auto owner = read_correspondence_record(last)) {
        for (int k = pass.end; k < pass.end + n; ++k) write_correspondence_record(k, *owner);
    }
    TRY(set_correspondence_flags_range(pass.end, n, copy_mark::end_or_overlap));
    int end = pass.end + n;
    if (mode >= 2) {
        const auto copies = generate_end_backtack(n, mode - 1, end - 1, end);
        if (!copies) return copies.error();
        end += *copies;
    }
    pass.end = end;
    return ok;
}

status finish_shape_backtacks(const stParaQU& shape, sewn_pass& pass, vec& shift) {
    if (shape.shape_flags & shape_flag::backtack) TRY(add_backtacks(shape, pass));
    if (is_odd(shape.end_strokes))
        shift += sum_moves_backward(std::min<int>(shape.end_count, pass.length), pass.end - 1);
    return ok;
}

status finish_shape_overlap(const stParaQU& shape, sewn_pass& pass, vec& shift) {
    if (shape.shape_flags & shape_flag::overlap) TRY(append_overlap_stitches(shape, pass));
    const int mode = shape.overlap_strokes;
    if (shape.overlap_count == 0 || (mode != 1 && mode != 3)) return ok;
    shift += sum_moves_backward(std::min<int>(shape.overlap_count, pass.length), pass.end - 1);
    return ok;
}

} // namespace sc
