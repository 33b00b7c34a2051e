#include "viewer/core/ComtradeRoad.h"

#include "platform/Encoding.h"

namespace viewer {

std::string SelectionRefusal(int analog, int digital) {
    if (analog > kSelectableAnalog) return kMsgTooManyAnalog;
    if (digital > kSelectableDigital) return kMsgTooManyDigital;
    if (analog < 1) return kMsgNoAnalog;
    return {};
}

std::vector<std::string> SelectionCells(const comtrade::ChannelRow& row) {
    return {std::to_string(row.number), row.name, row.phase, row.circuit, row.unit, row.range};
}

const std::vector<std::string>& SelectionColumns() {
    static const std::vector<std::string> c = {"No.",     "Name", "Phase",
                                               "Circuit", "Unit", "Range"};
    return c;
}

std::vector<std::string> ImportNoteLines(const comtrade::ImportInfo& info) {
    std::vector<std::string> out;
    if (!info.fromComtrade) return out;
    out.push_back("COMTRADE " + std::to_string(info.revision) + ": " + info.path);
    auto field = [&](const char* label, const std::string& value) {
        if (!value.empty()) out.push_back(std::string(label) + value);
    };
    field("Start: ", info.startStamp);
    field("Trigger: ", info.triggerStamp);
    field("Time code: ", info.timeCode);
    field("Local code: ", info.localCode);
    field("Time quality: ", info.tmqCode);
    if (info.leapSecond != 0) out.push_back("Leap second: " + std::to_string(info.leapSecond));
    if (!info.notes.empty()) {
        out.emplace_back();
        for (const std::string& n : info.notes) out.push_back("- " + n);
    }
    auto text = [&](const char* title, const std::string& body) {
        if (body.find_first_not_of(" \t\r\n\x1a") == std::string::npos) return;
        out.emplace_back();
        out.emplace_back(title);
        size_t at = 0;
        while (at <= body.size()) {
            size_t end = body.find('\n', at);
            if (end == std::string::npos) end = body.size();
            std::string line = body.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
            at = end + 1;
        }
        while (!out.empty() && out.back().find_first_not_of(" \t\x1a") == std::string::npos)
            out.pop_back();
    };
    text("Header:", info.header);
    text("Information:", info.information);
    return out;
}

bool ImportNotesWanted(const comtrade::ImportInfo& info) {
    return info.fromComtrade && !info.notes.empty();
}

std::vector<std::string> WrapCp932(const std::string& line, double width, const pic::Font& font,
                                   const pic::TextMeasure& measure) {
    std::vector<std::string> out;
    std::string rest = line;
    while (measure.Width(font, rest) > width) {
        // The longest head that fits, ending between characters.
        size_t fit = 0, at = 0;
        size_t lastBlank = std::string::npos;
        while (at < rest.size()) {
            const size_t step =
                platform::IsCp932LeadByte(static_cast<unsigned char>(rest[at])) &&
                        at + 1 < rest.size()
                    ? 2
                    : 1;
            if (measure.Width(font, std::string_view(rest).substr(0, at + step)) > width) break;
            at += step;
            fit = at;
            if (rest[at - 1] == ' ') lastBlank = at;
        }
        if (fit == 0) {  // not even one character fits: it goes alone
            fit = platform::IsCp932LeadByte(static_cast<unsigned char>(rest[0])) && rest.size() > 1
                      ? 2
                      : 1;
        } else if (lastBlank != std::string::npos && lastBlank < rest.size() &&
                   rest[fit] != ' ') {
            fit = lastBlank;  // the word that does not fit starts the next piece
        }
        std::string head = rest.substr(0, fit);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        out.push_back(head);
        size_t next = fit;
        while (next < rest.size() && rest[next] == ' ') ++next;
        rest.erase(0, next);
        if (rest.empty()) return out;
    }
    out.push_back(rest);
    return out;
}

pic::Picture BuildImportNotesPicture(const std::vector<std::string>& cp932Lines, double width,
                                     const pic::Font& font, const pic::TextMeasure& measure,
                                     double& height) {
    constexpr double kMargin = 4;
    pic::Picture p;
    p.SetFont(font);
    p.SetPen(pic::kBlack);
    const double lineHeight = measure.LineHeight(font);
    const double inner = width - 2 * kMargin;
    double y = kMargin;
    for (const std::string& line : cp932Lines) {
        // A note ("- ...") hangs its wrapped lines under its text.
        const bool note = line.rfind("- ", 0) == 0;
        const double indent = note ? measure.Width(font, "- ") : 0;
        bool first = true;
        for (const std::string& piece :
             WrapCp932(note ? line.substr(2) : line, inner - indent, font, measure)) {
            if (note && first)
                p.Text(kMargin, y, "- " + piece);
            else if (!piece.empty())
                p.Text(kMargin + indent, y, piece);
            first = false;
            y += lineHeight;
        }
    }
    height = y + kMargin;
    return p;
}

}  // namespace viewer
