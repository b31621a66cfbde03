#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ondrake {

// Values by a 64-bit key that is never zero (a hash, well mixed), in one open table kept at most half full:
// the counts and numbers a reading keeps by page or by run, many thousands a poll.
template <typename Value>
class KeyedTable {
public:
    // Empty, with room for `keys` before it grows.
    void reset(std::size_t keys) {
        slots_.assign(std::bit_ceil(std::max<std::size_t>(64, 2 * keys)), {});
        size_ = 0;
    }
    std::size_t size() const { return size_; }
    // The value under the key, value-initialised when the key is new.
    Value &operator[](std::uint64_t key) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        auto &slot = find(slots_, key);
        if (slot.first == 0) {
            slot.first = key;
            ++size_;
        }
        return slot.second;
    }
    // Every value, in no particular order.
    template <typename Each>
    void each(const Each &f) const {
        for (const auto &[key, value] : slots_)
            if (key != 0) f(value);
    }

private:
    using Slots = std::vector<std::pair<std::uint64_t, Value>>;
    static typename Slots::value_type &find(Slots &table, std::uint64_t key) {
        const auto mask = table.size() - 1;
        auto at = std::size_t(key >> 20) & mask;  // the keys are hashes: their bits are mixed already
        while (table[at].first != 0 && table[at].first != key) at = (at + 1) & mask;
        return table[at];
    }
    void grow() {
        Slots bigger(std::max<std::size_t>(64, 2 * slots_.size()));
        for (auto &slot : slots_)
            if (slot.first != 0) find(bigger, slot.first) = std::move(slot);
        slots_ = std::move(bigger);
    }
    Slots slots_;
    std::size_t size_ = 0;
};

}  // namespace ondrake
