// COMTRADE records of other makers whose names are written in their own code pages: a Chinese
// recorder's (GB18030), a Russian and Ukrainian relay's (CP1251) and a Portuguese one's (Latin-1).
// Each has a station, a device, a circuit, three voltages and three currents of one line (a
// phase-a fault from the fifth cycle on) and two digital channels; their names are longer than
// code page 932 keeps or have characters it cannot spell, yet fit the viewer's name columns.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ForeignNames {
    const char* tag;       // file name stem
    const char* codePage;  // the code page the file is written in (an iconv name)
    const char* station;   // every text in UTF-8
    const char* device;
    const char* circuit;
    const char* analog[6];   // Va, Vb, Vc, Ia, Ib, Ic
    const char* digital[2];
};

// The three records.
const std::vector<ForeignNames>& ForeignNameRecords();

// Every name of the record as people read it: station, device, circuit, analog and digital
// channel names.
std::vector<std::string> AllNames(const ForeignNames& r);

// Whether code page 932 spells every character of the UTF-8 text (iconv, on its own).
bool Cp932Fits(const std::string& utf8);

// The UTF-8 text in the code page (iconv); characters it cannot spell stop the test.
std::string InCodePage(const std::string& utf8, const char* codePage);

// Writes <dir>/<tag>.cfg and .dat (ASCII, 1000 Hz at 50 Hz, 0.4 s) and returns the .cfg's path.
std::string WriteForeignRecord(const ForeignNames& r, const std::filesystem::path& dir);

}  // namespace testsupport
