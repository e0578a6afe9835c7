/*
 * Keeps the mixer's last known levels, peaks, faders and stereo links, fed by single OSC messages,
 * and turns them into frames and fader requests. Incoming messages are sorted by address in apply,
 * and the handlers store what they accept in readings_ and stereoSettings_. Stale state is removed
 * by expire, which has to run before a new message or frame touches the timestamps. The caller
 * supplies the time throughout, so all the times must come from one clock in seconds. With
 * nextChange a caller learns when frame or faderRequest next has something to do.
 */
#include "core/osc/global_osc_meters.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/osc/osc_text.hpp"
#include "core/platform/utf8_text.hpp"

namespace peakwell {

namespace {

// The components of an address split at every "/", empty ones kept: an
// address beginning with "/" has an empty component 0. Only the first six
// are kept, which is all the vocabulary needs; `count` is the true number.
struct Components {
    // The parts are views into the address and must not outlive it. "/level/in/3" gives an empty
    // part, "level", "in" and "3", with a count of 4.
    std::array<std::string_view, 6> parts;
    std::size_t count = 0;

    explicit Components(std::string_view address) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = address.find('/', start);
            const std::string_view part =
                address.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            // Counting goes on past the sixth part, so a longer address fails the handlers' exact
            // count checks instead of passing as a shorter one.
            if (count < parts.size()) parts[count] = part;
            ++count;
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
    }
    // Has no bounds check; callers compare count first and then use only indexes below it.
    std::string_view operator[](std::size_t index) const { return parts[index]; }
};

std::optional<int> number(std::string_view text, int highest) {
    const auto value = osc_text::parseDecimal(text);
    // The range is tested before the cast, so a large number cannot be narrowed into a valid
    // channel.
    if (!value || *value < 0 || *value > highest) return std::nullopt;
    return static_cast<int>(*value);
}

bool isZeroOrOne(float value) { return value == 0.0f || value == 1.0f; }

}  // namespace

GlobalOSCMeters::GlobalOSCMeters(long faderSubmix) : faderSubmix_(faderSubmix) {}

// The argument's text is still a view into the message here; receiveDevice makes its own copy of
// the name it keeps.
void GlobalOSCMeters::receive(const OSCMessageView& message, double now) {
    const auto only = message.singleArgument();
    if (!only) return;
    Argument argument;
    if (const auto* text = std::get_if<std::string_view>(&*only)) {
        argument.kind = Argument::Kind::string;
        argument.text = *text;
    } else if (const auto* value = std::get_if<float>(&*only)) {
        argument.kind = Argument::Kind::float32;
        argument.value = *value;
    }
    apply(message.address(), argument, now);
}

void GlobalOSCMeters::apply(std::string_view address, const Argument& argument, double now) {
    if (argument.kind == Argument::Kind::string) {
        if (address == "/status/device") receiveDevice(argument.text, now);
        return;
    }
    if (argument.kind != Argument::Kind::float32) return;
    const float value = argument.value;

    if (address == "/status/connection" && isZeroOrOne(value)) {
        // Expiry comes before lastActivity_ is renewed; the other way round, a long silence would
        // go unnoticed and old readings would live on.
        expire(now);
        connected_ = value == 1.0f;
        lastActivity_ = now;
        // A closed connection drops the name, the readings and the request history, so a later
        // reconnection begins with a full request.
        if (value == 0.0f) {
            deviceName_.reset();
            resetMeterState();
            forgetRequests();
        }
        return;
    }
    if (address == "/status/dsp" && std::isfinite(value)) {
        expire(now);
        lastActivity_ = now;
        return;
    }
    // Minus infinity is let through as a value, while NaN, which would defeat the later
    // comparisons, and plus infinity are dropped.
    if (std::isnan(value) || value == INFINITY) return;

    if (address.starts_with("/level/")) {
        receiveLevel(address, value, now);
    } else if (address.ends_with("/stereo") && isZeroOrOne(value)) {
        receiveStereo(address, value == 1.0f, now);
    } else {
        receiveFader(address, value, now);
    }
}

void GlobalOSCMeters::receiveDevice(std::string_view text, double now) {
    const std::string_view name = utf8_text::trimmed(text);
    if (name.empty()) return;
    expire(now);
    // A first name after an unknown one keeps the readings, since levels may arrive before the
    // name does.
    if (deviceName_ && *deviceName_ != name) {
        // A different device: nothing known about the old one applies.
        resetMeterState();
        forgetRequests();
        // A known disconnection outlasts the change of device; a known connection goes back to
        // unknown.
        if (connected_ != false) connected_.reset();
    }
    deviceName_ = std::string(name);
    lastActivity_ = now;
}

