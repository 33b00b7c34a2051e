#include "record/OscFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/MessageSink.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"
#include "platform/Paths.h"
#include "record/ByteStream.h"
#include "record/ComputedChannels.h"
#include "record/Csv.h"
#include "record/DocPaths.h"
#include "record/Memo.h"
#include "record/Parameter.h"
#include "record/RecordStore.h"
#include "record/Report.h"
#include "record/RichMemo.h"

const std::string& OldMemoNotice() {
    static const std::string text = platform::Utf8ToCp932(
        "古いメモが入っています。上書き保存を実行すると、\n"
        "古いバージョンのソフトでメモが表示できなくなります。");
    return text;
}

const std::string& TruncatedFileNotice(int language) {
    static const std::string japanese = platform::Utf8ToCp932(
        "ファイルが途中で終わっています。\n"
        "欠けている部分は 0 として読み込みました。");
    static const std::string english =
        "The file ends before all of its data.\n"
        "Its missing part has been read as zero.";
    return language == 0 ? japanese : english;
}

namespace {

// True when the file ends before a block its directory names: the block starts at or past the
// end, or, for the channel block and the blocks of fixed size, runs past it. Those bytes were
// read as zero.
bool EndsEarly(const OscDirectory& dir, int length, size_t size) {
    auto cut = [&](int entry, size_t bytes) {
        const uint32_t at = dir.Offset[entry];
        return at != kBlockAbsent && (at >= size || bytes > size - at);
    };
    size_t channelBytes = 0;
    for (int c = 0; c < kStoredChannels; ++c)
        channelBytes += sizeof(OscChannelRecord) + ChannelBlockBytes(c, length);
    return cut(kBlockChannels, channelBytes) || cut(kBlockRelays, kRelayBlockSize) ||
           cut(kBlockPhaseTables, kZeroSeqTableSize) || cut(kBlockView, kViewBlockSize) ||
           cut(kBlockParameters, 1) || cut(kBlockOldMemo, 1) || cut(kBlockMemo, 1) ||
           cut(kBlockLineConst, 1) || cut(kBlockReport, 1) || cut(kBlockRichMemo, 1);
}

constexpr size_t kDumpLineMax = 255;
constexpr int kClearAnalogOnLoad = 4000;
constexpr int kClearDigitalOnLoad = 250;

std::string Line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* fmt, ...) {
    char buf[kDumpLineMax + 1];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string DateText(const uint8_t* d, int sub, int dateFormat) {
    if (dateFormat == 1)
        return Line("%02X%02X/%02X/%02X %02X:%02X:%02X.%04d", d[0], d[1], d[2], d[3], d[4], d[5],
                    d[6], sub);
    return Line("%02X/%02X/%02X%02X %02X:%02X:%02X.%04d", d[3], d[2], d[0], d[1], d[4], d[5], d[6],
                sub);
}

}  // namespace

size_t ChannelBlockBytes(int channel, int32_t length) {
    const size_t n = static_cast<size_t>(ClampLength(length));
    return channel < kAnalogChannels ? 2 * n : 2 * ((n + 15) / 16);
}

