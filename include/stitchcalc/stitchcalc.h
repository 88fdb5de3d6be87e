/*
 * stitchcalc: pattern calculations for a programmable industrial sewing machine.
 *
 * The host owns five buffers and passes them, in this order, to most calls:
 *   stitches  the stitch list, SC_STITCH_CAPACITY records of 16 bytes, rebuilt by every call;
 *   owners    the correspondence table, one 4-byte record per stitch naming its owner block;
 *   blocks    the block buffer, SC_BLOCK_CAPACITY records of 16 bytes: the pattern itself;
 *   points    the point list, SC_POINT_CAPACITY pairs;
 *   header    the pattern header, 100 bytes of counts, cursors and parameters.
 * All buffers are little-endian and need no alignment. The library keeps no pattern between calls; a host
 * serialises its calls across threads. Every export answers a 16-bit result: 0, or an SC_RESULT_* code; the
 * few that answer a number or an internal code instead say so below.
 * Arcs and circles take their step angle from the C runtime's acos: where a sweep is an exact multiple of
 * that angle, a runtime whose acos differs in the last bit sews one stitch more or fewer.
 *
 * This header gives, at each export, what it reads, what it writes, what it answers and what a failure
 * leaves. docs/formats.md lays out the data that come from outside the five buffers or go out of them
 * (record streams, compact lists, the pattern image and file, the big-endian block image, the record
 * checks' marks); docs/results.md says what each result code means.
 *
 * This header is valid C99 and C++.
 */
#ifndef STITCHCALC_STITCHCALC_H
#define STITCHCALC_STITCHCALC_H

#include <stdint.h>

#if defined(_WIN32)
#define SC_CALL __stdcall
#else
#define SC_CALL
#endif

#if defined(SC_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define SC_API __attribute__((visibility("default")))
#else
#define SC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Capacities of the host buffers and of the lists inside them. */
enum {
    SC_STITCH_CAPACITY = 20000,
    SC_BLOCK_CAPACITY = 20000,
    SC_POINT_CAPACITY = 301,
    SC_HEADER_BYTES = 100,
    SC_MAX_STITCH_LENGTH = 200,
    SC_FEED_STEP_LIMIT = 120
};

/* Bytes of the stream buffer of the record-stream conversions: the largest pattern image, an 80-byte header,
   SC_BLOCK_CAPACITY blocks of 16 bytes and SC_STITCH_CAPACITY correspondence and stitch records. */
#define SC_IMAGE_CAPACITY 720080

#pragma pack(push, 1)

/* Eight packed sewing attributes of a stitch block or a stitch record. */
typedef struct sc_quality_data {
    uint8_t pf_height;
    uint8_t pf_stroke_value;
    uint8_t pf_modes; /* high nibble: PF stroke mode; low nibble: PF power mode */
    uint8_t pf_power_value;
    uint8_t tension_mode; /* high nibble: spare, carried through; low nibble: digital tension mode */
    uint8_t tension_value;
    uint8_t lomlom[2];
} sc_quality_data;

/* Byte 0 of a block: 0x80 and above a movement block, 1 a control block. A record whose bytes 0-2 are all zero
   is empty: the first one from record 1 on, met before an end block, ends the pattern and becomes the end
   block {1, 31}. Write no other byte 0: regeneration sews an odd one below 0x80 as a control block read by
   byte 1 ({3, 7, 0} between two lines is sewn as a code 7) and fails with SC_RESULT_FAILED on an even one,
   and the edits read neither as a control block. */
enum {
    SC_BLOCK_MOVEMENT = 0x80,
    SC_BLOCK_STITCH = 0x40,    /* movement block that sews; without it the block is a feed */
    SC_BLOCK_KIND_MASK = 0x3C, /* shape kind, below */
    SC_BLOCK_ZIGZAG = 0x02,    /* the shape is sewn with the zigzag of its trailer */
    SC_BLOCK_CONTROL = 0x01
};

/* Shape kinds (byte 0 & SC_BLOCK_KIND_MASK). */
enum {
    SC_KIND_SINGLE_STITCH = 0x04,
    SC_KIND_LINE = 0x08, /* also every feed block */
    SC_KIND_CIRCLE = 0x0C,
    SC_KIND_ARC = 0x10,
    SC_KIND_SMOOTH_CURVE = 0x14,
    SC_KIND_POLYLINE = 0x18,
    SC_KIND_EVEN_PITCH_CURVE = 0x1C
};

/* Byte 1 of a movement block: joined flag, section mode and point attribute. */
enum {
    SC_MOVE_JOINED = 0x80, /* passes of a multiple section joined by stitches, not feeds */
    SC_MOVE_SECTION_MASK = 0x78,
    SC_SECTION_MULTIPLE = 0x08, /* multiple sewing, every pass in one direction */
    SC_SECTION_BACK_AND_FORTH = 0x10,
    SC_SECTION_OFFSET = 0x18,
    SC_MOVE_ATTRIBUTE_MASK = 0x07 /* 0 last point of a shape, 1 ordinary point, 2 corner point */
};

/* Byte 1 of a control block: a function code (0-31), or 0x20 | subcode for the shape's own settings. */
enum {
    SC_CONTROL_SHAPE_TRAILER = 0x20,
    SC_CONTROL_START_BACKTACK = 0x24,
    SC_CONTROL_END_BACKTACK = 0x25,
    SC_CONTROL_OVERLAP = 0x26,
    SC_CONTROL_PENDING_VALUE = 0x2A,
    SC_CODE_END_OF_PATTERN = 31 /* 30 also ends a pattern */
};

/* Movement block: one point of a shape, or one feed {0x88, 0, 0, 120, dx, dy} with zero attributes. */
typedef struct sc_movement_fields {
    int8_t speed;  /* 0x00, 0x20, 0x40 or 0x60 on stitch blocks; the stitches sewn take bits 0x60 alone */
    uint8_t pitch; /* stitch pitch of the shape; 120 on feeds. Single stitches carry 0 when the library encodes
                      them, their shape's pitch when a split makes them, 200 from tkx_1ku_2_1k. */
    int16_t dx;    /* move from the previous point */
    int16_t dy;
    sc_quality_data quality;
} sc_movement_fields;

typedef struct sc_function_fields {
    uint8_t p1;
    uint8_t zero_3;
    uint8_t p2;
    uint8_t zero_5_15[11];
} sc_function_fields;

typedef struct sc_trailer_fields {
    int16_t offset_width; /* negative: the offset lies on the other side */
    uint8_t passes;
    uint8_t zigzag_type; /* 0, 1 one-sided; 2, 3 centred */
    uint8_t zigzag_width;
    uint8_t zigzag_pitch;
    uint8_t zero_8_15[8];
} sc_trailer_fields;

typedef struct sc_backtack_fields {
    uint8_t stroke_code; /* 2, 4, 6, 8: one to four strokes */
    uint8_t count;       /* stitches covered */
    uint8_t zero_4_15[12];
} sc_backtack_fields;

typedef struct sc_value_fields {
    uint16_t value;
    uint8_t zero_4_15[12];
} sc_value_fields;