void GlobalOSCMeters::receiveLevel(std::string_view address, double level, double now) {
    const Components parts(address);
    if (parts.count != 4 || parts[1] != "level") return;
    ChannelGroup group;
    if (parts[2] == "in")
        group = ChannelGroup::input;
    else if (parts[2] == "pb")
        group = ChannelGroup::playback;
    else if (parts[2] == "out")
        group = ChannelGroup::output;
    else
        return;
    const auto channel = number(parts[3], highestChannel);
    if (!channel) return;

    expire(now);
    // Only an explicit false blocks readings. While the connection state is unknown they are
    // accepted.
    if (connected_ == false) return;
    lastActivity_ = now;
    lastLevelPacket_ = now;
    awaitingLevelChange_ = false;
    // No time has passed for a level just received, so the last argument is zero; frame passes the
    // seconds the peak has to fall.
    readings_[group][*channel].update(level, now, 0);
}

void GlobalOSCMeters::receiveFader(std::string_view address, double db, double now) {
    if (!address.ends_with("/volume") && !address.ends_with("/fader")) return;
    const Components parts(address);
    ChannelGroup group;
    std::optional<int> channel;
    // "/mix/in/3/0/fader" has six parts and means input 3 in submix 0. "/output/3/volume" has four
    // and means output 3.
    if (parts.count == 6) {
        if (parts[1] != "mix" || parts[5] != "fader") return;
        const auto submix = number(parts[4], highestChannel);
        // Faders of other submixes are ignored, so readings_ holds one fader per channel, the one
        // for faderSubmix_.
        if (!submix || *submix != faderSubmix_) return;
        channel = number(parts[3], highestChannel);
        if (parts[2] == "in")
            group = ChannelGroup::input;
        else if (parts[2] == "pb")
            group = ChannelGroup::playback;
        else
            return;
    } else if (parts.count == 4) {
        if (parts[1] != "output" || parts[3] != "volume") return;
        channel = number(parts[2], highestChannel);
        group = ChannelGroup::output;
    } else {
        return;
    }
    if (!channel) return;

    expire(now);
    if (connected_ == false) return;
    // The right channel of a linked pair shows the left channel's fader.
    if (isLinkedLeft(group, *channel - 1)) return;
    lastActivity_ = now;
    readings_[group][*channel].fader = db;
}

void GlobalOSCMeters::receiveStereo(std::string_view address, bool isLinked, double now) {
    const Components parts(address);
    if (parts.count != 4) return;
    ChannelGroup group;
    if (parts[1] == "input")
        group = ChannelGroup::input;
    else if (parts[1] == "playback")
        group = ChannelGroup::playback;
    else if (parts[1] == "output")
        group = ChannelGroup::output;
    else
        return;
    // The address names the left channel of a pair, so the highest channel is refused: it has no
    // right neighbour.
    const auto channel = number(parts[2], highestChannel - 1);
    if (!channel) return;

    expire(now);
    if (connected_ == false) return;
    lastActivity_ = now;
    // Must be read before the setting is overwritten, as only a change of the link has an effect
    // below.
    const bool wasLinked = isLinkedLeft(group, *channel);
    stereoSettings_[group][*channel] = isLinked;
    // The right channel's own fader is forgotten, because frame shows the left one's in its place.
    // Using find avoids creating empty readings.
    if (isLinked && !wasLinked) {
        auto groupReadings = readings_.find(group);
        if (groupReadings != readings_.end()) {
            auto right = groupReadings->second.find(*channel + 1);
            if (right != groupReadings->second.end()) right->second.fader.reset();
        }
    } else if (!isLinked && wasLinked) {
        // The right channel needs its own fader again: ask at once.
        nextMissingQuery_ = now;
        retryInterval_ = firstRetryInterval;
    }
}

// A group or channel without a setting counts as not linked. That includes -1, which callers pass
// when they look left of channel 0.
bool GlobalOSCMeters::isLinkedLeft(ChannelGroup group, int channel) const {
    const auto groupSettings = stereoSettings_.find(group);
    if (groupSettings == stereoSettings_.end()) return false;
    const auto setting = groupSettings->second.find(channel);
    return setting != groupSettings->second.end() && setting->second;
}

