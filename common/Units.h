// Channel unit codes: factors, display units and the recorder's own unit names.
// Codes: 0 V, 1 A, 2 a unit of its own (values as their source gives them, shown without a unit
// text), 65 mA, 113 mA (scaled), 128 kV, 129 kA; 144-255 are recorder units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/OscLayout.h"

// The recorder's name of unitCode, from the unit-name list of the recorder software's registry
// keys ("...\\UnitName" values "Unit0", "Unit1", ... naming values under "...\\UnitCode" that
// hold the code in hex). Empty when no name carries the code.
std::string GetUnitNameByCode(uint16_t unitCode);

// The whole unit-name list in that order, each name with its code (a name without a readable
// code left out): the name of a code is that of its first entry, as GetUnitNameByCode gives it,
// for a caller that names many channels at once.
struct RecorderUnit {
    uint16_t code;
    std::string name;
};
std::vector<RecorderUnit> RecorderUnitList();

// Adds unitName under unitCode to the recorder's unit list (the next free "UnitN" value and its
// code); false when the settings store refuses it.
bool AddUnitName(uint16_t unitCode, const std::string& unitName);

// The factor that turns a channel's physical value into base units: 113 gives 0.001; 128 and 129
// give 1000.0; every other code 1.0. milliAmps65 set (the locus and impedance plug-ins' rule)
// also gives 0.001 for code 65.
double GetUnitFactor(uint16_t unitCode, bool milliAmps65 = false);

// The value to show for x in a channel of unitCode, and its unit text (a row of the language
// table in the given language, CP932). flagDispMa is the feature flag "Flag_Disp_mA" being 1,
// settingDispMa the viewer's mA display option being 1; currents below 1 A show in mA only when
// both are on.
double FormatValueWithUnit(uint16_t unitCode, double x, std::string& unitText, int language,
                           bool flagDispMa, bool settingDispMa);

// The channel takes part in phase work: false when the low byte of its kind (`type`) is 17, a DC
// channel such as a battery voltage (the converter writes 0x211 for it), or its unit code is a
// recorder unit (144-255). It takes the whole channel record, so that no caller can hand it the
// 16-bit kind where the low byte is meant.
bool IsPhaseUsableChannel(const OscChannelRecord& channel);
