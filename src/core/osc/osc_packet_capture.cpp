/*
 * Takes in datagrams and listener states, and answers snapshots of the resulting meters under one
 * lock. Each datagram is parsed, its messages are applied to the meters, and one observation line
 * is kept per address pattern for diagnostics. Every intake raises a counter that the snapshot
 * carries; a reader hands that number back to sleep() with a wake callback, which is refused if
 * something came in meanwhile. A stored callback is taken out under the lock by the next intake
 * and called after the lock is released.
 */
#include "core/osc/osc_packet_capture.hpp"

#include <type_traits>
#include <utility>

#include "core/osc/osc_packet_view.hpp"
#include "core/osc/osc_text.hpp"

namespace peakwell {

namespace {

// Appends the text of one argument, owned or borrowed.
template <class Argument>
void appendArgument(std::string& line, const Argument& argument) {
    std::visit(
        [&line](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::int32_t>) {
                line += "i " + std::to_string(value);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                line += "h " + std::to_string(value);
            } else if constexpr (std::is_same_v<T, float>) {
                line += "f ";
                line += osc_text::floatText(value);
            } else if constexpr (std::is_same_v<T, double>) {
                line += "d ";
                line += osc_text::floatText(value);
            } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
                // Cut before quoting, so the character limit applies to the text itself and the
                // closing quote is kept.
                line += "s " +
                        osc_text::quoted(osc_text::prefixCharacters(value, OSCPacketCapture::observedStringCharacters));
            } else if constexpr (std::is_same_v<T, bool>) {
                line += value ? "T" : "F";
            } else if constexpr (std::is_same_v<T, OSCNull>) {
                line += "N";
            } else if constexpr (std::is_same_v<T, OSCImpulse>) {
                line += "I";
            } else {  // a blob, owned or borrowed
                // Takes every type not named above, so a new argument alternative would land here
                // and need a size().
                line += "b (" + std::to_string(value.size()) + " bytes)";
            }
        },
        argument);
}

// Writes the line over `line`, whose storage is reused: the receive thread
// rewrites a sample's line for every message to its address.
template <class Arguments>
void writeObservationLine(std::string& line, std::string_view key, const Arguments& arguments, std::size_t count) {
    line.assign(key);
    if (count == 0) return;
    line += "  ";
    std::size_t shown = 0;
    for (const auto& argument : arguments) {
        if (shown == OSCPacketCapture::observedArguments) break;
        if (shown > 0) line += ", ";
        appendArgument(line, argument);
        ++shown;
    }
    // The loop stops at the limit, so only the message's own count can tell that arguments were
    // left out.
    if (count > OSCPacketCapture::observedArguments) line += ", \u2026";
}

}  // namespace

OSCPacketCapture::OSCPacketCapture(long faderSubmix, const Clock& clock) : clock_(clock), meters_(faderSubmix) {}

void OSCPacketCapture::receiveDatagram(std::span<const std::uint8_t> datagram) {
    // Checked outside the lock; the messages are then read in place.
    const auto packet = OSCPacketView::parse(datagram);
    // Declared outside the locked scopes so that the callback runs after the lock is released; one
    // that came back into this object would otherwise find lock_ held.
    std::function<void()> wake;
    // An empty bundle parses but carries nothing, so it counts as rejected and leaves lastPacket_
    // alone. It is still an intake, because the diagnostics text changes.
    if (!packet || packet->messageCount() == 0) {
        {
            std::lock_guard guard(lock_);
            ++rejected_;
            wake = takeInLocked();
        }
        if (wake) wake();
        return;
    }
    // Read once, so all messages of a datagram are applied with the same time.
    const double now = clock_.now();
    {
        std::lock_guard guard(lock_);
        ++accepted_;
        lastPacket_ = now;
        for (const OSCMessageView& message : *packet) {
            meters_.receive(message, now);
            const std::string_view key = sampleKey(message.address());
            if (const auto index = sampleTarget(key)) {
                writeObservationLine(samples_[*index].observation, key, message, message.argumentCount());
            }
        }
        wake = takeInLocked();
    }
    if (wake) wake();
}

void OSCPacketCapture::storeState(const OSCUDPListener::State& state) {
    std::function<void()> wake;
    {
        std::lock_guard guard(lock_);
        listenerState_ = state;
        // A change of listener state wakes a sleeping reader just as a datagram does, since it
        // decides whether snapshots carry meters at all.
        wake = takeInLocked();
    }
    if (wake) wake();
}

// The caller must hold lock_. The exchange empties wake_, so a callback is handed out at most once
// and the reader has to call sleep() again for the next one.
std::function<void()> OSCPacketCapture::takeInLocked() {
    ++intake_;
    return std::exchange(wake_, nullptr);
}

// Stores the callback only if nothing has come in since the caller's snapshot. If that snapshot
// carried intake 7 and a datagram has since made it 8, sleep(7, wake) answers false and the caller
// must take a new snapshot; storing it anyway would leave that datagram unnoticed until the next
// one. An empty callback cancels a stored one.
bool OSCPacketCapture::sleep(std::uint64_t intake, std::function<void()> wake) {
    std::lock_guard guard(lock_);
    if (!wake) {
        wake_ = nullptr;
        return false;
    }
    if (intake != intake_) return false;
    wake_ = std::move(wake);
    return true;
}

