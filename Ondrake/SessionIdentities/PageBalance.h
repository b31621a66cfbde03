#pragma once

#include "SessionIdentities/StretchComparison.h"
#include "SessionIdentities/TabStrip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondrake {

// How far a strip's pages are from this poll's, by address: the tabs it shows more of than
// the poll, which an action must close or send elsewhere, and those it shows fewer of, which
// must open or come from elsewhere, less the tabs it opened, which show any page.
class PageBalance {
public:
    using Strip = strip::Strip;
    using Op = strip::Op;

    explicit PageBalance(const StretchComparison &cmp, const WindowPages &pages) : cmp_(cmp), pages_(pages) {}
    void reset(const Strip &start) {
        delta_.assign(pages_.addresses(), 0);
        for (std::size_t i = 0; i < start.count(); ++i)
            for (std::uint32_t k = 0; k < start[i].length; ++k) ++delta_[pages_.placeAddresses[start[i].from + k]];
        for (const auto a : pages_.tabAddresses) --delta_[a];
        surplus_ = deficit_ = opened_ = depth_ = 0;
        for (const auto d : delta_) (d > 0 ? surplus_ : deficit_) += std::size_t(d > 0 ? d : -d);
        cmp_.budget().spend(delta_.size() + pages_.placeAddresses.size() + pages_.tabAddresses.size());
    }
    std::size_t off() const { return surplus_ + (deficit_ > opened_ ? deficit_ - opened_ : 0); }
    // Does the action to the balance, until undone; actions undo in the reverse order.
    void apply(const Strip &s, const Op &op) {
        if (frames_.size() == depth_) frames_.emplace_back();
        auto &f = frames_[depth_++];
        f.opened = op.kind == Op::Kind::open ? std::ptrdiff_t(op.b) : 0;
        f.closed.clear();
        if (op.kind == Op::Kind::close) {
            std::size_t at = 0;
            for (std::size_t i = 0; i < s.count() && at < op.a + op.b; at += s[i].length, ++i) {
                const auto lo = std::max(at, op.a);
                const auto hi = std::min<std::size_t>(at + s[i].length, op.a + op.b);
                if (lo >= hi) continue;
                if (s[i].opened) f.opened -= std::ptrdiff_t(hi - lo);
                else
                    for (auto p = lo; p < hi; ++p) f.closed.push_back(pages_.placeAddresses[s[i].from + (p - at)]);
            }
            cmp_.budget().spend(op.b);
        }
        opened_ = std::size_t(std::ptrdiff_t(opened_) + f.opened);
        for (const auto a : f.closed) {
            if (delta_[a]-- > 0) --surplus_;
            else ++deficit_;
        }
    }
    void undo() {
        const auto &f = frames_[--depth_];
        opened_ = std::size_t(std::ptrdiff_t(opened_) - f.opened);
        for (const auto a : f.closed) {
            if (++delta_[a] > 0) ++surplus_;
            else --deficit_;
        }
    }
    // How far the strip would be after the action; closing a large block is not counted
    // tab by tab.
    std::size_t after(const Strip &s, const Op &op) {
        constexpr std::size_t kLargestCounted = 64;
        if (op.kind == Op::Kind::close && op.b > kLargestCounted) return off();
        apply(s, op);
        const auto result = off();
        undo();
        return result;
    }

private:
    const StretchComparison &cmp_;
    const WindowPages &pages_;
    std::vector<std::int32_t> delta_;
    std::size_t surplus_ = 0;
    std::size_t deficit_ = 0;
    std::size_t opened_ = 0;
    // What each action applied did, kept from one use to the next.
    struct Frame {
        std::ptrdiff_t opened = 0;
        std::vector<std::uint32_t> closed;  // addresses
    };
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
};

}  // namespace ondrake
