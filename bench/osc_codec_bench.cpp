// Decoding the mixer's reference datagrams with Peakwell's OSC codec (the
// in-place view and the value-returning decode) and with the two established
// OSC libraries, oscpack and liblo. Every benchmark reads the address and
// every argument of every message. "messages/s" is the throughput; the
// BM_Compare_* benchmarks time all implementations interleaved in one loop
// (on the thread's CPU clock) and report their rates side by side with the
// ratios.
#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <time.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "thread_cpu_time.hpp"
#include "core/osc/osc_packet.hpp"
#include "osc/OscReceivedElements.h"

namespace {

using namespace peakwell;
using Bytes = std::vector<std::uint8_t>;

// ---- reference datagrams -------------------------------------------------

Bytes floatMessage(const std::string& address, float value) { return *OSCPacket::encode(OSCMessage{address, {value}}); }

// One level message per channel, 16 channels of each group, in one bundle.
Bytes levelBundle() {
    std::vector<OSCMessage> messages;
    // Counts on across the groups instead of restarting, so all 48 levels differ: in/0 is -60,
    // pb/3 is n = 19 and thus -41, and out/15 is -13.
    int n = 0;
    for (const char* group : {"in", "pb", "out"}) {
        for (int channel = 0; channel < 16; ++channel, ++n) {
            messages.push_back(OSCMessage{std::string("/level/") + group + "/" + std::to_string(channel),
                                          {-60.0f + static_cast<float>(n)}});
        }
    }
    // The result is dereferenced directly, so the messages built above must stay encodable.
    return *OSCPacket::encodeBundle(messages);
}

Bytes faderMessage() { return floatMessage("/mix/in/2/0/fader", 0.75f); }

const Bytes& datagram(int which) {
    // Function statics are built once, on the first call, and live until the program ends, so the
    // returned reference stays valid. Callers fetch it before their timed loop, which keeps the
    // encoding out of the measurement.
    static const Bytes bundle = levelBundle();
    static const Bytes fader = faderMessage();
    return which == 0 ? bundle : fader;
}

// These are the values given to Arg() and read back through range(0). datagram() tests for 0
// literally, so the bundle's number has to stay in step with it.
constexpr int kLevelBundle = 0;
constexpr int kFader = 1;

// ---- one decoder each; each returns the number of messages read ----------

struct Sink {
    // Numbers are added to the sum, while addresses, strings and blobs count with their length.
    // The totals are not reported; they exist so that each value read has a visible effect.
    double sum = 0;
    std::size_t bytes = 0;

    // Reads an argument of either form (view or value; same alternatives in
    // the same order) so that no decoder's work can be optimised away.
    template <class Argument>
    void take(const Argument& argument) {
        // The index picks the branch at run time because std::get needs a constant. Both variants
        // must keep their alternatives in this order: numbers in 0 to 3, types with a size in 4
        // and 5, the boolean in 6. Any other alternative adds nothing.
        switch (argument.index()) {
            case 0: sum += std::get<0>(argument); break;
            case 1: sum += static_cast<double>(std::get<1>(argument)); break;
            case 2: sum += std::get<2>(argument); break;
            case 3: sum += std::get<3>(argument); break;
            case 4: bytes += std::get<4>(argument).size(); break;
            case 5: bytes += std::get<5>(argument).size(); break;
            case 6: sum += std::get<6>(argument) ? 1 : 0; break;
            default: break;
        }
    }
};

std::size_t decodeWithPeakwellView(const Bytes& data, Sink& sink) {
    const auto view = OSCPacketView::parse(data);
    // A datagram that fails to parse counts as no messages, so a failing decoder shows up as a
    // lower rate rather than as a fast one.
    if (!view) return 0;
    std::size_t messages = 0;
    for (const OSCMessageView& message : *view) {
        sink.bytes += message.address().size();
        for (const OSCArgumentView& argument : message) {
            sink.take(argument);
        }
        // Counted while walking the view, whereas the value decoder below can ask its finished
        // container for the size.
        ++messages;
    }
    return messages;
}

std::size_t decodeWithPeakwellValues(const Bytes& data, Sink& sink) {
    // Here the complete list of messages exists before the first one is read, so building the list
    // is part of the measured work.
    const auto messages = OSCPacket::decode(data);
    if (!messages) return 0;
    for (const OSCMessage& message : *messages) {
        sink.bytes += message.address.size();
        for (const OSCArgument& argument : message.arguments) {
            sink.take(argument);
        }
    }
    return messages->size();
}

std::size_t readOscpackMessage(const osc::ReceivedMessage& message, Sink& sink) {
    sink.bytes += std::strlen(message.AddressPattern());
    for (auto argument = message.ArgumentsBegin(); argument != message.ArgumentsEnd(); ++argument) {
        // The Unchecked accessors skip oscpack's own type check, so the tag has to be tested first
        // and each case must call the accessor that belongs to it.
        switch (argument->TypeTag()) {
            case 'i': sink.sum += argument->AsInt32Unchecked(); break;
            case 'h': sink.sum += static_cast<double>(argument->AsInt64Unchecked()); break;
            case 'f': sink.sum += argument->AsFloatUnchecked(); break;
            case 'd': sink.sum += argument->AsDoubleUnchecked(); break;
            case 's': sink.bytes += std::strlen(argument->AsStringUnchecked()); break;
            case 'S': sink.bytes += std::strlen(argument->AsSymbolUnchecked()); break;
            // The braces give the two locals a scope of their own; without them the later labels
            // would jump past declarations in the same scope.
            case 'b': {
                const void* blob;
                osc::osc_bundle_element_size_t size;
                argument->AsBlobUnchecked(blob, size);
                sink.bytes += static_cast<std::size_t>(size);
                break;
            }
            // True adds 1 and false falls to the default and adds nothing, which matches how
            // Sink::take treats a boolean.
            case 'T': sink.sum += 1; break;
            default: break;
        }
    }
    return 1;
}

std::size_t readOscpackBundle(const osc::ReceivedBundle& bundle, Sink& sink) {
    std::size_t messages = 0;
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        // A bundle may contain further bundles, so the function calls itself. The total counts the
        // messages at all depths, not the bundles around them.
        if (element->IsBundle()) {
            messages += readOscpackBundle(osc::ReceivedBundle(*element), sink);
        } else {
            messages += readOscpackMessage(osc::ReceivedMessage(*element), sink);
        }
    }
    return messages;
}

