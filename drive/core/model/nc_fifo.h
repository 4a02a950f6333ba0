// A ring of fixed-size records in memory that its owner provides. It takes no lock: both sides work under
// "Krx10GlVarCritS". A record is filled or read in place, and only the commit hands it over.
#pragma once

#include <cstddef>
#include <span>

namespace krx {

template <typename Record>
struct nc_fifo {
    Record* records = nullptr;
    size_t capacity = 0;
    size_t write_index = 0;
    size_t read_index = 0;
    bool full = false;
    bool overflow = false;  ///< Set by a writer that lost a record; blocks writing until the reader has seen it.
};

template <typename Record>
void nc_fifo_init(nc_fifo<Record>& fifo, std::span<Record> records) {
    fifo = {.records = records.data(), .capacity = records.size(), .full = records.empty()};
}

/// The free record, or null.
template <typename Record>
[[nodiscard]] Record* nc_fifo_get_p_wr_data(nc_fifo<Record>& fifo) {
    return fifo.full || fifo.overflow ? nullptr : &fifo.records[fifo.write_index];
}

template <typename Record>
void nc_fifo_commit_write(nc_fifo<Record>& fifo) {
    fifo.write_index = (fifo.write_index + 1) % fifo.capacity;
    fifo.full = fifo.write_index == fifo.read_index;
}

/// The oldest record, or null.
template <typename Record>
[[nodiscard]] Record* nc_fifo_get_p_rd_data(nc_fifo<Record>& fifo) {
    const bool empty = fifo.capacity == 0 || (fifo.read_index == fifo.write_index && !fifo.full);
    return empty ? nullptr : &fifo.records[fifo.read_index];
}

template <typename Record>
void nc_fifo_commit_read(nc_fifo<Record>& fifo) {
    fifo.read_index = (fifo.read_index + 1) % fifo.capacity;
    fifo.full = false;
}

}  // namespace krx