std::optional<std::size_t> OSCPacketCapture::sampleTarget(std::string_view key) {
    // The memo also remembers that an address has no sample, which spares building its pattern
    // again for every message.
    if (const auto memo = sampleTargets_.find(key); memo != sampleTargets_.end()) return memo->second.index;

    std::optional<std::size_t> target;
    std::string pattern = addressPattern(key);
    if (const auto known = sampleIndices_.find(pattern); known != sampleIndices_.end()) {
        // Only the address that founded the pattern's sample updates it.
        if (samples_[known->second].address == key) target = known->second;
    } else if (samples_.size() < sampleLimit) {
        // An index is kept rather than a pointer, because push_back may move the samples. Once the
        // limit is reached, new patterns get no target.
        target = samples_.size();
        sampleIndices_.emplace(std::move(pattern), samples_.size());
        samples_.push_back(Sample{std::string(key), {}});
    }

    // Keeps the memo bounded: long keys are looked up afresh each time, and a full memo is emptied
    // whole. That costs only time, since sampleIndices_ and the founding address lead to the same
    // answer again.
    if (key.size() <= memoKeyBytes) {
        if (sampleTargets_.size() >= memoLimit) sampleTargets_.clear();
        sampleTargets_.emplace(std::string(key), SampleTarget{target});
    }
    return target;
}

OSCPacketCapture::Snapshot OSCPacketCapture::snapshot(double now, bool withDiagnostics, const ChannelCounts& counts) {
    Snapshot result;
    snapshot(now, withDiagnostics, counts, result);
    return result;
}

void OSCPacketCapture::snapshot(double now, bool withDiagnostics, const ChannelCounts& counts, Snapshot& result) {
    std::lock_guard guard(lock_);
    result.diagnostics.reset();
    if (withDiagnostics) result.diagnostics = diagnosticsLocked();
    result.listenerState = listenerState_;
    result.lastPacket = lastPacket_;
    // The meters advance only while the listener is ready. Otherwise each field is cleared,
    // because the caller's result may still hold the previous snapshot.
    if (listenerState_ && listenerState_->isReady()) {
        meters_.frame(now, result.readings);
        result.deviceName = meters_.activeDeviceName();
        // This updates the request schedule, so a snapshot is not a pure read: a request answered
        // here should be acted on by whoever took it.
        result.request = meters_.faderRequest(counts, now);
        result.awaitingLevelChange = meters_.awaitingLevelChange();
        // Comes last because it is relative to the frame and the request decision just taken at
        // the same time.
        result.nextChange = meters_.nextChange(counts, now);
    } else {
        result.readings.clear();
        result.deviceName.reset();
        result.request.reset();
        result.awaitingLevelChange = false;
        result.nextChange.reset();
    }
    // Read under the same lock as the fields above, so sleep() can detect any intake this snapshot
    // does not include.
    result.intake = intake_;
}

// The caller must hold lock_. The text stays empty until a first datagram has been accepted or
// rejected.
std::string OSCPacketCapture::diagnosticsLocked() const {
    if (accepted_ == 0 && rejected_ == 0) return {};
    std::string text = "OSC packets " + std::to_string(accepted_) + " \u00B7 Ignored " + std::to_string(rejected_);
    for (const Sample& sample : samples_) {
        text += '\n';
        text += sample.observation;
    }
    return text;
}

std::string OSCPacketCapture::diagnosticsText() const {
    std::lock_guard guard(lock_);
    return diagnosticsLocked();
}

std::size_t OSCPacketCapture::accepted() const {
    std::lock_guard guard(lock_);
    return accepted_;
}

std::size_t OSCPacketCapture::rejected() const {
    std::lock_guard guard(lock_);
    return rejected_;
}

std::optional<double> OSCPacketCapture::lastPacket() const {
    std::lock_guard guard(lock_);
    return lastPacket_;
}

std::optional<OSCUDPListener::State> OSCPacketCapture::listenerState() const {
    std::lock_guard guard(lock_);
    return listenerState_;
}

std::vector<OSCPacketCapture::Sample> OSCPacketCapture::samples() const {
    std::lock_guard guard(lock_);
    return samples_;
}

std::size_t OSCPacketCapture::sampleCount() const {
    std::lock_guard guard(lock_);
    return samples_.size();
}

std::size_t OSCPacketCapture::memoSize() const {
    std::lock_guard guard(lock_);
    return sampleTargets_.size();
}

// Answers a copy, so using it, even advancing it, neither needs the lock nor touches the live
// meters.
GlobalOSCMeters OSCPacketCapture::meters() const {
    std::lock_guard guard(lock_);
    return meters_;
}

std::string_view OSCPacketCapture::sampleKey(std::string_view address) {
    // A text never has more characters than bytes, so a short one needs no counting. The result
    // borrows the address's storage.
    if (address.size() <= sampleKeyCharacters) return address;
    return osc_text::prefixCharacters(address, sampleKeyCharacters);
}

// Replaces each decimal piece by "#", so "/level/input/3" and "/level/input/7" share the pattern
// "level/input/#" and thus one sample. Empty pieces are dropped, so leading, doubled and trailing
// slashes make no difference.
std::string OSCPacketCapture::addressPattern(std::string_view key) {
    std::string pattern;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t slash = key.find('/', start);
        // The last piece runs to the end of the key; start then becomes size + 1, which ends the
        // loop.
        if (slash == std::string_view::npos) slash = key.size();
        const std::string_view piece = key.substr(start, slash - start);
        if (!piece.empty()) {
            if (!pattern.empty()) pattern += '/';
            if (osc_text::isDecimal(piece))
                pattern += '#';
            else
                pattern.append(piece);
        }
        start = slash + 1;
    }
    return pattern;
}

std::string OSCPacketCapture::observation(std::string_view key, const OSCMessage& message) {
    std::string line;
    writeObservationLine(line, key, message.arguments, message.arguments.size());
    return line;
}

std::string OSCPacketCapture::observation(std::string_view key, const OSCMessageView& message) {
    std::string line;
    writeObservationLine(line, key, message, message.argumentCount());
    return line;
}

}  // namespace peakwell
