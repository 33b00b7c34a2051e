// Synthetic fault records for tests, benchmarks and the demo: a clean three-phase record or a
// phase-to-earth fault on phase a (voltage sag, fault current with a decaying offset, trip and
// breaker contacts), written as waveform data files or CSV text records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SyntheticRecordOptions {
    int32_t length = 3200;     // samples per channel (up to 132096)
    int32_t frequency = 3200;  // sampling frequency in Hz (a CSV rate: 1600 ... 15360)
    double mainsHz = 50.0;
    bool fault = true;      // phase-a-to-earth fault at the trigger sample
    int32_t trigger = 800;  // trigger (fault inception) sample
    std::string groupName = "G1";
    std::string substationName = "SS1";
    // Cursor 0 at the trigger and cursor k an eighth of a cycle later than cursor k - 1 (clamped to
    // the record), so a viewer opening the file shows the cursors around the fault; otherwise
    // every cursor stays at sample 0.
    bool cursorsAtTrigger = false;
    // Up to +- noise counts added to every analog sample, from a fixed pseudo-random sequence of
    // the channel and sample (the same record at every run); 0 for the clean model.
    int32_t noise = 0;
};

// Samples per cycle of a CSV rate (64 for 3200 Hz); the rate / 50 otherwise.
int32_t SyntheticSamplesPerCycle(int32_t frequency);

// Analog sample n of channel c (0-15) and digital state of channel d (0-31) of the model.
// Channels 0-3 are Va Vb Vc Vo and 4-7 Ia Ib Ic Io of line 1, 8-15 the same of line 2 (healthy).
// Digital 0 is the trip contact, 1 the breaker's open contact; the others stay off.
int16_t SyntheticAnalog(const SyntheticRecordOptions& o, int c, int32_t n);
bool SyntheticDigital(const SyntheticRecordOptions& o, int d, int32_t n);
const char* SyntheticElementName(int c);  // "Va", "Vb", ... for analog channels

// Fills the record store with the record as it is held after a load: header, 48 channel
// records, samples, phase sets, time axis and computed channels. Blocks such as memos or the
// report are left as they are.
void FillSyntheticRecord(const SyntheticRecordOptions& o);

// A waveform data file of the record, through the store and the file writer.
std::vector<uint8_t> MakeSyntheticOscFile(const SyntheticRecordOptions& o);

// A file as the recorder converter writes it: header, directory with only the relay block (entry
// 1 at 0x100) and the channel block (entry 0 at 3008). Written byte by byte, without the store.
std::vector<uint8_t> MakeConverterStyleFile(const SyntheticRecordOptions& o);

// The record as a CSV text record.
std::string MakeSyntheticCsv(const SyntheticRecordOptions& o);
