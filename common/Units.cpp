/*
 * Reads and extends the recorder's unit-name list in the settings store, and maps channel unit
 * codes to scale factors and display texts. The list spans two keys. "UnitN" values under the name
 * key hold names in order, and each name is a value under the code key holding its code in hex.
 * ForEachUnitName walks this list for both lookups, stopping at the first missing N. AddUnitName
 * writes a new pair at that first free N.
 */
#include "common/Units.h"

#include <cmath>
#include <cstdio>

#include "common/LangText.h"
#include "common/RegAccess.h"
#include "platform/Registry.h"

namespace {
const char kUnitNameKey[] =
    "Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitName";
const char kUnitCodeKey[] =
    "Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitCode";
constexpr size_t kUnitTextSize = 128;
}  // namespace

namespace {

// Hands visit each name of the unit list with its code, in the list's order, up to the first
// missing "UnitN" value (a name without a readable code is passed over); stops early when visit
// returns true.
template <class Visit>
void ForEachUnitName(Visit visit) {
    // Only reads: a lookup must not create the unit keys in the settings store.
    const std::string names = CRegAccess().FullKey(kUnitNameKey);
    const std::string codes = CRegAccess().FullKey(kUnitCodeKey);
    for (int i = 0;; ++i) {
        char valueName[32];
        std::snprintf(valueName, sizeof valueName, "Unit%d", i);
        std::string name;
        if (!platform::RegQueryStringBounded(names, valueName, kUnitTextSize, name)) return;
        std::string codeText;
        // A name with no code value is skipped, but the walk goes on to the next UnitN.
        if (!platform::RegQueryStringBounded(codes, name, kUnitTextSize, codeText)) continue;
        unsigned short code = 0;
        // Reads at most two hex digits, so "4F" gives 79. Text that does not start with a hex
        // digit skips the name.
        if (std::sscanf(codeText.c_str(), "%02hX", &code) != 1) continue;
        if (visit(std::move(name), static_cast<uint16_t>(code))) return;
    }
}

}  // namespace

std::string GetUnitNameByCode(uint16_t unitCode) {
    std::string found;
    ForEachUnitName([&](std::string name, uint16_t code) {
        if (code != unitCode) return false;
        found = std::move(name);
        return true;
    });
    return found;
}

std::vector<RecorderUnit> RecorderUnitList() {
    std::vector<RecorderUnit> list;
    ForEachUnitName([&](std::string name, uint16_t code) {
        list.push_back({code, std::move(name)});
        return false;
    });
    return list;
}

bool AddUnitName(uint16_t unitCode, const std::string& unitName) {
    const std::string names = CRegAccess().FullKey(kUnitNameKey);
    const std::string codes = CRegAccess().FullKey(kUnitCodeKey);
    int i = 0;
    for (std::string existing;; ++i) {
        char valueName[32];
        std::snprintf(valueName, sizeof valueName, "Unit%d", i);
        // i stops at the first missing UnitN. Existing names are not compared, so adding a name
        // twice gives it a second entry.
        if (!platform::RegQueryStringBounded(names, valueName, kUnitTextSize, existing)) break;
    }
    char valueName[32], codeText[8];
    std::snprintf(valueName, sizeof valueName, "Unit%d", i);
    std::snprintf(codeText, sizeof codeText, "%02X", unitCode);
    // The code value is written first, so a name entry is only added once its code went in.
    return platform::RegSetString(codes, unitName, codeText) &&
           platform::RegSetString(names, valueName, unitName);
}

double GetUnitFactor(uint16_t unitCode, bool milliAmps65) {
    switch (unitCode) {
        case 113: return 0.001;
        case 128:
        case 129: return 1000.0;
        case 65: return milliAmps65 ? 0.001 : 1.0;
        default: return 1.0;
    }
}

double FormatValueWithUnit(uint16_t unitCode, double x, std::string& unitText, int language,
                           bool flagDispMa, bool settingDispMa) {
    int text = 5;
    double v = x;
    switch (unitCode) {
        case 0:
        case 128:
            // From a magnitude of 1000 up, the value is divided by 1000 and takes text 9, so 1500
            // shows as 1.5.
            if (std::fabs(x) >= 1000.0) {
                v = x / 1000.0;
                text = 9;
            } else {
                text = 7;
            }
            break;
        case 1:
        case 129:
            text = 6;
            // A current shows in mA only with both flags set and a magnitude under 1, so 0.25
            // shows as 250.
            if (flagDispMa && settingDispMa && std::fabs(x) < 1.0) {
                v = x * 1000.0;
                text = 229;
            }
            break;
        case 65: text = 229; break;
        case 113:
            text = 6;
            if (std::fabs(x) < 1.0) {
                v = x * 1000.0;
                text = 229;
            }
            break;
        default: break;
    }
    unitText = GetLangText(language, text);
    return v;
}

bool IsPhaseUsableChannel(const OscChannelRecord& channel) {
    // Only the low byte is compared, so kinds 0x211 and 0x011 are both left out.
    if ((channel.type & 0xFF) == 17) return false;
    return !(channel.Unit >= 144 && channel.Unit <= 255);
}
