/*
 * Keeps one total of promised memory for the process, while each promise remembers its own share
 * of it. Asking weighs the new size and books it under a single lock, so two callers can't both be
 * granted the same free bytes. Moving a promise hands its share over and leaves the total alone;
 * lowering or destroying it gives the share back.
 */
#include "platform/memory_promise.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex account_mutex;
std::uint64_t promised = 0;  // under account_mutex

std::uint64_t usable_beside(std::uint64_t others, std::uint64_t available) {
    return usable_memory_bytes(available > others ? available - others : 0);
}

}  // namespace

MemoryPromise::~MemoryPromise() { lower_to(0); }

MemoryPromise::MemoryPromise(MemoryPromise&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)) {}

MemoryPromise& MemoryPromise::operator=(MemoryPromise&& other) noexcept {
    if (this != &other) {
        lower_to(0);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

bool MemoryPromise::ask(std::uint64_t bytes, std::optional<std::uint64_t> available) {
    const std::lock_guard lock(account_mutex);
    // `bytes` is the new whole, so this promise's old share comes out first: with 10 promised, 4
    // of them here, asking for 6 leaves 6 + 6 = 12.
    const std::uint64_t others = promised - bytes_;
    // The system's figure still holds what this promise has not touched.
    if (bytes > bytes_ && available && bytes > usable_beside(others, *available)) return false;
    promised = others + bytes;
    bytes_ = bytes;
    return true;
}

void MemoryPromise::lower_to(std::uint64_t bytes) {
    const std::lock_guard lock(account_mutex);
    if (bytes >= bytes_) return;
    promised -= bytes_ - bytes;
    bytes_ = bytes;
}

std::uint64_t promised_memory_bytes() {
    const std::lock_guard lock(account_mutex);
    return promised;
}

std::optional<std::uint64_t> promisable_memory_bytes(std::optional<std::uint64_t> available) {
    if (!available) return std::nullopt;
    const std::lock_guard lock(account_mutex);
    return usable_beside(promised, *available);
}