/* A record of the block buffer. */
typedef struct sc_block_record {
    uint8_t head; /* byte 0 */
    uint8_t code; /* byte 1 */
    union {       /* bytes 2-15, by class */
        sc_movement_fields movement;
        sc_function_fields function;
        sc_trailer_fields trailer;
        sc_backtack_fields backtack;
        sc_value_fields value;
        uint16_t code19_parameters[7];
    } body;
} sc_block_record;

/* Codes of the stitch list (code byte & SC_STITCH_CODE_MASK). */
enum {
    SC_STITCH_CODE_MASK = 0x1F,
    SC_STITCH = 1,
    SC_STITCH_FEED = 3,
    SC_STITCH_FEED_END = 27, /* last feed of a run, or a feed before a corner */
    SC_STITCH_END = 31
};

/* A record of the stitch list. Codes 25 and 28 carry their two parameters in value and dx, code 29 its one
   parameter in value; code 19 carries its seven parameter words in bytes 2-15. */
typedef struct sc_stitch_record {
    uint8_t code; /* code in the low five bits; stitches carry the speed bits 0x60 */
    uint8_t zero;
    uint16_t value;
    int16_t dx;
    int16_t dy;
    sc_quality_data quality;
} sc_stitch_record;

/* A record of the correspondence table, one per stitch record. */
enum {
    SC_COPY_START_BACKTACK = 0x40, /* the stitch is a copy made for a start back-tack */
    SC_COPY_END_OR_OVERLAP = 0x80  /* a copy made for an end back-tack or an overlap */
};

typedef struct sc_correspondence_record {
    uint8_t flags;
    uint8_t zero;
    uint16_t owner; /* the block after which the stitch's shape, or segment, begins */
} sc_correspondence_record;

/* A pair of the point list: pair 0 is a start point, the others moves to the next point. */
typedef struct sc_point {
    int16_t x;
    int16_t y;
} sc_point;

/* The pattern header: counts and results out, parameters of the requested operation in. */
typedef struct sc_pattern_header {
    int16_t stitch_count;          /* word 0, written by every call */
    int16_t block_count;           /* word 1, the end block included */
    int16_t end_code_mode;         /* word 2 */
    int16_t cursor;                /* word 3, a stitch number */
    int16_t point_count;           /* word 4, the start point included */
    int16_t range_length;          /* word 5, stitches counted from range_start */
    int16_t pitch;                 /* word 6, pitch of new shapes, or the zigzag pitch */
    int16_t speed;                 /* word 7, speed bits for new blocks */
    int16_t function_code;         /* word 8 */
    int16_t function_p1;           /* word 9 */
    int16_t function_p2;           /* word 10 */
    int16_t zigzag_width;          /* word 11 */
    int16_t zigzag_type;           /* word 12 */
    int16_t range_start;           /* word 13 */
    int16_t range_end;             /* word 14 */
    int16_t operation_mode;        /* word 15 */
    int16_t section_block;         /* word 16 */
    int16_t repeat_count;          /* word 17 */
    int16_t offset_distance;       /* word 18 */
    int16_t direction;             /* word 19 */
    int16_t angle;                 /* word 20, tenths of a degree */
    int16_t scale_x;               /* word 21, thousandths */
    int16_t scale_y;               /* word 22 */
    int16_t centre_x;              /* word 23 */
    int16_t centre_y;              /* word 24 */
    int16_t start_backtack_count;  /* word 25 */
    int16_t end_backtack_count;    /* word 26 */
    int16_t overlap_count;         /* word 27 */
    int16_t start_backtack_stroke; /* word 28 */
    int16_t end_backtack_stroke;   /* word 29 */
    int16_t overlap_stroke;        /* word 30 */
    uint8_t tension_mode;          /* byte 62: the attribute values to set */
    uint8_t tension_value;
    uint8_t pf_stroke_mode;
    uint8_t pf_stroke_value;
    uint8_t pf_power_mode;
    uint8_t pf_power_value;
    uint8_t pf_height;
    uint8_t lomlom[2]; /* bytes 69-70 */
    uint8_t spare_71;
    int16_t copied_stitch_count; /* word 36: the stitch count td_vu2uu copied */
    int16_t unused_37;
    int16_t parameter_38; /* words 38-42, parameters of single exports */
    int16_t parameter_39;
    int16_t parameter_40;
    int16_t parameter_41;
    int16_t parameter_42;
    uint16_t code19_parameters[7]; /* words 43-49, the seven words of every code-19 block */
} sc_pattern_header;

/* The 80-byte header of a pattern image and of a pattern file. docs/formats.md says what each field holds;
   the record-stream conversions write every field, and fGet_Udat says which it renews. */
typedef struct sc_image_header {
    uint8_t identification[4];
    uint32_t block_bytes;  /* 16 x block_count */
    uint32_t stitch_bytes; /* 16 x stitch_count */
    uint8_t stream_byte_6;
    uint8_t marker; /* 0x60 */
    uint8_t zero_14_15[2];
    uint32_t stream_values[4];
    char version[8];           /* "0_01_00_" */
    uint16_t last_origin_mark; /* the last stitch record of code byte 6, or 0 */
    uint16_t stream_word_42;
    uint16_t stitch_count;
    uint16_t needle_drops;   /* stitch records of code byte 7, or 1 with any speed bits */
    uint16_t longest_stitch; /* the longest of those stitches, truncated */
    uint8_t zero_50_51[2];
    int16_t max_x; /* the box of the needle's path, which always holds the origin */
    int16_t min_x;
    int16_t max_y;
    int16_t min_y;
    char tag[4]; /* "DLLQ" */
    uint8_t stream_bytes_32_39[8];
    uint8_t zero_72_79[8];
} sc_image_header;

#pragma pack(pop)

/* Fails to compile where the packing above does not hold; C99 has no static_assert. */
typedef char sc_image_header_is_80_bytes[sizeof(sc_image_header) == 80 ? 1 : -1];

