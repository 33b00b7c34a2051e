// Shared helpers of the record-file tests: a store reset to a new document and file helpers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MessageSink.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"

// The record-file tests' scratch folder (one per test program).
inline std::string TestTempDir() { return testsupport::ProcessDir("record_files").string(); }

// A new, empty document in the store, with a data folder under the test's temporary folder.
inline void ResetStoreForTest() {
    RecordStore& s = Store();
    ResetRecordForNewDocument();
    std::memset(s.Relay, 0, sizeof s.Relay);
    s.Setting.Flag_DataDump = 0;
    s.Setting.JikoTime = 0;
    s.DateFormat = 0;
    s.DataFolder = TestTempDir() + "/OscData/";
}

inline uint32_t ReadU32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

inline void WriteU32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// Directory entry e of a file's bytes.
inline uint32_t DirEntry(const std::vector<uint8_t>& b, int e) {
    return ReadU32At(b, 0xC0 + 4 * e);
}
