/*
 * Holds three fixed name records in UTF-8 and turns them into files in their own code pages.
 * Convert runs iconv once per text, and it is the only place that opens a converter. Cp932Fits and
 * InCodePage both rest on it: the first only asks whether the text converts, and the second stops
 * the program when it does not. WriteForeignRecord puts every name of a record through InCodePage.
 * It writes a COMTRADE .cfg/.dat pair whose .dat holds 400 samples of computed sine waves.
 */
#include "tests/support/ForeignNames.h"

#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/support/ScratchDir.h"

namespace testsupport {

const std::vector<ForeignNames>& ForeignNameRecords() {
    // Built once, on the first call, and returned by reference, so the references callers keep
    // stay valid for the whole run.
    static const std::vector<ForeignNames> records = {
        {"gb18030", "GB18030", "华东电网南京变电站", "2号主变保护装置", "220kV南京线",
         {"220kV南京线A相电压", "220kV南京线B相电压", "220kV南京线C相电压",
          "220kV南京线A相电流", "220kV南京线B相电流", "220kV南京线C相电流"},
         {"断路器跳闸", "重合闸动作"}},
        {"cp1251", "CP1251", "Підстанція Північна 110 кВ", "Терминал защиты линии", "ВЛ-110 Лиман",
         {"Напряжение фазы А шины 110", "Напряжение фазы В шины 110", "Напряжение фазы С шины 110",
          "Ток фазы А линии Лиман", "Ток фазы В линии Лиман", "Ток фазы С линии Лиман"},
         {"Отключение выключателя", "Пуск защиты"}},
        {"latin1", "ISO-8859-1", "Subestação São João", "Relé de proteção", "Linha Açu",
         {"Tensão Fase A", "Tensão Fase B", "Tensão Fase C", "Corrente Fase A", "Corrente Fase B",
          "Corrente Fase C"},
         {"Disjuntor aberto", "Religamento"}},
    };
    return records;
}

std::vector<std::string> AllNames(const ForeignNames& r) {
    // The order is station, device, circuit, six analog names, then two digital names: eleven
    // strings in all.
    std::vector<std::string> out = {r.station, r.device, r.circuit};
    for (const char* n : r.analog) out.push_back(n);
    for (const char* n : r.digital) out.push_back(n);
    return out;
}

namespace {

// The UTF-8 text in the code page; false when it cannot spell a character.
bool Convert(const std::string& utf8, const char* codePage, std::string& out) {
    // A fresh converter is opened and closed on each call. An unknown code page aborts the test
    // program, so a false result only ever means a character the page cannot spell.
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "no code page %s\n", codePage);
        std::abort();
    }
    // The buffer holds four bytes per input byte plus four (a 10-byte text gets 44). It is trimmed
    // afterwards to what iconv actually wrote.
    out.assign(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    // Success needs both no iconv error and every input byte consumed. iconv stops at a character
    // it cannot convert, which leaves inLeft above zero.
    return r != static_cast<size_t>(-1) && inLeft == 0;
}

}  // namespace

// The converted bytes are thrown away; only the verdict is returned.
bool Cp932Fits(const std::string& utf8) {
    std::string bytes;
    return Convert(utf8, "CP932", bytes);
}

std::string InCodePage(const std::string& utf8, const char* codePage) {
    std::string bytes;
    if (!Convert(utf8, codePage, bytes)) {
        std::fprintf(stderr, "%s cannot spell \"%s\"\n", codePage, utf8.c_str());
        std::abort();
    }
    return bytes;
}

std::string WriteForeignRecord(const ForeignNames& r, const std::filesystem::path& dir) {
    const auto cp = [&r](const char* utf8) { return InCodePage(utf8, r.codePage); };
    // First line: station and device in the code page with revision year 1999. Then 8 channels, 6
    // analog and 2 digital.
    std::string cfg = cp(r.station) + "," + cp(r.device) + ",1999\r\n8,6A,2D\r\n";
    static const char* kPhase[3] = {"A", "B", "C"};
    // Each analog line has a number from 1, its name, phase A/B/C from i % 3, the circuit, and kV
    // for the first three channels or A for the rest. The multiplier is 0.01, so a stored 12700
    // reads as 127 kV and a stored 500 as 5 A.
    for (int i = 0; i < 6; ++i)
        cfg += std::to_string(i + 1) + "," + cp(r.analog[i]) + "," + kPhase[i % 3] + "," +
               cp(r.circuit) + "," + (i < 3 ? "kV" : "A") +
               ",0.01,0,0,-32767,32767,2200,100,P\r\n";
    for (int i = 0; i < 2; ++i)
        cfg += std::to_string(i + 1) + "," + cp(r.digital[i]) + ",," + cp(r.circuit) + ",0\r\n";
    // The lines below give 50 Hz, one sample rate of 1000 Hz up to sample 400 (0.4 s), two
    // timestamps 0.1 s apart, ASCII data and a time multiplier of 1.
    constexpr int kRows = 400;
    cfg += "50\r\n1\r\n1000," + std::to_string(kRows) +
           "\r\n01/02/2024,03:04:05.000000\r\n01/02/2024,03:04:05.100000\r\nASCII\r\n1\r\n";
    std::string dat;
    for (int n = 0; n < kRows; ++n) {
        // Rows 100 to 199, that is 0.1 s up to 0.2 s, carry the fault.
        const bool fault = n >= 100 && n < 200;
        // Each row starts with its sample number from 1 and a timestamp in microseconds, 1000 per
        // row.
        dat += std::to_string(n + 1) + "," + std::to_string(n * 1000);
        for (int i = 0; i < 6; ++i) {
            // At 50 Hz and 1000 samples a second a cycle spans 20 rows. Phases B and C lag by 120°
            // and 240°. For example, n = 5, i = 0 gives angle π/2 and the value 12700.
            const double angle = 2 * M_PI * 50 * n / 1000.0 - (i % 3) * 2 * M_PI / 3;
            // Voltages of 127 kV peak, the faulted phase sagging to half; currents of 5 A peak,
            // 50 A in the fault.
            const double peak = i < 3 ? (fault && i == 0 ? 6000 : 12700) : (fault && i == 3 ? 5000 : 500);
            dat += "," + std::to_string(std::lround(peak * std::sin(angle)));
        }
        // Digital channel 1 is set during the fault rows and channel 2 from row 200 on; before row
        // 100 both are 0.
        dat += fault ? ",1,0" : (n >= 200 ? ",0,1" : ",0,0");
        dat += "\r\n";
    }
    // The .dat gets the same stem in the same folder; only the .cfg path is returned.
    const std::filesystem::path path = dir / (std::string(r.tag) + ".cfg");
    WriteFile(path, cfg);
    WriteFile(dir / (std::string(r.tag) + ".dat"), dat);
    return path.string();
}

}  // namespace testsupport
