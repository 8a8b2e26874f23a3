#pragma once

#include <cstdint>

// What a workstation of order_store_writer had done when it was killed: it keeps this record in a
// file it maps, so the record survives the process and the test reads it afterwards.
struct writer_state {
    enum : std::int32_t { starting = 0, in_transaction = 1, between_orders = 2 };
    // in_transaction from just before its transaction begins until the commit has returned.
    std::int32_t phase = starting;
    // Orders whose commit had returned.
    std::int32_t committed = 0;
};