/* Result codes. */
enum {
    SC_RESULT_OK = 0,
    SC_RESULT_FAILED = 51,
    SC_RESULT_ABOVE_MAXIMUM = 52,
    SC_RESULT_BELOW_MINIMUM = 53,
    SC_RESULT_STITCH_LIST_FULL = 55,
    SC_RESULT_BLOCK_BUFFER_FULL = 56,
    SC_RESULT_OUTSIDE_AREA = 57, /* never answered: no sewing area is checked */
    SC_RESULT_STITCH_TOO_SHORT = 58,
    SC_RESULT_STITCH_TOO_LONG = 59,
    SC_RESULT_CODE6_TWICE = 60,
    SC_RESULT_STEP_LIST_FULL = 64,
    SC_RESULT_STREAM_SIZE = 66, /* never answered */
    SC_RESULT_FLOAT_RANGE = 67,
    SC_RESULT_OFFSET_FAILED = 70,
    SC_RESULT_NOT_SEWING = 72,    /* never answered */
    SC_RESULT_CODE_REPEATED = 73, /* never answered */
    SC_RESULT_CODE6_NOT_AFTER_FEED = 74,
    SC_RESULT_END_AFTER_STITCH = 75, /* never answered */
    SC_RESULT_NO_CIRCLE = 76,
    SC_RESULT_OVERLAP_NOT_ALLOWED = 77,
    SC_RESULT_TOO_MANY_STEPS = 82,
    SC_RESULT_CODE2_AFTER_CODE20 = 83,
    SC_RESULT_CODE20_ON_CODE2 = 84,
    SC_RESULT_ZERO_CHORD_STEP = 87,
    SC_RESULT_POINTS_DIFFER = 89,
    SC_RESULT_OFFSET_ARC_FOLDS = 90,
    SC_RESULT_POINT_LIST_FULL = 108,
    SC_RESULT_RANGE_REVERSED = 122,  /* range end before the range start */
    SC_RESULT_ZERO_MOVE = 123,       /* a zero move vector or a zero point */
    SC_RESULT_NOT_A_STITCH = 124,    /* the record at the cursor or a range end is not a stitch */
    SC_RESULT_NOT_A_MOVE = 125,      /* the record at the cursor or range start is no stitch or feed */
    SC_RESULT_NO_MOVE_BEFORE = 126,  /* no stitch or feed before the cursor, or at the range end */
    SC_RESULT_OUTSIDE_PATTERN = 127, /* cursor or range beyond the stitch list */
    SC_RESULT_MOVE_NOT_CODE = 128,   /* a stitch or feed where a function code is expected */
    SC_RESULT_NO_STITCH = 130,
    SC_RESULT_NO_MOVE_AFTER = 131, /* no stitch or feed after the cursor */
    SC_RESULT_NO_OFFSET_SECTION = 140,
    SC_RESULT_NO_MULTIPLE_SECTION = 141,
    SC_RESULT_SINGLE_STITCH_SHAPE = 144,
    SC_RESULT_SEAM_STARTS_SINGLE = 145,
    SC_RESULT_SEAM_ENDS_SINGLE = 146,
    SC_RESULT_COMPACT_NO_END = 232,
    SC_RESULT_FILE_OPEN = 1000,
    SC_RESULT_FILE_SHORT = 1002,
    SC_RESULT_FILE_WRITE = 1003,
    SC_RESULT_FILE_NO_BLOCKS = 1004,
    SC_RESULT_HOOK_FAILED = 0xC00A,      /* never answered */
    SC_RESULT_LINE_TYPE_WARNING = 0xFFD4 /* success, but a continuation run was cut */
};

/*
 * An export that takes the five buffers begins by rebuilding the pattern from the block buffer and answers
 * the rebuild's failure, with these exceptions: the record-stream conversions bind the buffers and build the
 * blocks from the stream; td_uu_vu2k converts the compact list into blocks first and then rebuilds;
 * tkx_dxf_kdate_merge loads its image's blocks first; fGet_Udat rebuilds what the buffers hold and then reads
 * the file, whatever the rebuild answered. The rebuild counts the records up to the first end block ({1, 30}
 * or {1, 31}), writing {1, 31} into the first empty record when it meets one first; it closes every nearly
 * closed smooth curve, polyline and even-pitch curve (two points or more, moves summing to less than 5 in
 * |x| + |y|) by taking the sum off its last point, in the block buffer; and it regenerates the stitch list,
 * the correspondence table, stitch_count and block_count. The point list and header words 4-20, 23-30 and
 * bytes 62-70 are given back as passed; a failed rebuild leaves them as regeneration used them. Record 0 of
 * the block buffer heads the pattern and is never sewn.
 *
 * An export that changes the pattern ends by writing the block buffer back in the order of its blocks
 * (record 0 then reads 16 zero bytes), by appending an end block {1, 31} when the stitch list does not end
 * with code 31, and by closing, as the rebuild does, a shape that the edit left nearly closed. After such a
 * rewrite the pattern was rebuilt once more, and header words 15, 19, 20, 23 and 24 read 2, 1, 0, 0 and 0.
 * Every rebuild of a call, that last one too, sews a zigzag shape that no trailer before it has set up with
 * the zigzag pitch and type of header words 6 and 12 as the call found them, and no rebuild writes word 12,
 * so such a shape comes out the same in every rebuild of a call and in the next call.
 *
 * The editing exports (the edits at the cursor, the range conversions and moves, the splits, the range edits
 * and joins, the transforms, the sewing settings and the attribute writers) refuse a bad request at once,
 * with the code of the failed check, before any edit and without the end stage: the pattern stays as the
 * rebuild made it. When the edit or the end stage fails, the answer is its code, and the blocks, the stitch
 * list, the correspondence table and both counts are given back as the call's rebuild made them, not as the
 * host passed them: an end block that the rebuild wrote into an empty record, and the shapes that it closed,
 * stay. Each family says what else it gives back.
 *
 * An edit at a stitch inside a shape first cuts the shape there, so that the stitch begins a block of its
 * own. A piece of a cut arc or circle becomes one arc through its middle, lines where its points lie on no
 * circle, or single stitches when it has one stitch group (a stitch, or a zigzag pair). A piece of at least
 * four groups whose ends lie closer together than a third of the distance from its start to its middle is
 * laid as two arcs of about half the piece each: one arc through such nearly closed ends would tilt by
 * several units.
 */

/*
 * td_qq2qu_Making: rebuilds the stitch list from the blocks as they stand.
 * Reads: the block buffer, and header words 6 and 12: the zigzag pitch and type of a zigzag shape sewn before
 * any trailer has set them. The last argument is not read.
 * Writes: the stitch list, the correspondence table, stitch_count and block_count; in the block buffer the end
 * block and the closed shapes described above.
 * Answers: 0; SC_RESULT_FAILED (51) when the buffer holds no end block and no empty record, when the last
 * curve or polyline has no last point before the end block, or when nothing is sewn;
 * SC_RESULT_STITCH_LIST_FULL (55) or SC_RESULT_BLOCK_BUFFER_FULL (56) when an end block is needed and there
 * is no room for it; otherwise the code of the shape that could not be sewn.
 */
SC_API uint16_t SC_CALL td_qq2qu_Making(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                        uint32_t ignored);

/*
 * Record streams (layout, and the block each record becomes: docs/formats.md). td_kk2qq_byte reads a
 * big-endian stream of at most 4999 records after record 0, td_kk2qq_byte_20000Block one of at most 19999,
 * td_wv2qq_byte a little-endian stream of at most 1999; none reads a record past its limit. Each clears the
 * block buffer, makes blocks of the records from slot 1 on and regenerates the pattern, then writes the
 * pattern image over `stream` from byte 0, whose buffer must hold SC_IMAGE_CAPACITY bytes (its size is not
 * checked), and its length into `length`. The image is taken before the end stage, which may still append
 * an end block {1, 31} when the stitch list does not end with code 31 (a stream ended by code 30): the image
 * then shows one block fewer than the block buffer and block_count.
 * Answers: 0; SC_RESULT_FAILED (51) when no end record lies within the limit (the block buffer holds the
 * records converted; neither block_count, the stream buffer nor `length` is written); a failed
 * regeneration's code, with the stream buffer and `length` not written; 55 or 56 when the end block cannot
 * be appended, with the image written.
 */
