// The smallest and largest sample of runs of an analog buffer, kept in levels of blocks (16
// samples, then 64, 256, ... each block four of the level below), so that the extremes of a long
// run of samples cost a few reads per level instead of one read per sample.
//
// The store's analog buffers have one set of levels each, owned here: AnalogEnvelope(c) brings
// channel c's levels up to date when its samples changed since they were last built. Every writer
// of Store().Analog marks its change with NoteAnalogSamplesChanged; the store's own bookkeeping
// (ClearChannelBufferFrom, NoteChannelBufferWritten, NoteRecordLengths, the new document) does it
// for the loaders.
#pragma once

#include <cstdint>
#include <vector>

// Smallest and largest of the n > 0 samples v[0, n).
void MinMaxOfSamples(const int16_t* v, int n, int& lo, int& hi);

class SampleEnvelope {
public:
    // Builds the levels over buf[0, n) (n clamped at 0).
    void Build(const int16_t* buf, int n);
    // The length the levels were built for.
    int Size() const { return n_; }
    // Smallest and largest of buf[a, b), 0 <= a < b <= Size(), buf the buffer the levels were
    // built from (its samples outside the whole blocks of the run are read, the others not).
    void MinMax(const int16_t* buf, int a, int b, int& lo, int& hi) const;

    static constexpr int kBlockShift = 4;  // first level: blocks of 16 samples
    static constexpr int kFanShift = 2;    // each level: blocks of 4 of the level below

private:
    // MinMax by the levels for any run (kept out of the common case's way).
    [[gnu::noinline]] void MinMaxAnyRun(const int16_t* buf, int a, int b, int& lo, int& hi) const;

    struct Extremes {
        int16_t lo, hi;
    };
    std::vector<std::vector<Extremes>> levels_;
    int n_ = 0;
};

// The levels of the store's analog buffer c (0-15) over the whole buffer; nullptr for another c.
const SampleEnvelope* AnalogEnvelope(int c);
// Analog channel c's samples in the store changed (c outside 0-15: every channel's).
void NoteAnalogSamplesChanged(int c = -1);
// A number that changes with every NoteAnalogSamplesChanged that names channel c (0-15): what is
// worked out from the channel's samples and kept holds while it stays the same.
unsigned AnalogSamplesVersion(int c);
