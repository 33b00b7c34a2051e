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

struct UnitCode {
    bool known = false;
    uint16_t code = 0;
    Quantity quantity = kNoQuantity;
};

// The unit a unit text names (any case, blanks around it ignored); known false for none.
UnitCode UnitOf(const std::string& text);

// The recorder unit code of a unit name: the code the recorder's unit list gives the name, else
// a code of its own (144-255) added to that list, so that the viewer shows the name.
uint16_t RecorderUnitCode(const std::string& name, std::string& why);

// What a channel measures, its phase and the circuit it belongs to (lower case).
struct ChannelClass {
    Quantity quantity = kNoQuantity;
    Phase phase = kNoPhase;
    std::string circuit;
};

// The class of every analog channel of the record.
std::vector<ChannelClass> ClassesOf(const Record& r);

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
