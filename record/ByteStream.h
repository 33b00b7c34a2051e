// Bounded reading over the bytes of a file held in memory, and appending writes. A read that
// runs into the end copies what is there and zero-fills the rest (the short read of a file
// stream); nothing is ever read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Size() const { return m_size; }
    size_t Position() const { return m_pos; }
    size_t Left() const { return m_pos < m_size ? m_size - m_pos : 0; }
    void Seek(size_t pos) { m_pos = pos; }
    void Skip(size_t n) { m_pos = n > Left() ? m_size : m_pos + n; }
    const uint8_t* Here() const { return m_data + (m_pos < m_size ? m_pos : m_size); }

    // Copies up to n bytes, zero-fills the rest of dst; returns the bytes copied.
    size_t Read(void* dst, size_t n) {
        const size_t got = n < Left() ? n : Left();
        if (got) std::memcpy(dst, m_data + m_pos, got);
        if (got < n) std::memset(static_cast<uint8_t*>(dst) + got, 0, n - got);
        m_pos += got;
        return got;
    }

    uint32_t ReadU32() {
        uint32_t v;
        Read(&v, sizeof v);
        return v;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}
    size_t Position() const { return m_out.size(); }
    void Write(const void* src, size_t n) {
        const uint8_t* bytes = static_cast<const uint8_t*>(src);
        if (n) m_out.insert(m_out.end(), bytes, bytes + n);  // copied once, not zeroed first
    }
    void WriteU32(uint32_t v) { Write(&v, sizeof v); }
    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteZeros(size_t n) { m_out.resize(m_out.size() + n, 0); }
    // Overwrites bytes already written (the directory after the blocks).
    void Patch(size_t at, const void* src, size_t n) { std::memcpy(m_out.data() + at, src, n); }

private:
    std::vector<uint8_t>& m_out;
};
