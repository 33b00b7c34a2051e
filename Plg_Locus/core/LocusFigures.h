// The relay characteristics of one registration on the locus planes: which elements are drawn on
// which plane, their figures in plane units (the settings library's geometry with the locus
// plane's own variants) and the figures built from measured data at the vector dialog's point.
// Every figure shares the plane's scale, pan and zoom. No Qt here.
#pragma once

#include <vector>

#include "ElemConf/core/RelayGeometry.h"
#include "Plg_Locus/core/LocusCore.h"

namespace locus {

// Where the plane's origin lies in window pixels and how many pixels one plane unit is along each
// axis (20 / scale of the axis).
struct Placement {
    int ox = 0;
    int oy = 0;
    double kh = 2.0;
    double kv = 2.0;
};

// The pixels per unit of the plane's axes for the scales in k.
Placement PlaneScales(const LocusSettings& k, int ox, int oy);

struct PlacedFigure {
    int slot = 0;
    int type = 0;
    int colour = 0;
    elemconf::PlaneFigure figure;
};

struct RelayFigures {
    std::vector<PlacedFigure> figures;
    // Elements left out because their reach is 0 (each asks for one beep).
    int beeps = 0;
};

// The figures of registration reg on the plane of k. The measured-data figures take their phasors
// at MeasuredSample(k, range); with an empty range their phasors are zero.
RelayFigures BuildRelayFigures(const plugin::HostView& host, const LocusInputs& in,
                               const LocusSettings& k, int reg, const LocusEnv& env,
                               const LocusRange& range, const Placement& at);

// Appends the figures to a window picture, each in its relay pen: p(h, v) is drawn at
// (ox + trunc(kh h), oy - trunc(kv v)).
void AppendRelayFigures(const RelayFigures& figs, const Placement& at, pic::Picture& out);

}  // namespace locus
