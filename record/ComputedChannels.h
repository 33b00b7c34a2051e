// What every measurement works on, derived from the loaded channels: the common time axis
// (StartIndex, CommonLength), the ten phase sets with their names and the selected sets, and the
// computed channels (slots 0-5: Vab Vbc Vca Iab Ibc Ica, slot 6 reserved, slot 7 the residual
// voltage Va + Vb + Vc). All of it is rebuilt, never edited in place.
#pragma once

#include <cstdint>

constexpr int kComputedResidualSlot = 7;
constexpr int kComputedReservedSlot = 6;

// Rebuilds StartIndex, CommonLength, Disp.Start and Disp.End from the stored channels' Length and
// DispOffset; returns the smallest start offset m. Channel values from a file are bounded here:
// every StartIndex lies in 0..kMaxSamples and StartIndex[c] + CommonLength <= kMaxSamples for every
// channel with data, and CommonLength is never negative.
int32_t AlignChannelStarts();

// Rebuilds all ten phase sets, their names and Disp.SouIndex from the 16 analog channel records.
void BuildPhaseSetsFromChannels();

// Computed slots 0-5 from the selected voltage and current sets.
void BuildLineToLineChannels();

// Computed slot 7: the residual voltage of the selected voltage set.
void BuildResidualChannel();

// Both of the above for a record a reader has just put in the store, each stored channel's mark
// left at the end of what the reader wrote (the samples past it are zero). The builds stop
// there, not at the header's Length, which may claim far more samples than the file held; the
// marks are then raised to the record's time axis as the two builds above leave them.
void BuildComputedChannelsOfReadRecord();
