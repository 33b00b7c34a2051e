// The fault-time search: on the voltage channels, the first sample whose one-cycle RMS falls below
// 95 % of its healthy value (the fault start), the lowest point and the recovery; cursors 0, 1
// and 2 go there. Also the texts of the result box and of the fault-start window.
#pragma once

#include <cstdint>
#include <string>

#include "common/Picture.h"
#include "plugin/HostView.h"
#include "record/RecordStore.h"

namespace measure {

// The last search's result on the record held; channel 16 = none, times 0. Every record loaded
// starts with none searched.
struct FaultTimeResult {
    int32_t channel = 16;
    double start = 0;  // msec (cycles when Setting.SecondCycle is 1)
    double recovery = 0;
    double lowest = 0;
    bool searched = false;  // a search ran on this record
    // A record read from COMTRADE: the search looked first at the disturbance that holds the
    // recorder's trigger; atTrigger tells whether the fault reported is that one (else it is an
    // earlier dip, nothing being found at the trigger).
    bool triggerSought = false;
    bool atTrigger = false;
    int32_t trigger = -1;                // the trigger sample
    const RecordStore* store = nullptr;  // the store searched
};
FaultTimeResult& LastFaultTime();

// Root mean square of the raw samples (counts) over the samples-per-cycle samples ending at
// position p of analog channel c; 0 for c outside 0-15 or a window outside the buffer.
double CycleRms(const RecordStore& st, int32_t p, int c);

// The sample whose one-cycle RMS is each channel's healthy reference and where the scan begins:
// trunc(sampling frequency x Flag_TimeOfRefVal), at least one cycle in. A record read from
// COMTRADE often keeps only a few cycles before its trigger, so there it is also no later than
// one cycle before the trigger.
int64_t FaultReferenceSample(const RecordStore& st);
// The configured reference sample of a record in the store, moved to no later than one cycle
// before its trigger where the record was read from COMTRADE (and then at least one cycle in);
// a native record's is returned as it is. The fault search and the RMS list both take it.
int64_t ReferenceBeforeTrigger(int64_t configured, int64_t triggerSample, int64_t perCycle);

// Runs the search on the store: 1 when a fault was found (cursors 0-2 set, LastFaultTime()
// filled), 0 otherwise (cursors untouched). Never reads past the common time axis.
//
// A fault is sought only where its line is energised: where every voltage and current of a
// voltage channel's line (its phase set's channels; the main current set's where its own set has
// no current) lies below the noise floor of the phase work, the line is dead, so the breaker has
// cleared it: the disturbance ends there, and no start or lowest point is taken from a one-cycle
// window within a cycle of such a stretch. A line without any current channel cannot be told dead
// from a fault that takes its voltage to nothing: it counts as energised throughout. On a record
// read from COMTRADE the disturbance that holds the trigger (begun at the drop nearest before it,
// or within a cycle after it, the one-cycle RMS lagging the inception) is taken on every channel
// first; the first dip of the record only where none of them has a lowest point there.
int FindFaultTime(RecordStore& st);

// The search after a record is shown. Where it finds nothing on a record read from COMTRADE,
// cursor 1 goes to the record's trigger, at least one cycle in (and inside the common time
// axis), so that every window measures at once; the other cursors stay. Returns the search's
// result.
int FaultSearchOnOpen(RecordStore& st);

// The result box text (id 1084) of the last search (channel 1-based).
std::string FaultTimeBoxText(const FaultTimeResult& r, int secondCycle);

// The fault-start window ("Fault Time and RMS Value"): fault duration, lowest-point time and
// every analog channel's RMS at cursor 1. Where the last search on the record found nothing, a
// line says so (and where cursor 1 stands) in place of the duration and the lowest point; on a
// record read from COMTRADE a note beside them names the recorder's trigger and tells whether the
// fault shown is the disturbance there.
pic::Picture BuildFaultStartPicture(const plugin::HostView& host);

}  // namespace measure