std::vector<std::string> BuildTraceDump(const OscFileHeader& h, const OscChannelRecord* records,
                                        double frequency, int dateFormat) {
    using platform::FixedStr;
    std::vector<std::string> out;
    out.reserve(21 + 5 * kStoredChannels);
    out.push_back(Line("Identification information:Dist=[%04X]", h.Dist));
    out.push_back(Line("Version=[%04X]", h.Version));
    out.push_back(Line("Comment=[%s]", FixedStr(h.Comment).c_str()));
    out.push_back("Triggering time=[" +
                  DateText(h.Date, SubSecondOf(h.DataSample, frequency), dateFormat) + "]");
    out.push_back(Line("Triggering time sample:DataSample=[%d]", h.DataSample));
    out.push_back(Line("Substation No.:GMENo[%02X %02X %02X %02X]", h.GMENo[0], h.GMENo[1],
                       h.GMENo[2], h.GMENo[3]));
    out.push_back(Line("ATCName=[%s]", FixedStr(h.ATCName).c_str()));
    out.push_back(Line("SSName=[%s]", FixedStr(h.SSName).c_str()));
    out.push_back(Line("GroupName=[%s]", FixedStr(h.GroupName).c_str()));
    out.push_back(Line("Dumy=[%02X]", h.Dumy));
    out.push_back(Line("Data Length:Length=[%d]", h.Length));
    out.push_back(Line("Sample frequency:Sample=[%d]", h.Sample));
    out.push_back(Line("Cycle:Cyc=[%d]", h.Cyc));
    out.push_back(Line("Trigger factor:Factor=[%02X %02X %02X %02X]", h.Factor[0], h.Factor[1],
                       h.Factor[2], h.Factor[3]));
    out.push_back(Line("ACch.=[%d] DCch=[%d]", h.ACch, h.DCch));
    out.push_back(Line("Group number:GroupNo=[%02X]", h.GroupNo));
    out.push_back(Line("Priority:Pri=[%02X]", h.Pri));
    out.push_back(Line("Pre-trigger time:PreTime=[%d]", h.PreTime));
    out.push_back(Line("Merged flag:GouseiFlag=[%d]", h.GouseiFlag));
    out.push_back(Line("Pre-trigger sample:PreSample=[%d]", h.PreSample));
    out.push_back(Line("Dumy=[%02X %02X %02X %02X %02X %02X]", h.Dumy2[0], h.Dumy2[1], h.Dumy2[2],
                       h.Dumy2[3], h.Dumy2[4], h.Dumy2[5]));
    for (int c = 0; c < kStoredChannels; ++c) {
        const OscChannelRecord& r = records[c];
        std::string first = Line("type=[%x],GPSSync=[%x],Date=[", r.type, r.GPSSync);
        first += DateText(r.Date, SubSecondOf(r.DataSample, r.Sample), dateFormat) + "]";
        if (first.size() > kDumpLineMax) first.resize(kDumpLineMax);
        out.push_back(std::move(first));
        out.push_back(Line("DataSample=[%d],Name=[%s],Element=[%s]", r.DataSample,
                           FixedStr(r.Name).c_str(), FixedStr(r.Element).c_str()));
        const double width = r.Width, calib = r.Calib, hosei = r.Hosei, conv = r.Conv;
        const double offset = r.Offset;
        out.push_back(Line("Elem=[%d],Line=[%d],Unit=[%d],Width=[%lf],Calib=[%lf],RatioOsc=[%d]",
                           r.Elem, r.Line, r.Unit, width, calib, r.RatioOsc));
        out.push_back(
            Line("Hosei=[%lf],Sample=[%d],Cyc=[%d],Length=[%d],DispOffset=[%d],"
                 "color=[%d],Pole=[%d],Conv=[%lf],Crc=[%d]",
                 hosei, r.Sample, r.Cyc, r.Length, r.DispOffset, r.color, r.Pole, conv, r.Crc));
        out.push_back(Line("Offset=[%lf] Dummy[%02X %02X %02X %02X]", offset, r.Dummy[0],
                           r.Dummy[1], r.Dummy[2], r.Dummy[3]));
    }
    return out;
}

bool& ViewRestoreRequested() {
    static bool requested = false;
    return requested;
}

OscFileReader::OscFileReader(MessageSink& sink, std::function<void(const std::string&)> trace)
    : m_sink(sink), m_trace(std::move(trace)) {}

bool ReadWholeFile(const std::string& nativePath, std::vector<uint8_t>& out) {
    return platform::ReadWholeFile(nativePath, out);
}

bool OscFileReader::LoadFile(const std::string& nativePath) {
    // The bytes go into an uninitialised buffer: a record file is read once and parsed in place.
    // No more is read than the largest record file: a larger file is refused without being read
    // (or held) whole.
    platform::ByteBuffer bytes;
    std::string cause;  // why the file could not be read, taken before errno changes
    if (!platform::ReadWholeFile(nativePath, bytes, kMaxRecordFileBytes + 1))
        cause = platform::FailureCause(errno);
    else if (bytes.size() > kMaxRecordFileBytes)
        cause = platform::kCauseTooLarge;
    if (!cause.empty()) {
        m_sink.Show("Cannot open the file\n" +
                    platform::Utf8ToCp932(platform::FileFailure(nativePath, cause)));
        return false;
    }
    return Load(bytes.data(), bytes.size());
}

bool OscFileReader::Load(const uint8_t* data, size_t size) {
    m_wasCsv = false;
    uint16_t words[2] = {0, 0};
    if (size >= 4) std::memcpy(words, data, sizeof words);
    if (size >= 4 && words[0] == kCsvWord0 && words[1] == kCsvWord1) {
        m_wasCsv = true;
        return LoadCsv(data, size);
    }
    if (size < 4 || words[0] != kDist || words[1] != kVersion) {
        m_sink.Show("Irregular file");
        return false;
    }
    return LoadOsc(data, size);
}

