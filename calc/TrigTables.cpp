#include "calc/TrigTables.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace calc_detail {
namespace {

// One slot per window length. A table is built by the first caller that needs it and published
// with a compare-and-swap; a thread that loses the race discards its own copy. Published tables
// live for the whole process.
struct TableSlots {
    std::atomic<const TrigTable*> slots[kCalcTableMaxN + 1] = {};
};

const TrigTable* Build(int32_t n, int32_t entries) {
    auto* values = new double[2 * static_cast<size_t>(entries)];
    for (int32_t j = 0; j < entries; ++j) {
        const double theta = KernelAngle(j, n);
        values[j] = std::cos(theta);
        values[entries + j] = std::sin(theta);
    }
    auto* table = new TrigTable;
    table->n = n;
    table->entries = entries;
    table->cosines = values;
    table->sines = values + entries;
    return table;
}

void Discard(const TrigTable* table) {
    delete[] table->cosines;
    delete table;
}

const TrigTable* Lookup(TableSlots& slots, int32_t n, int32_t entries) {
#ifdef CALC_EVALUATE_PER_SAMPLE
    // Benchmark build: every sum evaluates its trigonometry per sample.
    return nullptr;
#endif
    if (n < 1 || n > kCalcTableMaxN) return nullptr;
    std::atomic<const TrigTable*>& slot = slots.slots[n];
    const TrigTable* table = slot.load(std::memory_order_acquire);
    if (table) return table;
    const TrigTable* fresh = Build(n, entries);
    const TrigTable* expected = nullptr;
    if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
        return fresh;
    }
    Discard(fresh);
    return expected;
}

}  // namespace

const TrigTable* FundamentalTable(int32_t n) {
    static TableSlots slots;
    return Lookup(slots, n, n + 1);
}

const TrigTable* HarmonicTable(int32_t n) {
    static TableSlots slots;
    return Lookup(slots, n, n * kCalcTableOrders + 1);
}

}  // namespace calc_detail
