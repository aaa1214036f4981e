// The queue behind the lane pattern generator: FIFO through Enqueue/Dequeue, list-style count,
// index access and removal, and the disabled list operations.

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "game/track/ListQueue.h"
#include "game/track/TypeItem.h"

namespace game {
namespace {

using Queue = ListQueue<TypeItem>;

// Each call makes a separate record, so two items with an equal type still differ by pointer. The
// tests that compare get() rely on that.
std::shared_ptr<TypeItem> item(int type) {
    auto it = std::make_shared<TypeItem>();
    it->type = type;
    return it;
}

// Reads through the index operator from head to tail and removes nothing, so a test can call it
// between steps without disturbing the queue. An empty queue gives an empty vector.
std::vector<int> types(const Queue& q) {
    std::vector<int> out;
    for (int i = 0; i < q.Count(); ++i) out.push_back(q[i]->type);
    return out;
}

// The first value listed becomes the head: queueOf({4, 1, 5}) has 4 at index 0 and hands it out
// first.
Queue queueOf(std::initializer_list<int> values) {
    Queue q;
    for (int v : values) q.Enqueue(item(v));
    return q;
}

TEST(ListQueueTest, DequeueTakesTheOldestAndShiftsTheRestDown) {
    Queue q = queueOf({4, 1, 5});
    EXPECT_EQ(q.Peek()->type, 4);
    EXPECT_EQ(q.Count(), 3) << "Peek leaves the head in place";
    EXPECT_EQ(q.Dequeue()->type, 4);
    EXPECT_EQ(types(q), (std::vector<int>{1, 5}));
    q.Enqueue(item(2));
    EXPECT_EQ(types(q), (std::vector<int>{1, 5, 2}));
    EXPECT_EQ(q.Dequeue()->type, 1);
    EXPECT_EQ(q.Dequeue()->type, 5);
    EXPECT_EQ(q.Dequeue()->type, 2);
    EXPECT_EQ(q.Count(), 0);
}

TEST(ListQueueTest, HoldsTheSameRecordNotACopy) {
    Queue a, b;
    auto shared = item(6);
    // One record goes into two queues at once. The pattern generator depends on this, since a
    // single record heads both its left and right queue.
    a.Enqueue(shared);
    b.Enqueue(shared);
    EXPECT_EQ(a.Peek().get(), b.Peek().get());
    EXPECT_EQ(a.Dequeue().get(), shared.get());
    EXPECT_EQ(b.Peek()->type, 6) << "taking the record off one queue leaves it on the other";
}

TEST(ListQueueTest, RemoveAtRemovesOneIndex) {
    Queue q = queueOf({1, 2, 3, 4});
    q.RemoveAt(2);
    EXPECT_EQ(types(q), (std::vector<int>{1, 2, 4}));
    q.RemoveAt(0);
    EXPECT_EQ(types(q), (std::vector<int>{2, 4}));
    // Two items are left, so index 2 is the first one past the end. The check after both throws
    // shows that a rejected index leaves the contents as they were.
    EXPECT_THROW(q.RemoveAt(2), std::out_of_range);
    EXPECT_THROW(q.RemoveAt(-1), std::out_of_range);
    EXPECT_EQ(types(q), (std::vector<int>{2, 4}));
}

TEST(ListQueueTest, EmptyOrOutOfRangeAccessThrowsOutOfRange) {
    Queue q;
    EXPECT_THROW(q.Dequeue(), std::out_of_range);
    EXPECT_THROW(q.Peek(), std::out_of_range);
    q.Enqueue(item(3));
    EXPECT_THROW(q[1], std::out_of_range);
    EXPECT_THROW(q[-1], std::out_of_range);
    q.Dequeue();
    // Covers a queue emptied by use, where the first Dequeue above covers one that was never
    // filled. The count must stay at 0 and not go below it.
    EXPECT_THROW(q.Dequeue(), std::out_of_range);
    EXPECT_EQ(q.Count(), 0);
}

TEST(ListQueueTest, DisabledListOperationsThrowAndChangeNothing) {
    const std::vector<std::shared_ptr<TypeItem>> more = {item(9), item(8)};
    const auto byType = [](const std::shared_ptr<TypeItem>& x, const std::shared_ptr<TypeItem>& y) {
        return x->type < y->type;
    };
    struct Case {
        const char* name;
        std::function<void(Queue&)> call;
    };
    // The indexes and ranges are valid for the three-item queue used below, for example
    // InsertRange at 1 or Sort over 0 to 3. The error therefore comes from the operation being
    // disabled and not from a range check. Lambdas that use more or byType capture them by
    // reference, so both must outlive this table.
    const Case cases[] = {
        {"Add", [](Queue& q) { q.Add(item(7)); }},
        {"AddRange", [&](Queue& q) { q.AddRange(more); }},
        {"Insert", [](Queue& q) { q.Insert(0, item(7)); }},
        {"InsertRange", [&](Queue& q) { q.InsertRange(1, more); }},
        {"Reverse()", [](Queue& q) { q.Reverse(); }},
        {"Reverse(index, count)", [](Queue& q) { q.Reverse(0, 3); }},
        {"Sort()", [](Queue& q) { q.Sort(); }},
        {"Sort(comparison)", [&](Queue& q) { q.Sort(byType); }},
        {"Sort(index, count, comparer)", [&](Queue& q) { q.Sort(0, 3, byType); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new queue for each case keeps one operation from affecting the next. The order 3, 1, 2
        // is neither sorted nor symmetric, so a sort or a reversal that took effect would show.
        Queue q = queueOf({3, 1, 2});
        EXPECT_THROW(c.call(q), NotSupportedError);
        EXPECT_EQ(types(q), (std::vector<int>{3, 1, 2}));
        q.Enqueue(item(5));
        EXPECT_EQ(types(q), (std::vector<int>{3, 1, 2, 5})) << "Enqueue still appends";
    }
}

}  // namespace
}  // namespace game