void FinishRecordFromText() {
    RecordStore& s = Store();
    // A new record: nothing of the previous one's optional blocks stays.
    ViewRestoreRequested() = false;
    ClearPerRecordBlocks();
    std::memset(&s.LineConstHead, 0, sizeof s.LineConstHead);
    s.LineConstHead.total = sizeof(LineConstHeader);
    s.Setting.LineConstCount = 0;
    for (int k = 0; k < kComputedChannels; ++k) s.Channels[kStoredChannels + k].Length = 0;
    s.Disp.KisekiFirst = 1;
    BuildPhaseSetsFromChannels();
    RebuildPhaseSets(0);
    AlignChannelStarts();
    s.Setting.bModified = 0;
    s.Disp.FileExist = 1;
}

bool OscFileReader::LoadCsv(const uint8_t* data, size_t size) {
    if (!ReadCsvRecord(data, size, m_sink)) return false;
    FinishRecordFromText();
    return true;
}

bool OscFileReader::LoadOsc(const uint8_t* data, size_t size) {
    // Everything that refuses the file is checked before the store changes.
    if (size < kOscHeaderAndDirectory) {
        m_sink.Show("Irregular file");
        return false;
    }
    OscFileHeader header;
    std::memcpy(&header, data, sizeof header);
    if (header.Length < 0 || header.Length > kMaxSamples) {
        m_sink.Show("Irregular file");
        return false;
    }
    OscDirectory dir;
    std::memcpy(&dir, data + sizeof header, sizeof dir);
    // A block is present when its entry is set and it starts inside the file.
    auto present = [&](int entry) {
        return dir.Offset[entry] != kBlockAbsent && dir.Offset[entry] < size;
    };

    RecordStore& s = Store();
    ByteReader in(data, size);

    // What the previous record may have written, before its lengths change; past the marks the
    // buffers are zero already, so each clear below stops there. A file with a channel block
    // writes every buffer whole below (its samples, then zero to the mark), so only a file
    // without one has the heads of the buffers cleared here.
    NoteRecordLengths();
    if (!present(kBlockChannels)) {
        for (int c = 0; c < kAnalogChannels; ++c) {
            const int32_t n = std::min(kClearAnalogOnLoad, s.InUse[c]);
            if (n > 0) std::memset(s.Analog[c], 0, n * sizeof(int16_t));
        }
        for (int d = 0; d < kDigitalChannels; ++d) {
            const int32_t n = std::min(kClearDigitalOnLoad, s.InUse[kAnalogChannels + d]);
            if (n > 0) std::memset(s.Digital[d], 0, n * sizeof(uint16_t));
        }
    }
    ClearPerRecordBlocks();
    ViewRestoreRequested() = false;

    s.Header = header;
    s.Directory = dir;
    const int length = ClampLength(header.Length);

    if (present(kBlockChannels)) {
        in.Seek(dir.Offset[kBlockChannels]);
        for (int c = 0; c < kStoredChannels; ++c) {
            OscChannelRecord& r = s.Channels[c];
            in.Read(&r, sizeof r);
            // The samples the file holds (a last odd byte as the low byte of its sample), then
            // zero to the end of the buffer, as if the whole buffer had been cleared first.
            const size_t held = std::min(ChannelBlockBytes(c, length), in.Left());
            const size_t elements = (held + 1) / 2;
            if (c < kAnalogChannels) {
                in.Read(s.Analog[c], 2 * elements);
                s.Disp.SrcLine[c] = r.Line;
            } else {
                in.Read(s.Digital[c - kAnalogChannels], 2 * elements);
            }
            ClearChannelBufferFrom(c, static_cast<int32_t>(elements));
        }
        s.SamplesPerCycle = header.Cyc;
        s.SamplingFrequency = header.Sample;
        s.Disp.KisekiFirst = 1;
        if (s.Setting.Flag_DataDump == 1 && m_trace) {
            for (const std::string& line :
                 BuildTraceDump(s.Header, s.Channels, s.SamplingFrequency, s.DateFormat))
                m_trace(line);
        }
        for (int c = 0; c < kStoredChannels; ++c) {
            if (!std::isfinite(static_cast<double>(s.Channels[c].Conv))) s.Channels[c].Conv = 1.0;
        }
        BuildPhaseSetsFromChannels();
    }

    if (present(kBlockRelays)) {
        in.Seek(dir.Offset[kBlockRelays]);
        in.Read(s.Relay, sizeof s.Relay);
        in.Read(s.RelayName, sizeof s.RelayName);
    }

    AlignChannelStarts();

    s.k_para.Kdisp = -1;
    s.k_para.KdispValid = 0;
    if (present(kBlockParameters)) {
        const size_t at = dir.Offset[kBlockParameters];
        CParameter parameter;
        parameter.Restore(data + at, size - at, ParameterKeys());
        SanitizeRestoredState();
        if (s.k_para.Kdisp != -1) s.k_para.KdispValid = 1;
        ViewRestoreRequested() = true;
    }

    // Both lists are clear: the per-record clear above emptied them, or they were made just now.
    CMemo& memos = GetMemoList();
    CBothArrow& arrows = GetArrowList();
    memos.PointAtScale(&s.Disp.X_Width, &s.Disp.Y_Width);
    arrows.PointAtScale(&s.Disp.X_Width, &s.Disp.Y_Width);
    if (present(kBlockMemo)) {
        in.Seek(dir.Offset[kBlockMemo]);
        if (memos.LoadSection(in) == 1) arrows.LoadSection(in);
    } else if (present(kBlockOldMemo)) {
        in.Seek(dir.Offset[kBlockOldMemo]);
        OldMemoBlock old;
        in.Read(&old, sizeof old);
        MemoSection section;
        ConvertOldMemoBlock(section, old);
        memos.ApplySection(section);
        m_sink.Show(OldMemoNotice());
    }

    std::memset(&s.LineConstHead, 0, sizeof s.LineConstHead);
    s.LineConstHead.total = sizeof(LineConstHeader);
    s.Setting.LineConstCount = 0;
    if (present(kBlockLineConst)) {
        const size_t at = dir.Offset[kBlockLineConst];
        LineConstHeader head;
        in.Seek(at);
        in.Read(&head, sizeof head);
        // The head's total must cover itself and lie inside the file; otherwise the block is
        // taken as absent.
        if (head.total >= sizeof(LineConstHeader) && head.total <= size - at) {
            const size_t bytes = head.total - sizeof(LineConstHeader);
            const size_t count = head.recordSize != 0 ? bytes / head.recordSize : 0;
            s.LineConstHead = head;
            s.Setting.LineConstCount = static_cast<int32_t>(count);
            s.LineConst.assign(std::max(count * kLineConstRecordSize, bytes), 0);
            in.Read(s.LineConst.data(), bytes);
        }
    }

    if (present(kBlockPhaseTables)) {
        in.Seek(dir.Offset[kBlockPhaseTables]);
        in.Read(s.Disp.ZeroSeqChannelTable, kZeroSeqTableSize);
        RebuildPhaseSets(1);
    } else {
        RebuildPhaseSets(0);
    }

    if (present(kBlockView)) {
        in.Seek(dir.Offset[kBlockView]);
        in.Read(s.ViewBlock, sizeof s.ViewBlock);
    }

    if (present(kBlockRichMemo)) {
        in.Seek(dir.Offset[kBlockRichMemo]);
        GetRichMemo().SerializeMemo(in);
    }

    if (present(kBlockReport)) {
        const size_t at = dir.Offset[kBlockReport];
        s.Report.assign(data + at, data + size);
        CReportInfo(0).Parse(s.Report.data(), s.Report.size());
    }

    // The marks stand at what was read (or, without a channel block, where the previous record
    // left them), so the computed channels stop where the samples end.
    if (m_computedChannels) {
        BuildComputedChannelsOfReadRecord();
    } else {
        for (int k = 0; k < kComputedChannels; ++k) s.Channels[kStoredChannels + k].Length = 0;
        NoteRecordLengths();  // the stored channels' marks, as the builds leave them
    }

    s.Setting.bModified = 1;
    s.Disp.FileExist = 1;
    if (EndsEarly(dir, length, size)) m_sink.Show(TruncatedFileNotice(s.Setting.Flag_Language));
    return true;
}