SC_API uint16_t SC_CALL td_kk2qq_byte(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                      sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                      uint8_t* stream, uint32_t* length);
SC_API uint16_t SC_CALL td_kk2qq_byte_20000Block(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                                 sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                                 uint8_t* stream, uint32_t* length);
SC_API uint16_t SC_CALL td_wv2qq_byte(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                      sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                      uint8_t* stream, uint32_t* length);

/*
 * td_uu_vu2k: converts a compact stitch list (layout, conversion and normalisation: docs/formats.md), 4-byte
 * records at the start of the stitch-list buffer with stitch_count records and an end record of code byte 31
 * within the first 8000, into blocks from slot 1 on, and rebuilds the pattern from them. It first rewrites
 * bytes 2 and 3 of every record before the end record, whatever its code, from sign and magnitude into two's
 * complement, in place in the host's list; mode 16 then normalises the list. Control and end blocks are
 * written whole, with zero bytes 8-15. The call binds its buffers at once, so that td_vu2uu copies this
 * stitch list even when the call fails.
 * Answers: 0; SC_RESULT_COMPACT_NO_END (232) when no end record lies within 8000 records, with every buffer
 * unchanged; 55 for more than 8000 records to normalise; 56 for 20000 records or more not normalised; 59 when
 * normalising must rewrite a stitch or feed longer than 127; 51 for a feed run whose sum leaves -32768..32767
 * or a record that normalising cannot move (codes 19 and 25, a code-29 p1 of 4 or more); otherwise what a
 * rebuild answers. Failing before the rebuild, it leaves the blocks converted so far and the list with its
 * signs fixed (and normalised, when only the conversion failed); a failed normalisation leaves stitch_count
 * as passed when it failed while dropping codes, else at the count after dropping them.
 */
SC_API uint16_t SC_CALL td_uu_vu2k(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header, int16_t mode);

/*
 * td_vu2uu: copies the first 8000 records of the stitch list of the most recent call that bound one (a call
 * with the five buffers, a failed td_uu_vu2k among them, or tkx_codechk) into `destination` (128000 bytes;
 * the two areas may overlap), whatever that call's stitch count, and the stitch_count of `header` into its
 * copied_stitch_count.
 * Answers: 0; SC_RESULT_FAILED (51), writing nothing, when no call has bound a stitch list yet.
 */
SC_API uint16_t SC_CALL td_vu2uu(uint32_t ignored, sc_stitch_record* destination, sc_pattern_header* header);

/*
 * fGet_Udat: reads the pattern file at `path` (layout: docs/formats.md), an sc_image_header whose
 * block_bytes gives the byte length of the blocks that follow, rebuilds the pattern from those blocks and
 * rewrites the file in place: the header with block_bytes, stitch_bytes and tag renewed, the blocks, the
 * correspondence table and the stitch list. Of the header only block_bytes is used; every other header byte
 * goes back as the file had it, so the figures of bytes 40-59 are not recomputed. The file is not truncated:
 * bytes of an older, longer content stay behind the new end. On success the five buffers hold the file's
 * pattern, regenerated.
 * Answers, in this order: SC_RESULT_FILE_OPEN (1000) when the file cannot be opened for reading and writing,
 * the buffers then holding the rebuild of what they held; SC_RESULT_FILE_SHORT (1002) for a file shorter
 * than 80 bytes; SC_RESULT_BLOCK_BUFFER_FULL (56) for a block_bytes above 320000, before anything is read
 * into the block buffer; SC_RESULT_FILE_NO_BLOCKS (1004) for a block_bytes below 32, which holds no block
 * after the head record 0; 1002 for a file shorter than its header states; SC_RESULT_FAILED (51) when the
 * last block does not stand where every later call ends the pattern; a failed rebuild's code. Up to here
 * the file is left unwritten. Then SC_RESULT_FILE_WRITE (1003) when a write, the flush or the close fails
 * (the file may be partly rewritten), else 0.
 */
SC_API uint16_t SC_CALL fGet_Udat(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header, const char* path);

/*
 * tkx_kdate_merge: turns every run of stitches no longer than `limit` into one smooth curve, in place. A
 * stitch block is short when the length of its move is at most `limit`; consecutive short stitch blocks
 * become smooth-curve points with point attribute 1, the last of them 0. Any other block (an end block, a
 * function code, a feed, a shape trailer, a longer stitch) ends a run and keeps its bytes. The stitch list is
 * then rebuilt, as the next td_qq2qu_Making rebuilds it, and header words 15, 19, 20, 23 and 24 read 2, 1,
 * 0, 0 and 0 afterwards; word 12, the zigzag type of zigzag shapes without a trailer, comes back as it came.
 * tkx_dxf_kdate_merge does the same on a block image in big-endian field order (layout: docs/formats.md),
 * with `limit` taken as unsigned. The pattern is the image's blocks alone: the block buffer takes the image's
 * block bytes from slot 0, a last partial record completed with zeros, and the record behind them is
 * cleared, so that the rebuild stops at the image's first end block or empty record, at the latest at the
 * cleared one, and nothing the buffer held before counts. On success the image keeps its header, its length
 * field not updated, and takes the merged blocks back in big-endian order, never more bytes than it came
 * with (an end block that the rebuild added behind them is not written back); the block buffer is left in
 * big-endian order too.
 * Answers: 0; the code of a failed rebuild of the blocks as they came; or, when the merged curves cannot be
 * sewn, whatever that rebuild fails with, as the library's internal code in 16 bits: among others 0xFFBA
 * (-70) points of one run that differ in pitch, speed, zigzag or section, 0xFFCC (-52) a run of single
 * stitches of pitch 0, 0xFFD4 (-44) more than 300 points, 0xFFD9 (-39) a curve of more steps than the step
 * list holds. The blocks and the stitch list are then as the call's first rebuild made them, and the image
 * is not written.
 */
SC_API uint16_t SC_CALL tkx_kdate_merge(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                        int16_t limit);
SC_API uint16_t SC_CALL tkx_dxf_kdate_merge(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                            sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                            uint8_t* image, uint16_t limit);

/*
 * Look-ups. Each rebuilds the pattern as described at the top and then only reads: the blocks, the stitch
 * list and the correspondence table stay as the rebuild made them, only the header words and outputs named
 * below are written, and a failed rebuild's code is the answer. Block numbers are indexes into the block
 * buffer, stitch numbers into the stitch list.
 *
 * tkx_stno2kno: the first block of the shape that made `stitch` (its first point block, also behind a start
 * back-tack block; for the record of a function code, that function block). Answers the block number, 0 when
 * no block made the stitch (the same value as block 0), or a failed rebuild's code in the same 16 bits.
 *
 * tkx_stno2kno2: for the shape that made `stitch`: `block` as tkx_stno2kno gives it, `section_start` the
 * first block of its section (its start back-tack block when it has one), `section_first` the section's first
 * point block, `unit_end` the last block of the shape's unit (the last point, then a trailer, end back-tack or
 * overlap and pending-value block that follow), and `split_flag` 0 when a split at the stitch would cut the
 * shape, 0xFFFF when it would cut nothing (the stitch is the shape's first own stitch, or no point block
 * follows). block, section_first and split_flag are cleared first, also when the rebuild fails.
 * Answers 0; 0xFFE0 (-32) when no block made the stitch; 0xFFFF (-1) when the shape's section cannot be
 * walked; 0xFFAB (-85) for a stitch of a centred zigzag shape past its first own stitch and outside its
 * back-tacks, since a split there would first turn the whole zigzag into single stitches (block, section_first,
 * section_start and unit_end are written, split_flag stays 0); otherwise the library's internal code of a failed
 * look-up, unmapped.
 */
