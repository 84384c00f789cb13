// Compile-time proof that the public records keep their packed layout.
// The offsets are part of the library's interface: clients written against
// them read the records directly, so a change here must fail the build.
#include <cstddef>

#include "qvr_records.h"

namespace qvr {

// offsetof is a constant expression, so each use is checked by the compiler and adds no code. The
// # operators put the names into the message: a shifted px reports "FSAMPLE.px moved".
#define QVR_AT(rec, field, off) \
  static_assert(offsetof(rec, field) == (off), #rec "." #field " moved")

// The sizes catch what the offsets can't: a field added after the last one, or padding at the end
// of a record.
static_assert(sizeof(FSAMPLE) == 322);
static_assert(sizeof(FEVENT) == 248);
static_assert(sizeof(RECORDINGS) == 19);
static_assert(sizeof(IMESSAGE) == 268);
static_assert(sizeof(IOEVENT) == 8);
static_assert(sizeof(ALLF_DATA) == 322);
static_assert(sizeof(LSTRING) == 3);

QVR_AT(IMESSAGE, time, 0);
QVR_AT(IMESSAGE, type, 4);
QVR_AT(IMESSAGE, length, 6);
QVR_AT(IMESSAGE, text, 8);
QVR_AT(IOEVENT, time, 0);
QVR_AT(IOEVENT, type, 4);
QVR_AT(IOEVENT, data, 6);

QVR_AT(FSAMPLE, time, 0);
// Fields lie eight bytes apart from here to fryvel, except rx and ry, which take four each.
QVR_AT(FSAMPLE, px, 4);
QVR_AT(FSAMPLE, py, 12);
QVR_AT(FSAMPLE, hx, 20);
QVR_AT(FSAMPLE, hy, 28);
QVR_AT(FSAMPLE, pa, 36);
QVR_AT(FSAMPLE, gx, 44);
QVR_AT(FSAMPLE, gy, 52);
QVR_AT(FSAMPLE, rx, 60);
QVR_AT(FSAMPLE, ry, 64);
QVR_AT(FSAMPLE, gxvel, 68);
QVR_AT(FSAMPLE, gyvel, 76);
QVR_AT(FSAMPLE, hxvel, 84);
QVR_AT(FSAMPLE, hyvel, 92);
QVR_AT(FSAMPLE, rxvel, 100);
QVR_AT(FSAMPLE, ryvel, 108);
QVR_AT(FSAMPLE, fgxvel, 116);
QVR_AT(FSAMPLE, fgyvel, 124);
QVR_AT(FSAMPLE, fhxvel, 132);
QVR_AT(FSAMPLE, fhyvel, 140);
QVR_AT(FSAMPLE, frxvel, 148);
QVR_AT(FSAMPLE, fryvel, 156);
QVR_AT(FSAMPLE, hdata, 164);
QVR_AT(FSAMPLE, flags, 180);
QVR_AT(FSAMPLE, input, 182);
QVR_AT(FSAMPLE, buttons, 184);
QVR_AT(FSAMPLE, htype, 186);
QVR_AT(FSAMPLE, errors, 188);
// 190 is not a multiple of 4: four-byte alignment would push this field to 192 and move the fields
// after it, which is why the record has to be packed.
QVR_AT(FSAMPLE, eyeInHeadX, 190);
QVR_AT(FSAMPLE, eyeInHeadY, 202);
QVR_AT(FSAMPLE, headMarkerFlags, 214);
QVR_AT(FSAMPLE, headRotation, 218);
QVR_AT(FSAMPLE, headPosition, 230);
QVR_AT(FSAMPLE, headInSpaceX, 242);
QVR_AT(FSAMPLE, headInSpaceY, 246);
// The two unused fields hold the later ones in place: without their sixteen bytes hrgx would drop
// from 266 to 250.
QVR_AT(FSAMPLE, unused_headInSpaceX, 250);
QVR_AT(FSAMPLE, unused_headInSpaceY, 258);
QVR_AT(FSAMPLE, hrgx, 266);
QVR_AT(FSAMPLE, hrgy, 270);
QVR_AT(FSAMPLE, ergx, 274);
QVR_AT(FSAMPLE, ergy, 278);
QVR_AT(FSAMPLE, ex, 282);
QVR_AT(FSAMPLE, ey, 290);
QVR_AT(FSAMPLE, emajor, 298);
QVR_AT(FSAMPLE, eminor, 306);
// Eight bytes from here reach 322, the asserted size.
QVR_AT(FSAMPLE, eangle, 314);

// c starts right after len, so the text of a longer string runs on from offset 2 past the 3
// declared bytes.
QVR_AT(LSTRING, len, 0);
QVR_AT(LSTRING, c, 2);

QVR_AT(FEVENT, time, 0);
QVR_AT(FEVENT, type, 4);
QVR_AT(FEVENT, read, 6);
QVR_AT(FEVENT, sttime, 8);
QVR_AT(FEVENT, entime, 12);
QVR_AT(FEVENT, hstx, 16);
QVR_AT(FEVENT, hsty, 20);
QVR_AT(FEVENT, gstx, 24);
QVR_AT(FEVENT, gsty, 28);
QVR_AT(FEVENT, sta, 32);
QVR_AT(FEVENT, henx, 36);
QVR_AT(FEVENT, heny, 40);
QVR_AT(FEVENT, genx, 44);
QVR_AT(FEVENT, geny, 48);
QVR_AT(FEVENT, ena, 52);
QVR_AT(FEVENT, havx, 56);
QVR_AT(FEVENT, havy, 60);
QVR_AT(FEVENT, gavx, 64);
QVR_AT(FEVENT, gavy, 68);
QVR_AT(FEVENT, ava, 72);
QVR_AT(FEVENT, avel, 76);
QVR_AT(FEVENT, pvel, 80);
QVR_AT(FEVENT, svel, 84);
QVR_AT(FEVENT, evel, 88);
QVR_AT(FEVENT, supd_x, 92);
QVR_AT(FEVENT, eupd_x, 96);
QVR_AT(FEVENT, supd_y, 100);
QVR_AT(FEVENT, eupd_y, 104);
QVR_AT(FEVENT, eye, 108);
QVR_AT(FEVENT, status, 110);
QVR_AT(FEVENT, flags, 112);
QVR_AT(FEVENT, input, 114);
QVR_AT(FEVENT, buttons, 116);
QVR_AT(FEVENT, parsedby, 118);
// The next field at 128 leaves message eight bytes, the size of a pointer on 64-bit targets; with
// four-byte pointers the checks from headInSpaceX_start on would fail.
QVR_AT(FEVENT, message, 120);
QVR_AT(FEVENT, headInSpaceX_start, 128);
QVR_AT(FEVENT, headInSpaceY_start, 132);
QVR_AT(FEVENT, headInSpaceX_end, 136);
QVR_AT(FEVENT, headInSpaceY_end, 140);
QVR_AT(FEVENT, headInSpaceX_avg, 144);
QVR_AT(FEVENT, headInSpaceY_avg, 148);
QVR_AT(FEVENT, eyeInHeadX_start, 152);
QVR_AT(FEVENT, eyeInHeadY_start, 156);
QVR_AT(FEVENT, eyeInHeadX_end, 160);
QVR_AT(FEVENT, eyeInHeadY_end, 164);
QVR_AT(FEVENT, eyeInHeadX_avg, 168);
QVR_AT(FEVENT, eyeInHeadY_avg, 172);
// Start, end and average each take X, Y and Z in turn, twelve bytes a group, whereas the eyeInHead
// and headInSpace fields above go in X, Y pairs of eight.
QVR_AT(FEVENT, headRotationX_start, 176);
QVR_AT(FEVENT, headRotationY_start, 180);
QVR_AT(FEVENT, headRotationZ_start, 184);
QVR_AT(FEVENT, headRotationX_end, 188);
QVR_AT(FEVENT, headRotationY_end, 192);
QVR_AT(FEVENT, headRotationZ_end, 196);
QVR_AT(FEVENT, headRotationX_avg, 200);
QVR_AT(FEVENT, headRotationY_avg, 204);
QVR_AT(FEVENT, headRotationZ_avg, 208);
QVR_AT(FEVENT, headPositionX_start, 212);
QVR_AT(FEVENT, headPositionY_start, 216);
QVR_AT(FEVENT, headPositionZ_start, 220);
QVR_AT(FEVENT, headPositionX_end, 224);
QVR_AT(FEVENT, headPositionY_end, 228);
QVR_AT(FEVENT, headPositionZ_end, 232);
QVR_AT(FEVENT, headPositionX_avg, 236);
QVR_AT(FEVENT, headPositionY_avg, 240);
QVR_AT(FEVENT, headPositionZ_avg, 244);

QVR_AT(RECORDINGS, time, 0);
QVR_AT(RECORDINGS, sample_rate, 4);
QVR_AT(RECORDINGS, eflags, 8);
QVR_AT(RECORDINGS, sflags, 10);
// From here each field takes one byte, so eye at 18 ends the record at 19; in an array the second
// record's time stands at offset 19, unaligned.
QVR_AT(RECORDINGS, state, 12);
QVR_AT(RECORDINGS, record_type, 13);
QVR_AT(RECORDINGS, pupil_type, 14);
QVR_AT(RECORDINGS, recording_mode, 15);
QVR_AT(RECORDINGS, filter_type, 16);
QVR_AT(RECORDINGS, pos_type, 17);
QVR_AT(RECORDINGS, eye, 18);

}  // namespace qvr