void OscFileWriter::Build(std::vector<uint8_t>& out) {
    RecordStore& s = Store();
    CParameter parameter;
    const int parameterLength = parameter.Store(ParameterKeys());

    s.Header.Dist = kDist;
    s.Header.Version = kVersion;
    const int length = ClampLength(s.Header.Length);
    // The line-constant head is written with the total of what follows it: the records the store
    // holds, up to what its head counts. A store whose head says less than the head itself (a new
    // record's zeros) gets a head-only block of 12 bytes, never a total a reader could not take.
    const size_t lineConstBytes =
        std::min<size_t>(s.LineConstHead.total > sizeof(LineConstHeader)
                             ? s.LineConstHead.total - sizeof(LineConstHeader)
                             : 0,
                         s.LineConst.size());
    LineConstHeader lineConstHead = s.LineConstHead;
    lineConstHead.total = static_cast<uint32_t>(sizeof(LineConstHeader) + lineConstBytes);
    const CRichMemo& rich = GetRichMemo();

    OscDirectory dir;
    for (uint32_t& e : dir.Offset) e = kBlockAbsent;
    dir.Offset[kBlockParameters] = kOscHeaderAndDirectory;
    dir.Offset[kBlockMemo] = dir.Offset[kBlockParameters] + static_cast<uint32_t>(parameterLength);
    dir.Offset[kBlockRelays] = dir.Offset[kBlockMemo] + static_cast<uint32_t>(kMemoBlockSize);
    dir.Offset[kBlockPhaseTables] = dir.Offset[kBlockRelays] + kRelayBlockSize;
    dir.Offset[kBlockLineConst] = dir.Offset[kBlockPhaseTables] + kPhaseTableBlockSize;
    dir.Offset[kBlockView] = dir.Offset[kBlockLineConst] +
                             static_cast<uint32_t>(sizeof(LineConstHeader) + lineConstBytes);
    dir.Offset[kBlockRichMemo] = dir.Offset[kBlockView] + kViewBlockSize;
    dir.Offset[kBlockChannels] =
        dir.Offset[kBlockRichMemo] + static_cast<uint32_t>(rich.GetBlockSize());

    size_t channelBytes = 0;
    for (int c = 0; c < kStoredChannels; ++c)
        channelBytes += sizeof(OscChannelRecord) + ChannelBlockBytes(c, length);
    out.clear();
    out.reserve(dir.Offset[kBlockChannels] + channelBytes + s.Report.size());

    ByteWriter w(out);
    w.Write(&s.Header, sizeof s.Header);
    w.WriteZeros(sizeof dir);  // the directory is written once the report's place is known
    w.Write(parameter.GetBuffer(), static_cast<size_t>(parameterLength));
    GetMemoList().SaveSection(w);
    GetArrowList().SaveSection(w);
    w.Write(s.Relay, sizeof s.Relay);
    w.Write(s.RelayName, sizeof s.RelayName);
    w.Write(s.Disp.ZeroSeqChannelTable, sizeof s.Disp.ZeroSeqChannelTable);
    w.Write(s.Disp.LinePairTables, sizeof s.Disp.LinePairTables);
    w.Write(&lineConstHead, sizeof lineConstHead);
    w.Write(s.LineConst.data(), lineConstBytes);
    w.Write(s.ViewBlock, sizeof s.ViewBlock);
    rich.SerializeMemo(w);
    for (int c = 0; c < kStoredChannels; ++c) {
        w.Write(&s.Channels[c], sizeof(OscChannelRecord));
        if (c < kAnalogChannels)
            w.Write(s.Analog[c], ChannelBlockBytes(c, length));
        else
            w.Write(s.Digital[c - kAnalogChannels], ChannelBlockBytes(c, length));
    }
    if (!s.Report.empty()) {
        dir.Offset[kBlockReport] = static_cast<uint32_t>(w.Position());
        w.Write(s.Report.data(), s.Report.size());
    }
    w.Patch(sizeof(OscFileHeader), &dir, sizeof dir);
    s.Directory = dir;
    s.Setting.bModified = 1;
}

bool WriteFileAtomically(const std::string& nativePath, const uint8_t* data, size_t size) {
    return platform::WriteFileAtomically(nativePath, data, size);
}

bool OscFileWriter::SaveFile(const std::string& nativePath) {
    std::vector<uint8_t> bytes;
    Build(bytes);
    const std::string folder = FolderOfPath(nativePath);
    // The cause goes on the second line, as the open messages give it.
    const bool ok = (folder.empty() || platform::EnsureDirectory(folder)) &&
                    WriteFileAtomically(nativePath, bytes.data(), bytes.size());
    if (!ok) {
        const int error = errno;
        m_sink.Show("Cannot save the file: " + nativePath + "\n" +
                    platform::Utf8ToCp932(platform::FailureCause(error)));
        errno = error;
    }
    return ok;
}
