#pragma once
/// A growable list that is used as a FIFO queue: elements enter only at the tail through
/// Enqueue and leave at the head through Dequeue. The list's own ways of adding or reordering
/// elements are disabled: they throw NotSupportedError and change nothing. Count, index access
/// and RemoveAt work as on any list. Elements are shared records; the queue holds one owner each.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

namespace game {

/// Raised by an operation a type deliberately does not offer.
class NotSupportedError : public std::logic_error {
public:
    NotSupportedError() : std::logic_error("Specified method is not supported.") {}
};

template <class T>
class ListQueue {
public:
    using Element = std::shared_ptr<T>;

    void Enqueue(Element item) { items_.push_back(std::move(item)); }
    /// Removes and returns the head; std::out_of_range when empty.
    Element Dequeue() {
        Element head = Peek();
        items_.erase(items_.begin());
        return head;
    }
    /// The head without removing it; std::out_of_range when empty.
    const Element& Peek() const { return at(0); }

    int Count() const { return static_cast<int>(items_.size()); }
    /// Index access, checked: std::out_of_range outside 0..Count()-1.
    const Element& operator[](int index) const { return at(index); }
    void RemoveAt(int index) {
        at(index);
        items_.erase(items_.begin() + index);
    }

    // Disabled list operations.
    void Add(const Element&) { throw NotSupportedError(); }
    template <class Collection>
    void AddRange(const Collection&) {
        throw NotSupportedError();
    }
    void Insert(int, const Element&) { throw NotSupportedError(); }
    template <class Collection>
    void InsertRange(int, const Collection&) {
        throw NotSupportedError();
    }
    void Reverse() { throw NotSupportedError(); }
    void Reverse(int, int) { throw NotSupportedError(); }
    void Sort() { throw NotSupportedError(); }
    /// Covers both a comparison function and a comparer object.
    template <class Compare>
    void Sort(Compare) {
        throw NotSupportedError();
    }
    template <class Compare>
    void Sort(int, int, Compare) {
        throw NotSupportedError();
    }

private:
    const Element& at(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            throw std::out_of_range("index out of range");
        return items_[static_cast<size_t>(index)];
    }

    std::vector<Element> items_;
};

}  // namespace game