std::size_t decodeWithOscpack(const Bytes& data, Sink& sink) {
    // oscpack reports malformed data by throwing, from the constructors as well as while reading.
    // Catching its base class turns this into the 0 the other decoders return; what was already
    // added to the sink stays there.
    try {
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(data.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(data.size()));
        if (packet.IsBundle()) return readOscpackBundle(osc::ReceivedBundle(packet), sink);
        return readOscpackMessage(osc::ReceivedMessage(packet), sink);
    } catch (const osc::Exception&) {
        return 0;
    }
}

std::size_t readLibloMessage(const std::uint8_t* data, std::size_t size, Sink& sink) {
    void* bytes = const_cast<std::uint8_t*>(data);  // liblo copies; it does not write to the input
    int result = 0;
    // Allocates a new message, which must be released with lo_message_free. On failure it returns
    // null and there is nothing to release.
    lo_message message = lo_message_deserialise(bytes, size, &result);
    if (message == nullptr) return 0;
    // The deserialised message does not carry its address, so the path is read from the raw
    // datagram.
    const char* path = lo_get_path(bytes, static_cast<ssize_t>(size));
    sink.bytes += path != nullptr ? std::strlen(path) : 0;
    const char* types = lo_message_get_types(message);
    lo_arg** argv = lo_message_get_argv(message);
    const int argc = lo_message_get_argc(message);
    // The type characters and the argument pointers run in parallel. Both belong to the message,
    // so everything must be read before it is freed below.
    for (int i = 0; i < argc; ++i) {
        switch (types[i]) {
            case 'i': sink.sum += argv[i]->i; break;
            case 'h': sink.sum += static_cast<double>(argv[i]->h); break;
            case 'f': sink.sum += argv[i]->f; break;
            case 'd': sink.sum += argv[i]->d; break;
            case 's':
            // The member s of the lo_arg union is just the first character of the text, so its
            // address is the start of the C string.
            case 'S': sink.bytes += std::strlen(&argv[i]->s); break;
            case 'b': sink.bytes += static_cast<std::size_t>(argv[i]->blob.size); break;
            case 'T': sink.sum += 1; break;
            default: break;
        }
    }
    lo_message_free(message);
    return 1;
}

