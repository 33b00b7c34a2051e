// What the mapping reads from a channel's fields: its unit, quantity, phase and circuit, and
// whether a digital channel changes state. Nothing outside the mapping includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/Comtrade.h"

namespace comtrade::mapping {

enum Quantity { kNoQuantity = 0, kVoltage = 1, kCurrent = 2 };
enum Phase { kNoPhase = 0, kPhA, kPhB, kPhC, kPhN, kPhAB, kPhBC, kPhCA };

// The code of a channel measured in the file's own unit: neither a voltage or current code nor a
// recorder unit, so that every window measures it as it stands and shows no unit text.
constexpr uint16_t kOwnUnitCode = 2;

struct UnitCode {
    bool known = false;  // a voltage or current unit
    uint16_t code = kOwnUnitCode;
    Quantity quantity = kNoQuantity;
    double factor = 1.0;  // of the file's values to the code's unit (mV: 0.001 to V)
    std::string readAs;   // the unit as the store has it ("kV")
    bool exact = false;   // the text is readAs itself
    // A unit of both sides, secondary over primary ("V/kV", "А/кА"): the side the values are on.
    bool compound = false, secondarySide = false;
};

// The unit a unit text (UTF-8) names: volts and amperes in Latin or Cyrillic letters, any case,
// with or without a prefix (k, m, u or their words), blanks and brackets around it ignored;
// known false for any other.
UnitCode UnitOf(const std::string& utf8);
// The same for a channel whose values are on the side ps names ('P' primary, 'S' secondary): a
// unit of both sides, secondary over primary ("V/kV", "В/кВ", "A/kA", "А/кА"), reads as the unit
// of that side.
UnitCode UnitOnSide(const std::string& utf8, char ps);

// What a channel measures, its phase and the circuit it belongs to (lower case).
struct ChannelClass {
    Quantity quantity = kNoQuantity;
    Phase phase = kNoPhase;
    std::string circuit;
    UnitCode unit;              // as the unit text names it, or as guessed from the name
    bool unitFromName = false;  // the unit text is empty and the name names the quantity
    bool phaseFromName = false;  // the name's mark, of a complete set, gave the phase
    bool lineToLine = false;     // the name holds two phase marks (Uab, U21): no phase
};

// The class of every analog channel of the record, its texts in the code page. The phase comes
// from the ph field where it names phases that differ within the circuit, or where the channel
// is of no three-phase set by its name; else from the name, where three names alike but for
// their marks (a suffix a/b/c, A/B/C, L1/L2/L3, R/S/T or 1/2/3 after I, U or V, in Latin or
// Cyrillic letters, or a phase letter ending a longer token) name A, B and C of one quantity in
// one unit, and the residual's (N, 0, E, G after I, U or V) of such a circuit. The ccbm field
// never gives a phase. A name with two phase marks (Uab, U21, UL1L2) is a line-to-line
// quantity: no phase. The circuit comes from the ccbm field unless it names a phase or a
// quantity's letter, else from the name without its mark.
std::vector<ChannelClass> ClassesOf(const Record& r, const std::string& codePage);

// The store's element code of a class (its quantity and phase).
uint16_t ElemOf(const ChannelClass& c);

// Circuits numbered in order of appearance among the given channels: a channel with a phase
// joins the first circuit of its key that has no channel of its quantity and phase yet (so six
// channels IA IB IC IA IB IC of no named circuit are two circuits). -1 for a channel without a
// phase.
std::vector<int> CircuitNumbers(const std::vector<ChannelClass>& classes,
                                const std::vector<int>& channels);

// True when digital channel k changes state within the data.
bool DigitalChanges(const Data& d, int k);

}  // namespace comtrade::mapping