// Leaves connected_, deviceName_ and lastActivity_ alone; each caller decides about those.
void GlobalOSCMeters::resetMeterState() {
    readings_.clear();
    stereoSettings_.clear();
    lastFrame_.reset();
    lastLevelPacket_.reset();
    awaitingLevelChange_ = false;
}

// Without requestedCounts_ the next faderRequest asks for everything again, whatever its retry
// time says.
void GlobalOSCMeters::forgetRequests() {
    requestedCounts_.reset();
    nextQuietProbe_ = 0;
}

// Works in two stages: silence on all messages clears everything but a known disconnection, while
// silence on levels alone clears only levels and peaks. Clearing the timestamp makes each stage
// run once per silence.
void GlobalOSCMeters::expire(double now) {
    if (lastActivity_ && now - *lastActivity_ >= silenceSeconds) {
        resetMeterState();
        forgetRequests();
        lastActivity_.reset();
        deviceName_.reset();
        if (connected_ != false) connected_.reset();
        return;
    }
    if (lastLevelPacket_ && now - *lastLevelPacket_ >= silenceSeconds) {
        // Levels stopped while other messages still arrive: keep the faders only.
        for (auto group = readings_.begin(); group != readings_.end();) {
            auto& channels = group->second;
            for (auto channel = channels.begin(); channel != channels.end();) {
                if (channel->second.fader) {
                    channel->second = MeterReading{std::nullopt, std::nullopt, channel->second.fader, 0};
                    ++channel;
                } else {
                    // erase returns the next element, so the loop must not advance the iterator
                    // itself in this branch.
                    channel = channels.erase(channel);
                }
            }
            group = channels.empty() ? readings_.erase(group) : std::next(group);
        }
        lastLevelPacket_.reset();
        // The next frame then counts no time as passed, so the gap does not make a peak fall.
        lastFrame_.reset();
        awaitingLevelChange_ = true;
    }
}

// A name that arrives during a disconnection is stored but not reported until the connection is
// back.
std::optional<std::string> GlobalOSCMeters::activeDeviceName() const {
    if (connected_ == false) return std::nullopt;
    return deviceName_;
}

ReadingsMap GlobalOSCMeters::frame(double now) {
    ReadingsMap result;
    frame(now, result);
    return result;
}

void GlobalOSCMeters::frame(double now, ReadingsMap& result) {
    expire(now);
    // The first frame after a reset has itself as predecessor, so its elapsed time is zero.
    const double previous = lastFrame_.value_or(now);
    lastFrame_ = now;

    for (auto& [group, channels] : readings_) {
        for (auto& [channel, reading] : channels) {
            if (!reading.level || !reading.peak) continue;
            if (!(*reading.level < *reading.peak) || !(reading.holdUntil < now)) continue;
            // A peak falls only for the time after its hold. With the previous frame at 10.0, the
            // hold ending at 10.3 and now 10.5, that is 0.2 seconds; had the hold ended at 9.0, it
            // would be 0.5.
            reading.update(*reading.level, now, now - std::max(previous, reading.holdUntil));
            // A peak this low drops onto its level, which also stops nextChange from asking for
            // further frames on its account.
            if (*reading.peak <= peakFloor) reading.peak = reading.level;
        }
    }

    assignReadings(result, readings_);
    // The left fader is copied into the result only, so readings_ keeps no fader for the right
    // channel that could outlast the link. The right channel gets an entry even if it has no
    // reading yet.
    for (const auto& [group, pairs] : stereoSettings_) {
        const auto groupReadings = readings_.find(group);
        if (groupReadings == readings_.end()) continue;
        for (const auto& [left, linked] : pairs) {
            if (!linked) continue;
            const auto reading = groupReadings->second.find(left);
            if (reading == groupReadings->second.end() || !reading->second.fader) continue;
            result[group][left + 1].fader = reading->second.fader;
        }
    }
}