SC_API uint16_t SC_CALL tkx_stno2kno(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                     sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                     uint16_t stitch);
SC_API uint16_t SC_CALL tkx_stno2kno2(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                      sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                      uint16_t stitch, uint16_t* block, uint16_t* section_first,
                                      uint16_t* section_start, uint16_t* unit_end, uint16_t* split_flag);
/*
 * tkx_kno2stno: the first and last stitch made by the shape that starts at `block`. Answers 0, or 0xFFFF
 * (-1), writing neither output, when `block` is no block of the pattern or makes no stitch.
 * tkx_BlockNo2IsTaioNo: the point block that a settings block belongs to: for a start back-tack block the
 * first point of its section, for a trailer, end back-tack or overlap block its section's last point; any
 * other block answers itself. Answers 0; 0xFFFF (-1) for a number that is no block of the pattern, with
 * `point_block` := `block`; 0xFFE1 (-31) when the chain cannot be walked.
 */
SC_API uint16_t SC_CALL tkx_kno2stno(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                     sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                     uint16_t block, uint16_t* first, uint16_t* last);
SC_API uint16_t SC_CALL tkx_BlockNo2IsTaioNo(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                             sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                             uint16_t block, uint16_t* point_block);
/*
 * Centres, written into centre_x and centre_y: per axis the maximum of a box less half its extent rounded
 * half up, max - trunc((max - min) / 2 + 0.5), or the maximum itself when the box has no extent; both
 * words are 0 after a failed look-up.
 * tkx_sectioncen: the box of the positions after each stitch and feed among records first .. end - 1,
 * measured from the position before `first` and always holding that start (0, 0); records are read whatever
 * stitch_count says. Answers 0, or 55 when a record lies beyond the list's capacity.
 * tdh_nuicen: the box of the start and end of every stitch of the pattern, feeds only moving the needle.
 * Answers 0, or SC_RESULT_NO_STITCH (130) when the pattern has no stitch.
 * tkx_returnend_chk: answers 0 when the pattern ends at its last origin mark (code 6; its start without one)
 * and not sewing, else 0xFFFF (-1).
 */
