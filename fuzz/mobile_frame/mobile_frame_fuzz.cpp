// Feeds arbitrary bytes to the frame reader: as one line to decodeLine, and as
// a receive buffer of several lines to takeLatest, compared with a plain
// reference that measures and decodes every line front to back. Every frame
// the reader accepts must write back to a line that reads as an equal frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "core/mobile_frame/mobile_meter_frame.hpp"

namespace {

using peakwell::MobileMeterFrame;
constexpr std::size_t limit = peakwell::MobileMeterProtocol::maximumLineBytes;

void check(bool condition) {
    if (!condition) std::abort();
}

void checkWritesBack(const MobileMeterFrame& frame) {
    const auto line = frame.encodedLine(frame.streamTime);
    check(line.has_value());
    check(!line->empty() && line->back() == '\n');
    check(line->find('\n') == line->size() - 1);
    const auto again = MobileMeterFrame::decodeLine(std::string_view(*line).substr(0, line->size() - 1));
    check(again.has_value());
    // Accepted frames hold no NaN, so equality is exact.
    check(*again == frame);
}

// Small inputs reach the size limit through a run marker: 0x01 followed by a
// byte n stands for (limit - 128 + n) bytes of 'a', a length close to the limit.
std::string expand(const std::uint8_t* data, std::size_t size) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (data[i] == 0x01) {
            out.append(reinterpret_cast<const char*>(data) + from, i - from);
            out.append(limit - 128 + data[i + 1], 'a');
            from = i + 2;
            ++i;
        }
    }
    if (from < size) out.append(reinterpret_cast<const char*>(data) + from, size - from);
    return out;
}

// What takeLatest must do, by the plain route: measure every line front to
// back, then decode from the newest. Returns the result and how many bytes
// are consumed.
std::pair<MobileMeterFrame::Latest, std::size_t> referenceTakeLatest(std::string_view buffer) {
    const char* data = buffer.data();
    const void* lastFeed = buffer.empty() ? nullptr : memrchr(data, '\n', buffer.size());
    const auto oversized = std::make_pair(
        MobileMeterFrame::Latest{std::nullopt, MobileMeterFrame::FramingError::oversizedLine}, std::size_t{0});
    if (lastFeed == nullptr) {
        if (buffer.size() > limit) return oversized;
        return {{}, 0};
    }
    const auto last = static_cast<std::size_t>(static_cast<const char*>(lastFeed) - data);
    if (buffer.size() - last - 1 > limit) return oversized;
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= last) {
        const auto end = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(data + start, '\n', last + 1 - start)) - data);
        if (end - start > limit) return oversized;
        lines.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    MobileMeterFrame::Latest result;
    for (auto it = lines.rbegin(); it != lines.rend() && !result.frame; ++it) {
        result.frame = MobileMeterFrame::decodeLine(*it);
    }
    return {result, last + 1};
}

}  // namespace

// Inputs expand to lines of up to 16 KiB, so AddressSanitizer's default
// quarantine of freed memory (256 MB) is churned through constantly; a
// smaller one and shorter allocation stacks make an execution about twice
// times as fast. ASAN_OPTIONS overrides both.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4:malloc_context_size=2"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    if (const auto frame = MobileMeterFrame::decodeLine(raw)) {
        check(frame->version == 1);
        checkWritesBack(*frame);
    }

    const std::string original = expand(data, size);
    std::string buffer = original;
    const auto latest = MobileMeterFrame::takeLatest(buffer);
    const auto [expected, consumed] = referenceTakeLatest(original);
    check(latest.error == expected.error);
    check(latest.frame == expected.frame);
    check(std::string_view(buffer) == std::string_view(original).substr(consumed));
    if (!latest.error) {
        check(buffer.find('\n') == std::string::npos && buffer.size() <= limit);
        if (latest.frame) checkWritesBack(*latest.frame);
    }
    return 0;
}
