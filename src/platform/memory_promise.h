#pragma once
// One account, for the whole process, of the memory promised to work that has
// not touched it yet. The system's figure of available memory drops only as
// pages are touched: two tasks that asked it at the same moment (a loading and
// a spectrum) would each be told the whole of it, and together take twice what
// was free. Work that is to take much memory asks for a promise first; a
// promise is granted when it fits in what the system has available less every
// other promise held, with the margin of usable_memory_bytes, and is held
// until the memory is touched or the work ends.
#include <cstdint>
#include <optional>

#include "platform/memory.h"

class MemoryPromise {
public:
    MemoryPromise() = default;  // promises nothing
    ~MemoryPromise();
    MemoryPromise(MemoryPromise&& other) noexcept;
    MemoryPromise& operator=(MemoryPromise&& other) noexcept;
    MemoryPromise(const MemoryPromise&) = delete;
    MemoryPromise& operator=(const MemoryPromise&) = delete;

    // Asks that this promise be `bytes` in all, more or less than now. True
    // when they fit in `available` less the other promises, with the margin
    // (always when the system does not say: the allocation is then the check,
    // and the promise is counted all the same); false leaves it as it was.
    bool ask(std::uint64_t bytes,
             std::optional<std::uint64_t> available = available_memory_bytes());
    // Lowers the promise to `bytes` (memory touched since, which the system
    // now counts as taken, or given up); never raises it.
    void lower_to(std::uint64_t bytes);
    std::uint64_t bytes() const { return bytes_; }

private:
    std::uint64_t bytes_ = 0;
};

// Every promise held now, in the whole process.
std::uint64_t promised_memory_bytes();

// The most one more promise may have now: what usable_memory_bytes leaves of
// `available` less every promise held. Nothing when the system does not say.
std::optional<std::uint64_t> promisable_memory_bytes(
    std::optional<std::uint64_t> available = available_memory_bytes());