SC_API uint16_t SC_CALL tkx_sectioncen(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                       uint16_t first, int16_t end);
SC_API uint16_t SC_CALL tdh_nuicen(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_returnend_chk(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                          sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
/*
 * tdh_tmichi: the back-tack settings of the seam at `cursor`. The seam runs from the first stitch of the
 * cursor's shape to the last stitch before the next feed; of a multiple section the passes that lie wholly
 * before or after the cursor are left out, and a cursor inside a compact multiple section takes it whole.
 * Writes range_start and range_end (the seam's first and last stitch), operation_mode (1 plain, 2 with a
 * back-tack, 3 with an overlap), the count and stroke code of the start back-tack, of the end back-tack and of
 * the overlap (0 and 2 for one the seam has not). The overlap is reported for a seam without back-tacks that
 * closes: its first shape is a circle, smooth curve, polyline or even-pitch curve, and its moves after the
 * start back-tack copies and before the end back-tack and overlap copies add up to nothing, so that it ends
 * where it began. A pending-value block after the seam does not hide its end back-tack or overlap.
 * Answers 0; SC_RESULT_NOT_A_STITCH (124) when the cursor is not before the last record, when no stitch lies
 * at or after it, or when it lies outside the seam; 145 or 146 when the seam starts or ends on a single
 * stitch; 51 when the chain cannot be walked. Answering 124, 145 or 146, it writes no header word.
 * tdh_zgichi: the zigzag settings of the shape whose stitch the cursor is on: range_start and range_end its
 * stitches; for a zigzag shape operation_mode 2 and, from its trailer, zigzag_type, zigzag_width and pitch (a
 * zigzag shape without a trailer of its own leaves those three as passed); else operation_mode 0,
 * zigzag_type 0, zigzag_width 10, pitch 30. Answers 0; 124 when the cursor is on no stitch; 51 when the
 * chain cannot be walked.
 */
SC_API uint16_t SC_CALL tdh_tmichi(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdh_zgichi(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
/*
 * tdhoffnogt and tdhtjynogt: the next offset-sewing (multiple-sewing) section after block section_block,
 * 0 searching from the start: range_start and range_end its first and last stitch, end copies included, and
 * section_block its trailer, from which the next call goes on. Answers 0; SC_RESULT_NO_OFFSET_SECTION (140)
 * or SC_RESULT_NO_MULTIPLE_SECTION (141), with section_block := 0, when none is left or section_block names
 * no block of the pattern.
 */
SC_API uint16_t SC_CALL tdhoffnogt(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdhtjynogt(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
/*
 * tdh_ksnchk: binds nothing and works on the point list of the most recent call that took the five buffers.
 * x_sum and y_sum receive the sums of pairs 0 .. n - 1. When they nearly close (|x| + |y| below 5, n at
 * least 3), pair n - 1 has the sums taken off, so that the pairs close exactly, and the answer is 0; else
 * 0xFFFF (-1) with the list unchanged. n outside 1..301, or no earlier call with buffers: 0xFFFF, the sums
 * not written.
 */
SC_API uint16_t SC_CALL tdh_ksnchk(int16_t n, uint32_t ignored, int16_t* x_sum, int16_t* y_sum);

/*
 * Edits at the cursor. Each export sets cursor := range_start first (tdmnuistt finds its own), then runs its
 * checks in the order listed; header words written before a refusal stay written. A negative cursor is
 * refused before any record is read, with the code of the check that would read there (124, 125 or 126),
 * else 127. Then the edit and the end stage run; when either fails, the cursor and the point list too are
 * given back as the checks left them. Unless said otherwise a success resets the point list to its start
 * point (point_count 1). Point 1 is the move the host gives (pair 1 of the point list).
 *
 * tdmallspd, tdmalllen: speed := `speed`, or pitch := `pitch`, for every stitch block from the cursor stitch
 * to the end. 124 when the cursor is on no stitch; tdmalllen then 52 for a pitch above the maximum stitch
 * length (200), 53 below 1.
 * tdmnstlen, tdmnstspd: the same for the range_length stitches from the cursor; tdmnstlen first checks the
 * pitch as tdmalllen. 127 for a negative cursor; 52 when range_length exceeds stitch_count - cursor, 53 when
 * it is below 1. A range that stops short of the end keeps the stitches behind its last shape where they were.
 * tdmsamadd: a copy of the cursor stitch or feed in front of it. 127 when the cursor is not below
 * stitch_count; 125 when it is on no stitch or feed.
 * tdmsitdel: deletes the pattern from the cursor stitch or feed on; a new end block closes it. 127; 125.
 * tdm1stadd: a single stitch (a feed, in front of a feed) with the move of point 1 in front of the cursor record,
 * so that everything from the cursor on moves by point 1. 127; 125; point_count := 1; 123 for a zero move;
 * 59 when the move, its length truncated, is longer than the maximum stitch length (200 in front of a feed),
 * and when the stitch is too long to be stored.
 * tdmcdeadd: function code `function_code` in front of the cursor record; codes 25, 28 and 29 take the low byte
 * of function_p1, 25 and 28 that of function_p2 too, and code 19 carries code19_parameters. 127 when the
 * cursor is negative or above stitch_count; 53 for a function_code below 0, 52 above 31; 83 for a code 2 right
 * after a code 20, 60 for a second code 6, 74 for a code 6 that follows a stitch, 84 for a code 20 on a code 2.
 * tdmcdedel: deletes the function code at the cursor. 127 when the cursor is outside 0 .. stitch_count - 1;
 * 128 when it is on a stitch or feed; range_start := cursor; 0xFFE0 (-32) when no block made the record.
 * tdmdzdata: the '*' value of the shape that begins at the cursor stitch := parameter_38, adding a '*' block
 * behind the shape's closing blocks, changing the one there or, for 0, removing it. 127 when the cursor is
 * not below stitch_count; 124 when it is on no stitch. The value a shape has is that of its '*' block (the
 * stitch list's value words stay 0); a cursor inside a shape finds none. No value and parameter_38 0: 0,
 * nothing changed.
 * tdmnuistt: cursor and range_start := the first stitch of the list, stepping over start back-tack copies
 * (51 when none is left); point_count := 1; the start of that stitch's section moves by point 1: the feed before the
 * section takes the move, and goes when the move cancels it. The cursor ends at 0.
 * tdm1stmov: the needle point where the cursor stitch starts moves by point 1, with everything after it. 123
 * for a zero move; 126 when no stitch or feed comes before the cursor; 59 when the move of the nearest one
 * before it, plus point 1, is longer (untruncated) than the maximum stitch length, 200 for a feed;
 * point_count := 1. The function codes between that stitch or feed and the cursor are deleted with it.
 * tdm1stkot: as tdm1stmov, while the first stitch or feed at or after the cursor takes the move off again,
 * so that the needle points after it stay: 131 when there is none, 59 when its move less point 1 is too long.
 */
SC_API uint16_t SC_CALL tdmallspd(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmalllen(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmnstlen(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmnstspd(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmsamadd(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmsitdel(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdm1stadd(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmcdeadd(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmcdedel(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmdzdata(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdmnuistt(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdm1stmov(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdm1stkot(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);

/*
 * Range conversions and moves, on stitches range_start .. range_end - 1. Each export sets
 * cursor := range_start first; tbmblmspl, tbmblmbat and tbmblmfed first raise point_count by one, so that it
 * counts the start point, and keep it raised whatever follows (108 when it exceeds 301). Refusals, the
 * rollback of a failed edit and the point-list reset are as for the edits at the cursor. The checks named:
 *   pitch   58 for a pitch below 1, 59 above the maximum stitch length;
 *   start   124 unless range_start is a stitch (code 1) of the pattern, 0 .. stitch_count - 1;
 *   end     124 unless range_end - 1 is a stitch of the pattern (range_end at most stitch_count);
 *   points  123 when any of points 1 .. point_count - 1 is (0, 0).
 * Point k is pair k of the point list. New shapes take the speed and attributes of the range's first
 * stitch and end where the range ended.
 *
 * tbmblmzig: one zigzag line of zigzag_type, zigzag_width and pitch. 53 for a zigzag_width or a pitch below
 * 2; 52 for a zigzag_width above 190 or a pitch above 100; start; 122 when range_end is not after
 * range_start; end. The point list is kept.
 * tbmblmspl, tbmblmbat: a smooth curve, a polyline, through points 1 .. point_count - 1. 108; pitch; start;
 * 122; end; points.
 * tbmblmarc: an arc through point 1. pitch; start; 122; end; point_count := 1; 123 for a zero point 1.
 * tbmblmp_p: one straight line. pitch; start; 122; end.
 * tbmblmfed: feeds through points 1 .. point_count - 1, behind a code 2 when the machine is sewing there and
 * the block before is no code 20. 108; 127 when range_start is negative or not below stitch_count; 122; 127
 * when range_end is above stitch_count; points. A cursor beyond the new stitch_count becomes stitch_count.
 * tbmblimov: moves the range by point 1; the stitch or feed before it takes the move and the first one after
 * it gives it back, so that nothing else moves. 125 when range_start is no stitch or feed of the pattern;
 * 122; 126 when range_end - 1 is none (so a range that ends on the end code is refused); pitch;
 * point_count := 1; 123 for a zero point 1. The cursor ends on the first stitch of the shape before the range.
 * tbmblikot: moves the range by point 1 with a straight line to it and one back: the checks of tbmblimov.
 * The cursor ends at range_start - 1 (0 for a range at the start).
 * tbmblmzig and tbmblmp_p answer 51 for a range whose moves add up to nothing.
 */
SC_API uint16_t SC_CALL tbmblmzig(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tbmblmspl(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tbmblmbat(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tbmblmarc(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tbmblmp_p(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tbmblmfed(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tbmblimov(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tbmblikot(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);

/*
 * tkx_sttend_bun: splits the shapes at both ends of stitches range_start .. range_end - 1 (range_start alone
 * when the two are equal) so that the range is sewn by blocks of its own, and ends as an editing export does.
 * cursor := range_start first. `first` and `last` receive where the range's first and last block stand in
 * the rewritten block buffer; for equal ends both receive the block after which the stitch's block begins.
 * Answers 0; SC_RESULT_OUTSIDE_PATTERN (127) when range_start or range_end lies beyond stitch_count;
 * SC_RESULT_RANGE_REVERSED (122) when range_end is before range_start; otherwise the code of a failed split
 * or end stage, with the header too given back as the checks left it (the cursor written) and neither output
 * written.
 * tkx_split_multiple: rewrites every multiple-sewing and offset section into plain shapes, one per pass,
 * that sew the same stitches, and ends as an editing export does. A later pass of an arc or circle is sewn
 * about the first pass's centre, which three whole points cannot hold: its plain blocks take the whole points
 * whose own curve comes closest. A circle pass then sews as many stitches, each needle point within 2 units
 * of where it was (3 with a zigzag); an arc pass nearly always does too, but a nearly straight or very large
 * arc can sew a stitch more or less and lie several units off. Answers 0; the end stage's code; or, when
 * a section cannot be rewritten, the library's internal code as a 16-bit value. A failure gives the header
 * back too, as it stood before the rewrite.
 */
SC_API uint16_t SC_CALL tkx_sttend_bun(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                       int16_t* first, uint16_t* last);
SC_API uint16_t SC_CALL tkx_split_multiple(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header);

/*
 * Range edits and joins. Each begins, writes the cursor where named and runs its checks in the order given
 * (header words written before a refusal stay written), and then edits and ends as an editing export does.
 * A negative position is refused by the check that names it, before any record is read.
 * tkx_1stadd: one stitch (parameter_42 = 1) or feed (3) of point 1, speed parameter_41 and the attributes of
 * header bytes 62-70, in front of stitch range_start; parameter_40 = 1 lets the next feed (parameter_39 not
 * 1) or the nearest feed before (parameter_39 = 1) take the move off again. SC_RESULT_ZERO_MOVE (123) for a
 * zero point 1, else SC_RESULT_OUTSIDE_PATTERN (127) when range_start is negative or not below stitch_count.
 * With parameter_39 = 1 point 1 is negated, and when a feed or stitch lies at or after range_start, a
 * range_start on a function code moves back to the record after the nearest stitch or feed before it; when
 * there is none, range_start := 0, nothing is added and the call ends with 0. Without parameter_39 = 1 a
 * range_start on a function code moves on to the next stitch or feed. These writes stay.
 * cursor := range_start, point_count := 1 before the edit. 59 for a move longer than the maximum stitch
 * length; 51 for a parameter_42 that is neither 1 nor 3.
 * tkx_stdel: deletes range_length stitches from range_start; cursor := range_start first. 127 when
 * range_start is negative or not below stitch_count; SC_RESULT_ABOVE_MAXIMUM (52) when fewer stitches follow;
 * SC_RESULT_BELOW_MINIMUM (53) for a range_length below 1. parameter_40 = 1 lets the first feed after the
 * deleted stitches take up their move, so that the rest of the pattern keeps its place.
 * tkx_kukan_mod: stitches range_start .. range_end - 1 give way to `replacement` records 1 .. point_count - 1
 * (record 0 is not read), sewn in that order; the end of the pattern stays where it was. cursor :=
 * range_start first. 127 when range_start is negative or either end lies beyond stitch_count (range_end may
 * equal it); 122 when range_end is not after range_start; 51 when `replacement` is null while blocks are
 * asked for, or holds a record that is not a movement or control block, or an end block.
 * tkx_direcchng: stitches range_start .. range_end sewn backward. range_end equal to stitch_count is first
 * taken as stitch_count - 1 and stays written; 122 when range_end is not after range_start; 127 when either
 * end is negative or not below stitch_count. The cursor is not written.
 * Each stitch of the range becomes a line of one stitch; its code 7 and code 19 records and its pending
 * values are dropped.
 * tkx_linetypechng: stitches range_start .. range_end rewritten in the line type of parameter_42 with pitch
 * word 6; a range of one stitch is accepted. range_end as for tkx_direcchng; 122 when range_end is before
 * range_start; 127 as for tkx_direcchng; 52 when pitch is above the maximum stitch length; 53 when it is
 * below 1; 51 for a range that holds a back-tack, an overlap, a value block, zigzag, a section or a circle,
 * or, as an even-pitch curve (28), more than 2500 arcs; what follows the range is not looked at. A code 2
 * goes in front of a feed that the change leaves behind sewing, a record more in the stitch list. Answers
 * SC_RESULT_LINE_TYPE_WARNING (0xFFD4) in place of 0 when a continuation run was cut. An unknown line type
 * changes no stitch and answers 0. The cursor is not written.
 * tkx_maetunagi: joins the move of point 1 in before stitch range_start; cursor := range_start. tkx_usrtunagi:
 * joins it in after stitch range_end; cursor := range_end. 127 when that position is negative or beyond
 * stitch_count. A zero point 1 answers 0 at once, with no edit and no end stage.
 * No return feed is rebuilt.
 * A merged move that cancels the only point of a shape deletes the shape with its own start back-tack, and is
 * then never refused as too long. A circle takes no merged move: a new block carries it.
 * tkx_returnend_make: closes the pattern as an edit does; `mode` 0 builds the return feed from the pattern end
 * to the last origin mark (code 6), any other mode skips it. No check.
 */
SC_API uint16_t SC_CALL tkx_1stadd(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_stdel(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_kukan_mod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                      sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                      const sc_block_record* replacement);
SC_API uint16_t SC_CALL tkx_direcchng(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                      sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_linetypechng(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                         sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_maetunagi(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                      sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_usrtunagi(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                      sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_returnend_make(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                           uint16_t mode);

/*
 * Transforms of the whole pattern. angle (tenths of a degree, counter-clockwise, clockwise for direction 1),
 * scale_x and scale_y (per mille) and the centre are read once, before the edit. On success the pattern was
 * rebuilt, so words 15, 19, 20, 23 and 24 read as described at the top, except where an export says otherwise.
 * tkx_rotate: turns every block, the lead-in included, about the centre. SC_RESULT_BELOW_MINIMUM (53) for an
 * angle below 1, SC_RESULT_ABOVE_MAXIMUM (52) above 1800. On success point 1 := the turned (0, 0) and point 2
 * := the turned pattern end less the old pattern end. A pattern that fills more than half of the block slots
 * cannot be turned (56).
 * tdhrotate: turns the shapes about the centre and keeps the lead-in feeds and origin marks; the checks of
 * tkx_rotate. angle and direction are given back as the host set them, whatever the result.
 * tkx_expcnt, tkx_exppitch: scale the pattern, keeping each shape's stitch count (tkx_expcnt: operation_mode
 * := 2, cursor := range_start) or its pitch (tkx_exppitch: operation_mode := 1; the cursor is not written);
 * these writes stay. 53 when either factor is below 100, then 52 when either is above 10000. On success point
 * 1 := the scaled (0, 0) and point 2 := the move of the pattern end plus point 1.
 * Where a written point leaves the 16-bit range the transforms answer 0xFFDA (-38), unmapped, and give back
 * the pattern, the header and the point list as the checks left them. Any other failure leaves the point list
 * alone.
 * tdhtainno: the mirror image of the pattern in operation_mode: 10 across the vertical axis (x negated), 11
 * across the horizontal axis, 12 through the start point; 13 to 15 the same, added as a copy sewn backward from
 * the pattern end. tdhtaiari: a copy sewn forward from the pattern start (a feed leads back there) behind the
 * pattern: across the horizontal axis for operation_mode 11, through the start point for 12, else across the
 * vertical axis. An operation_mode outside 10 to 15 answers 51. The mirror image leaves out code-19 blocks.
 * A mirror across an axis puts an offset or zigzag side on the other side, a turn through the start point does
 * not, and sewing a copy backward swaps an offset or a one-sided zigzag (types 0, 1) once more: their side
 * changes for the images and forward copies across an axis and for the backward copy through the start point
 * (15), and stays for the image and forward copy through the start point and the backward copies across an
 * axis (13, 14). A centred zigzag (types 2, 3), which sews a side point on either side, swaps its type for
 * every mirror across an axis, backward copies included (10, 11, 13, 14), and keeps it through the start point
 * (12, 15), so that a backward copy lies on the mirror image. A trailer of offset width 0 keeps its pass count.
 */
SC_API uint16_t SC_CALL tkx_rotate(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdhrotate(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_expcnt(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                   sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_exppitch(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                     sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdhtainno(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdhtaiari(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);

/*
 * Sewing settings of a shape. Checks answer their code at once, as for the range edits.
 * tdhoffset: the offset width offset_distance, on side direction, of the section whose trailer block is
 * section_block; the feed after it moves so that the rest of the pattern keeps its place (a feed behind a
 * code 2 does not: the rest then moves with the section; so for tdh_tajyu). 53 for a distance
 * below 0, 52 above 200; SC_RESULT_NO_OFFSET_SECTION (140) when section_block names no trailer of the
 * pattern. A multiple section keeps its pass count.
 * tdh_tajyu: multiple sewing (operation_mode) of repeat_count passes offset_distance apart, on side
 * direction, for the section whose trailer is section_block. 53 for a distance below 0, 52 above 200, then 53
 * for a repeat_count below 2, 52 above 9; SC_RESULT_NO_MULTIPLE_SECTION (141) when section_block names no
 * trailer of the pattern.
 * tdh_tjyarns, tdhzigzag, tdhtomeni work on the shape of the cursor stitch. Each first answers 127 when the
 * cursor is negative or not below stitch_count, then SC_RESULT_NOT_A_STITCH (124) unless the cursor record is
 * a stitch (range_length := 0 when it is).
 * tdh_tjyarns: the section of the shape: operation_mode 8 multiple sewing in one direction, 16 back and
 * forth, 24 offset sewing, any other value none; repeat_count passes (not for offset sewing) offset_distance
 * apart, on the other side for direction 2, joined by the low byte of end_backtack_stroke.
 * SC_RESULT_SINGLE_STITCH_SHAPE (144) for a single stitch; with operation_mode not 0, 53 for a distance below
 * 0, 52 above 200, 53 for a repeat_count below 2, 52 above 9.
 * tdhzigzag: the zigzag of the shape: operation_mode 2 sets it with zigzag_type, zigzag_width and the zigzag
 * pitch in word 6, any other value removes it. 144 for a single stitch; with operation_mode not 0, 53 for a
 * width or pitch below 2 (both checked first), then 52 for a width above 190 or a pitch above 100.
 * range_length := operation_mode before the edit, and stays written.
 * tdhtomeni: the back-tacks of the seam of the cursor: range_start and range_end receive the seam (as far as
 * the search went, when it fails: 124, SC_RESULT_SEAM_STARTS_SINGLE 145, SC_RESULT_SEAM_ENDS_SINGLE 146).
 * The seam's back-tacks are removed; operation_mode 2 then puts in a start back-tack (stroke
 * start_backtack_stroke over start_backtack_count stitches) and an end back-tack, 3 an overlap, each where
 * both its words are non-zero. With operation_mode 2, 53 for a start or end back-tack count below 0, 52 above
 * 99; with 2 or 3, 53 for an overlap count below 0, 52 above 99. Then, in every mode, a stroke code whose
 * count is 0 is set to 0; these writes stay.
 */
SC_API uint16_t SC_CALL tdhoffset(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdh_tajyu(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdh_tjyarns(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                    sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdhzigzag(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tdhtomeni(sc_stitch_record* stitches, sc_correspondence_record* owners, sc_block_record* blocks,
                                  sc_point* points, sc_pattern_header* header);

/*
 * The attribute writers: each writes sewing attributes from header bytes 62-70 into every stitch block that
 * sews the range_length stitches from range_start (the blocks at the range's ends are split first); feeds
 * and function codes keep theirs. They read range_start and range_end first: range_end equal to
 * stitch_count is taken as stitch_count - 1 and stays written; SC_RESULT_RANGE_REVERSED (122) when
 * range_end is before range_start, SC_RESULT_OUTSIDE_PATTERN (127) when either lies beyond the stitch list
 * or range_start is negative. Then cursor := range_start. A range without a stitch block changes nothing.
 * Answers 0, or the code of the failed edit or end stage.
 * tkx_DigitalTensionMod: tension mode := tension_mode; tension value := tension_value in mode 3, else 1.
 * tkx_PFHeightMod: PF height := pf_height.
 * tkx_PFPowerMod: PF power mode := pf_power_mode, and the value := pf_power_value in mode 3.
 * tkx_PFStrokeMod: PF stroke mode := pf_stroke_mode, and the value := pf_stroke_value in mode 3.
 * tkx_LomlomMod: the two Lomlom values := lomlom[0] and lomlom[1].
 */
SC_API uint16_t SC_CALL tkx_DigitalTensionMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                              sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_PFHeightMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_PFPowerMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_PFStrokeMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header);
SC_API uint16_t SC_CALL tkx_LomlomMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                      sc_block_record* blocks, sc_point* points, sc_pattern_header* header);

/*
 * Record checks (the codes each accepts and the meaning of each mark: docs/formats.md). td_QBlockData_chk
 * judges the first 19999 16-byte records of `blocks`, td_kk2qq_chk the first 4999 8-byte stream records of
 * `records`, the i-th record (counting from 1) into mark i, so that mark 0 reads 0; every one of the 20000
 * (5000) marks is written. A host that passes its records from record 1 on (block slot 1, stream byte 72)
 * so finds the verdict on its record i in mark i.
 * tkx_codechk marks the function-code faults among records first..last of `stitches`, each judged against the
 * records before it, in `marks` (20000 entries, all written, 0 for no fault). The records are read whatever
 * stitch_count says, and no header word changes; a last of 20000 or more checks up to record 19999, and a
 * negative last, or one below first, checks nothing.
 * All three leave `header` (tkx_codechk also `stitches`) bound until the next call that binds.
 * Answers: 0 or 0xFFFF (-1) when a mark is set (td_kk2qq_chk counts only marks 0 to block_count - 1, at most
 * 5000); tkx_codechk the number of records marked.
 */
SC_API uint16_t SC_CALL td_QBlockData_chk(const sc_block_record* blocks, sc_pattern_header* header, uint16_t* marks);
SC_API uint16_t SC_CALL td_kk2qq_chk(const uint8_t* records, sc_pattern_header* header, uint32_t ignored,
                                     uint16_t* marks);
SC_API uint16_t SC_CALL tkx_codechk(sc_stitch_record* stitches, sc_pattern_header* header, uint16_t first, int16_t last,
                                    uint16_t* marks);

/*
 * tkx_1ku_2_1k: the block that stands for one stitch record: a stitch becomes the single stitch {0xC4, 0, speed
 * bits, 200, dx, dy} with tension value 1, a feed (code 3 or 27) {0x88, 0, 0, 120, dx, dy}, code 19 carries its
 * bytes 2-15 along, codes 25 and 28 their record bytes 2 and 4 as p1 and p2, code 29 its byte 2 as p1, and any
 * other code becomes {1, code} with nothing else. Reads no buffer. Answers 0.
 */
SC_API uint16_t SC_CALL tkx_1ku_2_1k(const sc_stitch_record* stitch, sc_block_record* block);
/* tkx_memcpy: copies `count` bytes; the two areas may overlap. Answers 0. */
SC_API uint16_t SC_CALL tkx_memcpy(void* destination, const void* source, uint32_t count);
/*
 * tdarcrck: whether the circle through (0, 0), (x1, y1) and (x2, y2) has a radius of at least
 * `minimum_radius`. Answers 0, or SC_RESULT_NO_CIRCLE (76) for points on one line or a smaller circle.
 */
SC_API uint16_t SC_CALL tdarcrck(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t minimum_radius);
/* td_kk2vv_byte: reads and writes nothing. Answers 0. */
SC_API uint16_t SC_CALL td_kk2vv_byte(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                                      uint32_t g, uint32_t h);

#ifdef __cplusplus
}
#endif

#endif