// liblo has no bundle deserialiser: walk the elements and deserialise each message.
std::size_t readLibloPacket(const std::uint8_t* data, std::size_t size, Sink& sink) {
    // A bundle starts with 16 bytes: the 8 bytes of "#bundle" including its terminating zero,
    // which the comparison covers, and an 8-byte time tag. The first element therefore begins at
    // offset 16.
    if (size >= 16 && std::memcmp(data, "#bundle", 8) == 0) {
        std::size_t messages = 0;
        std::size_t at = 16;
        // Needs four bytes for the next length field. The offset never passes the size, because a
        // length is checked against the remaining bytes before it is added, so the subtraction
        // below cannot wrap around.
        while (at + 4 <= size) {
            // The length is big-endian. The message /level/in/0 takes 12 bytes of padded address,
            // 4 of type tags and 4 of float, so its field is 0, 0, 0, 20. Widening to 32 unsigned
            // bits before shifting keeps a high first byte out of the sign bit of an int.
            const std::uint32_t length = (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                                         (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
            at += 4;
            // An element that claims more than is left makes this whole bundle count as 0,
            // including messages already read from it.
            if (length > size - at) return 0;
            // Goes back through the packet function rather than the message function, so a nested
            // bundle is unpacked as well.
            messages += readLibloPacket(data + at, length, sink);
            at += length;
        }
        return messages;
    }
    return readLibloMessage(data, size, sink);
}

std::size_t decodeWithLiblo(const Bytes& data, Sink& sink) { return readLibloPacket(data.data(), data.size(), sink); }

using Decoder = std::size_t (*)(const Bytes&, Sink&);

// ---- one benchmark per implementation and datagram -----------------------

void runDecoder(benchmark::State& state, Decoder decode) {
    const Bytes& data = datagram(static_cast<int>(state.range(0)));
    Sink sink;
    std::size_t messages = 0;
    for (auto _ : state) {
        // Adds what the decoder reports instead of assuming 48 or 1, so the rate reflects messages
        // that were really read.
        messages += decode(data, sink);
        benchmark::DoNotOptimize(sink);
    }
    // A rate counter is divided by the elapsed time when reported: 1,000 iterations over the
    // bundle give 48,000 messages per measured time.
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == kLevelBundle ? "bundle of 48 levels" : "one fader message");
}

// The library calls a benchmark with nothing but its state, so these wrappers bind one decoder
// each and leave the choice of datagram to the argument.
void BM_Decode_PeakwellView(benchmark::State& state) { runDecoder(state, decodeWithPeakwellView); }
void BM_Decode_PeakwellValues(benchmark::State& state) { runDecoder(state, decodeWithPeakwellValues); }
void BM_Decode_Oscpack(benchmark::State& state) { runDecoder(state, decodeWithOscpack); }
void BM_Decode_Liblo(benchmark::State& state) { runDecoder(state, decodeWithLiblo); }

BENCHMARK(BM_Decode_PeakwellView)->Arg(kLevelBundle)->Arg(kFader);
BENCHMARK(BM_Decode_PeakwellValues)->Arg(kLevelBundle)->Arg(kFader);
BENCHMARK(BM_Decode_Oscpack)->Arg(kLevelBundle)->Arg(kFader);
BENCHMARK(BM_Decode_Liblo)->Arg(kLevelBundle)->Arg(kFader);

// ---- all four interleaved, with the ratios -------------------------------

void BM_Compare_PeakwellOscpackLiblo(benchmark::State& state) {
    const Bytes& data = datagram(static_cast<int>(state.range(0)));
    // The position in this array is the index into the seconds, messages and rates below, so
    // reordering it means reordering the counters too.
    const Decoder decoders[] = {decodeWithPeakwellView, decodeWithPeakwellValues, decodeWithOscpack, decodeWithLiblo};
    constexpr int kCount = 4;
    // Decodes per implementation per timed slice: about 3000 messages, so
    // that reading the clock costs next to nothing.
    const int rounds = state.range(0) == kLevelBundle ? 64 : 3072;
    double seconds[kCount] = {};
    double messages[kCount] = {};
    Sink sink;
    for (auto _ : state) {
        // Every iteration gives each decoder one slice in turn, so a change in clock speed or load
        // during the run affects all four alike instead of whichever ran last.
        for (int i = 0; i < kCount; ++i) {
            const double start = bench::threadCpuSeconds();
            std::size_t read = 0;
            for (int round = 0; round < rounds; ++round) {
                read += decoders[i](data, sink);
                benchmark::DoNotOptimize(sink);
            }
            seconds[i] += bench::threadCpuSeconds() - start;
            // Added after the clock has been read, so this bookkeeping stays outside the timed
            // slice.
            messages[i] += static_cast<double>(read);
        }
    }
    double rate[kCount];
    // A total time of zero yields a rate of 0 instead of a division by zero, and the ratios below
    // guard their divisor in the same way.
    for (int i = 0; i < kCount; ++i) rate[i] = seconds[i] > 0 ? messages[i] / seconds[i] : 0;
    state.counters["view_msg/s"] = rate[0];
    state.counters["values_msg/s"] = rate[1];
    state.counters["oscpack_msg/s"] = rate[2];
    state.counters["liblo_msg/s"] = rate[3];
    // Above 1 means Peakwell is faster: 6 million messages per second against 2 million gives 3. A
    // 0 means that the other library has no usable rate.
    state.counters["view/oscpack"] = rate[2] > 0 ? rate[0] / rate[2] : 0;
    state.counters["values/oscpack"] = rate[2] > 0 ? rate[1] / rate[2] : 0;
    state.counters["view/liblo"] = rate[3] > 0 ? rate[0] / rate[3] : 0;
    state.counters["values/liblo"] = rate[3] > 0 ? rate[1] / rate[3] : 0;
    state.SetLabel(state.range(0) == kLevelBundle ? "bundle of 48 levels" : "one fader message");
}

// The time the library itself prints for this benchmark spans the slices of all four decoders
// together; the comparison is in the counters.
BENCHMARK(BM_Compare_PeakwellOscpackLiblo)->Arg(kLevelBundle)->Arg(kFader);

}  // namespace
