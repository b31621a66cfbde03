#pragma once

#include "TextHash.h"

#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace ondrake {

// A set of texts whose copies share one table until one of them is written to, as Qt's
// containers do: the store rebuilds its selection and folds whole and hands them to every
// reader, and a standard set would allocate and copy each entry every time.
class SharedTextSet {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = const QString *;
        using reference = const QString &;

        const_iterator() = default;
        explicit const_iterator(QSet<TextKey>::const_iterator at) : at_(at) {}
        const QString &operator*() const { return at_->text; }
        const QString *operator->() const { return &at_->text; }
        const_iterator &operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        bool operator==(const const_iterator &other) const { return at_ == other.at_; }

    private:
        QSet<TextKey>::const_iterator at_;
    };
    using iterator = const_iterator;
    using value_type = QString;

    SharedTextSet() = default;
    SharedTextSet(std::initializer_list<QString> texts) : SharedTextSet(texts.begin(), texts.end()) {}
    template<typename Iterator>
    SharedTextSet(Iterator first, Iterator last) {
        if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<Iterator>::iterator_category>)
            table_.reserve(qsizetype(std::distance(first, last)));
        for (; first != last; ++first) table_.insert(TextKey(*first));
    }

    bool contains(QStringView text) const { return table_.contains(TextKey::viewing(text)); }
    std::size_t size() const { return std::size_t(table_.size()); }
    bool empty() const { return table_.isEmpty(); }
    const_iterator begin() const { return const_iterator(table_.cbegin()); }
    const_iterator end() const { return const_iterator(table_.cend()); }

    void insert(const QString &text) { table_.insert(TextKey(text)); }
    // How many entries went, none or one, as the standard sets count them. A copy that held no
    // such entry stays shared.
    std::size_t erase(QStringView text) {
        const TextKey key = TextKey::viewing(text);
        return table_.contains(key) && table_.remove(key) ? 1 : 0;
    }
    template<typename Predicate>
    void removeIf(Predicate drop) {
        if (std::none_of(begin(), end(), drop)) return;
        table_.removeIf([&](const TextKey &key) { return drop(key.text); });
    }

    friend bool operator==(const SharedTextSet &a, const SharedTextSet &b) { return a.table_ == b.table_; }

private:
    QSet<TextKey> table_;
};

}  // namespace ondrake
