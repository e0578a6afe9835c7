/*
 * Tests how a change travels from a property to its listeners. Setting a Published value first
 * signals the object's shared ObjectWillChange and then sends the value down the property's
 * streams, where operators may drop, map, merge, defer or throttle it before it reaches a sink. A
 * subscription lasts while its Cancellable is held, either alone or in an Observers collection.
 * Where delivery depends on a loop, VirtualMainLoop lets the tests choose the turn and the time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/published.hpp"
#include "core/platform/stream.hpp"
#include "core/platform/subject.hpp"
#include "core/platform/virtual_main_loop.hpp"

namespace peakwell {
namespace {

// A small observable object with two properties.
struct Thing {
    // Has to stay above the properties: members are built in the order of their declaration, and
    // both properties are given this one as they are built.
    ObjectWillChange objectWillChange;
    Published<int> count{objectWillChange, 1};
    Published<std::string> name{objectWillChange, "a"};
};

TEST(Published, AnnouncesWillChangeBeforeTheNewValueIsVisible) {
    Thing thing;
    std::vector<std::string> events;
    Observers observers;
    observers.insert(thing.objectWillChange.subscribe(
        [&] { events.push_back("will change, count " + std::to_string(*thing.count)); }));
    observers.insert(
        thing.count.stream().sink([&](const int& value) { events.push_back("count " + std::to_string(value)); }));

    // The sink has already received 1 on subscribing. The signal comes while the count still reads
    // 1, so a listener can look at the old value, and 2 follows after it.
    thing.count.set(2);
    EXPECT_EQ(events, (std::vector<std::string>{"count 1", "will change, count 1", "count 2"}));
    EXPECT_EQ(thing.count.get(), 2);
}

TEST(Published, NewStreamSubscriberGetsTheCurrentValueAtOnce) {
    Thing thing;
    thing.name.set("b");
    std::vector<std::string> seen;
    auto token = thing.name.stream().sink([&](const std::string& value) { seen.push_back(value); });
    // The initial "a" was replaced before anyone subscribed, so only the value current at that
    // moment is replayed.
    EXPECT_EQ(seen, (std::vector<std::string>{"b"}));
    thing.name.set("c");
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
}

TEST(Published, SetIfChangedAssignsOnlyDifferentValues) {
    Thing thing;
    int announcements = 0;
    auto token = thing.objectWillChange.subscribe([&] { ++announcements; });
    // The count starts at 1, so setting 1 assigns nothing, announces nothing and returns false.
    EXPECT_FALSE(thing.count.setIfChanged(1));
    EXPECT_EQ(announcements, 0);
    EXPECT_TRUE(thing.count.setIfChanged(5));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(*thing.count, 5);
}

TEST(Published, DroppingTheTokenStopsDelivery) {
    Thing thing;
    int values = 0;
    int announcements = 0;
    Observers observers;
    observers.insert(thing.count.stream().sink([&](const int&) { ++values; }));
    observers.insert(thing.objectWillChange.subscribe([&] { ++announcements; }));
    auto single = thing.count.stream().sink([&](const int&) { ++values; });
    thing.count.set(2);
    // Each of the two sinks gets the current 1 on subscribing and then the 2, which makes four
    // calls. The will-change signal replays nothing, so it counts one.
    EXPECT_EQ(values, 4);
    EXPECT_EQ(announcements, 1);

    // Assigning an empty token ends the old subscription, so the next value reaches just the sink
    // held in observers: 4 + 1 = 5.
    single = Cancellable();
    thing.count.set(3);
    EXPECT_EQ(values, 5);
    observers.clear();
    thing.count.set(4);
    EXPECT_EQ(values, 5);
    EXPECT_EQ(announcements, 2);
}

TEST(Published, TokensMayOutliveTheirObject) {
    Cancellable token;
    {
        Thing thing;
        token = thing.count.stream().sink([](const int&) {});
    }
    token.cancel();  // must not touch the destroyed object
    EXPECT_FALSE(token.active());
}

TEST(Subject, AReceiverUnsubscribedDuringDeliveryGetsNothingMore) {
    Subject<int> subject;
    std::vector<std::string> seen;
    Cancellable second;
    auto first = subject.subscribe([&](const int& value) {
        seen.push_back("first " + std::to_string(value));
        // This token is still empty when the first receiver is subscribed and is filled just
        // below. The capture by reference lets the first receiver cancel the second in the middle
        // of send(1), before its turn.
        second.cancel();
    });
    second = subject.subscribe([&](const int& value) { seen.push_back("second " + std::to_string(value)); });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "first 2"}));
    first.cancel();
    EXPECT_FALSE(subject.hasSubscribers());
}

TEST(Stream, Operators) {
    Thing thing;
    std::vector<int> dropped, unique, even, mapped, signals;
    Observers observers;
    observers.insert(thing.count.stream().dropFirst().sink([&](const int& v) { dropped.push_back(v); }));
    observers.insert(thing.count.stream().removeDuplicates().sink([&](const int& v) { unique.push_back(v); }));
    observers.insert(thing.count.stream().filter([](const int& v) { return v % 2 == 0; }).sink([&](const int& v) {
        even.push_back(v);
    }));
    observers.insert(
        thing.count.stream().map([](const int& v) { return v * 10; }).sink([&](const int& v) { mapped.push_back(v); }));
    observers.insert(thing.count.stream().signal().sink([&](const Unit&) { signals.push_back(0); }));

    // With the value replayed on subscribing, a stream carries 1, 1, 2, 2, 3, 4. dropFirst removes
    // the replayed 1 and not the one set here, removeDuplicates drops a value equal to the one
    // before it, and signal keeps all six as events without content.
    for (int value : {1, 2, 2, 3, 4}) thing.count.set(value);
    EXPECT_EQ(dropped, (std::vector<int>{1, 2, 2, 3, 4}));
    EXPECT_EQ(unique, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(even, (std::vector<int>{2, 2, 4}));
    EXPECT_EQ(mapped, (std::vector<int>{10, 10, 20, 20, 30, 40}));
    EXPECT_EQ(signals.size(), 6u);
}

TEST(Stream, MergeDeliversEveryStreamsValuesAsTheyArrive) {
    Thing thing;
    std::vector<std::string> seen;
    // Each source drops its replayed value, otherwise subscribing alone would count as two
    // arrivals. A signal carries no value, so the sink reads both properties itself and already
    // finds the new one in place.
    auto token =
        Stream<Unit>::merge({thing.count.stream().dropFirst().signal(), thing.name.stream().dropFirst().signal()})
            .sink([&](const Unit&) { seen.push_back(std::to_string(*thing.count) + *thing.name); });
    thing.count.set(2);
    thing.name.set("b");
    thing.count.set(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"2a", "2b", "3b"}));
    token.cancel();
    thing.name.set("c");
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Stream, ReceiveOnDeliversOnALaterTurnOfTheLoop) {
    VirtualMainLoop loop;
    Thing thing;
    std::vector<int> seen;
    auto token = thing.count.stream().receiveOn(loop).sink([&](const int& v) { seen.push_back(v); });
    thing.count.set(2);
    // The replayed 1 waits for the loop just as the 2 does, and both then arrive in order.
    EXPECT_TRUE(seen.empty());
    loop.runDue();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    thing.count.set(3);
    token.cancel();  // queued values are dropped with the subscription
    loop.runDue();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(Stream, ThrottleDeliversTheLatestValueOfEachInterval) {
    VirtualMainLoop loop(0.0);
    Subject<int> subject;
    std::vector<std::pair<int, double>> seen;
    auto token = Stream<int>::fromSubject(subject).throttle(loop, 0.05).sink([&](const int& v) {
        seen.emplace_back(v, loop.now());
    });
    auto at = [&](double time, int value) {
        // Times are absolute and must rise from call to call. Advancing also runs what falls due
        // on the way: the step to 0.060 passes 0.05, where 4 goes out before 5 is sent.
        loop.advance(time - loop.now());
        subject.send(value);
    };

    at(0.000, 1);  // first of a quiet period: on the next turn
    loop.runDue();
    at(0.010, 2);
    at(0.020, 3);
    at(0.040, 4);  // latest of the first interval
    at(0.060, 5);  // alone in the second interval
    at(0.200, 6);  // quiet again: at once
    at(0.210, 7);
    token.cancel();  // pending 7 is never delivered
    loop.advance(1);

    // 2 and 3 are overtaken by 4 before the interval ends at 0.05, and 5 waits for the end of the
    // next at 0.1. By 0.2 a whole interval has passed without a value, so 6 need not wait.
    const std::vector<std::pair<int, double>> expected = {{1, 0.0}, {4, 0.05}, {5, 0.1}, {6, 0.2}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first);
        EXPECT_NEAR(seen[i].second, expected[i].second, 1e-9);
    }
}

}  // namespace
}  // namespace peakwell