std::optional<OSCFaderRequest> GlobalOSCMeters::faderRequest(const ChannelCounts& counts, double now) {
    if (connected_ == false || counts.empty()) return std::nullopt;

    const bool quietDue = now >= nextQuietProbe_ && lastActivity_ && now - *lastActivity_ >= quietProbeDelay;
    // Everything is asked for on the first call, after forgetRequests and whenever the channel
    // counts change. Otherwise a sweep looks only for what is missing.
    const bool full = !requestedCounts_ || *requestedCounts_ != counts;
    OSCFaderRequest request;
    bool swept = full;
    if (!full) {
        const bool missingDue = now >= nextMissingQuery_;
        if (!missingDue && !quietDue) return std::nullopt;
        // When only the quiet probe is due, the sweep is skipped and its retry times stay as they
        // are.
        swept = missingDue;
    }

    if (swept) {
        for (const auto& [group, count] : counts) {
            const auto groupReadings = readings_.find(group);
            const auto groupSettings = stereoSettings_.find(group);
            const bool submixGroup = group == ChannelGroup::input || group == ChannelGroup::playback;
            for (int channel = 0; channel < count; ++channel) {
                if (!full && isLinkedLeft(group, channel - 1)) continue;
                // The last channel has no right neighbour within the count, so its link is never
                // waited for. With a count of 8, channels 0 to 6 are checked.
                const bool stereoUnknown = channel + 1 < count && (groupSettings == stereoSettings_.end() ||
                                                                   !groupSettings->second.contains(channel));
                bool missing = true;
                if (groupReadings != readings_.end()) {
                    const auto reading = groupReadings->second.find(channel);
                    missing = reading == groupReadings->second.end() || !reading->second.fader;
                }
                if (full || stereoUnknown || (group == ChannelGroup::output && missing)) request.add(group, channel);
                // Missing input and playback faders are asked for through the submix, not channel
                // by channel as outputs are.
                if (submixGroup && (full || missing)) request.submix = faderSubmix_;
            }
        }

        requestedCounts_ = counts;
        // The wait starts at firstRetryInterval and doubles after each sweep that still asks for
        // something, up to longestRetryInterval. A full request or a sweep with nothing missing
        // starts it over.
        if (full || request.isEmpty()) retryInterval_ = firstRetryInterval;
        const double interval = retryInterval_;
        nextMissingQuery_ = now + interval;
        if (!request.isEmpty()) retryInterval_ = std::min(2 * interval, longestRetryInterval);
    }

    if (quietDue) {
        nextQuietProbe_ = now + quietProbeSpacing;
        addQuietProbe(request, counts);
    }
    if (request.isEmpty()) return std::nullopt;
    return request;
}

// Changes nothing and returns the earliest due time, which may already be past, or nothing when no
// event is pending. Its conditions mirror those in expire, frame and faderRequest and have to
// change together with them.
std::optional<double> GlobalOSCMeters::nextChange(const ChannelCounts& counts, double now) const {
    std::optional<double> next;
    const auto consider = [&next](double time) {
        if (!next || time < *next) next = time;
    };
    for (const auto& [group, channels] : readings_) {
        for (const auto& [channel, reading] : channels) {
            // A peak above its level is held until its release, then falls on every frame.
            if (!reading.level || !reading.peak || !(*reading.level < *reading.peak)) continue;
            consider(reading.holdUntil < now ? now : reading.holdUntil);
        }
    }
    if (lastActivity_) consider(*lastActivity_ + silenceSeconds);
    if (lastLevelPacket_) consider(*lastLevelPacket_ + silenceSeconds);
    if (connected_ != false && !counts.empty()) {
        if (!requestedCounts_ || *requestedCounts_ != counts) {
            consider(now);
        } else {
            consider(nextMissingQuery_);
        }
        // The probe needs both its spacing and its delay to have passed, so the later time counts:
        // with 12 and 11 it is due at 12.
        if (lastActivity_) consider(std::max(nextQuietProbe_, *lastActivity_ + quietProbeDelay));
    }
    return next;
}

void GlobalOSCMeters::addQuietProbe(OSCFaderRequest& request, const ChannelCounts& counts) const {
    // Any fader the mixer has already reported will do; the lowest channel is taken.
    const auto faderBelow = [&](ChannelGroup group) -> std::optional<int> {
        const auto count = counts.find(group);
        const auto groupReadings = readings_.find(group);
        if (count == counts.end() || groupReadings == readings_.end()) return std::nullopt;
        for (const auto& [channel, reading] : groupReadings->second) {
            // Stopping here relies on the channels being visited in ascending order.
            if (channel >= count->second) break;
            if (reading.fader) return channel;
        }
        return std::nullopt;
    };
    if (const auto output = faderBelow(ChannelGroup::output)) {
        request.add(ChannelGroup::output, *output);
        return;
    }
    // The submix is used only when no output fader is known. With no known fader at all, the
    // request stays as it was.
    if (faderBelow(ChannelGroup::input) || faderBelow(ChannelGroup::playback)) request.submix = faderSubmix_;
}

}  // namespace peakwell
