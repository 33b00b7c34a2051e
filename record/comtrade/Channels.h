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
};

// The unit a unit text (UTF-8) names: volts and amperes in Latin or Cyrillic letters, any case,
// with or without a prefix (k, m, u or their words), blanks and brackets around it ignored;
// known false for any other.
UnitCode UnitOf(const std::string& utf8);

// What a channel measures, its phase and the circuit it belongs to (lower case).
struct ChannelClass {
    Quantity quantity = kNoQuantity;
    Phase phase = kNoPhase;
    std::string circuit;
    UnitCode unit;              // as the unit text names it, or as guessed from the name
    bool unitFromName = false;  // the unit text is empty and the name names the quantity
    bool phaseFromName =
        false;  // the ph field is empty or the same on every channel of the circuit
};

// The class of every analog channel of the record, its texts in the code page. The phase comes
// from the ph field where it tells the channels of a circuit apart, else from a ccbm field that
// names a phase, else from the name (a suffix a/b/c, A/B/C, L1/L2/L3, R/S/T, 1/2/3, N after
// I, U or V, in Latin or Cyrillic letters); the circuit from the ccbm field, else from the name
// without its phase.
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
