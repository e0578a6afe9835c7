/*
 * Answers reads from a copy of the settings in memory and writes each change through to the file,
 * if the store has one. A change goes to memory first, then to the file, and a successful write
 * queues a flush on a background queue. Only the Flush object is shared with that queue's thread;
 * memory_ and lastWriteError_ have no lock, so calls on a store must not overlap.
 */
#include "core/platform/settings_store.hpp"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "core/platform/serial_queue.hpp"
#include "core/platform/settings_file.hpp"
#include "core/platform/user_config_folder.hpp"

namespace peakwell {

// What the main thread and the background flush share.
struct SettingsStore::Flush {
    std::atomic<bool> pending{false};  // a flush is queued and has not started
    // Guards problem only; pending is atomic by itself.
    std::mutex mutex;
    std::optional<std::string> problem;  // a failed flush, for lastWriteError()
};

namespace {

void printProblem(const std::string& problem) { std::fprintf(stderr, "peakwell: settings: %s\n", problem.c_str()); }

}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    auto loaded = SettingsFile(*file_).load();
    // Empty when the file is missing or could not be used; the store then works from memory all
    // the same.
    memory_ = std::move(loaded.document);
    report(std::move(loaded.problem));
}

// Defaulted here because Flush and SerialQueue are complete types at this point. Destroying the
// queue runs a flush still waiting on it.
SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

std::filesystem::path SettingsStore::standardLocation() {
    const auto folder = programSettingsFolder().value_or(std::filesystem::temp_directory_path() / "peakwell");
    return folder / "defaults.json";
}

void SettingsStore::store(const std::string& key, const SettingsValue& value) {
    // Memory comes first, so reads see the new value even if the file write fails, and the
    // document passed on as a replacement for an unparsable file already holds it.
    memory_.set(key, value);
    if (!file_) return;
    auto problem = SettingsFile(*file_).store(key, value, memory_);
    const bool written = !problem;
    report(std::move(problem));
    // A file that already held this value counts as written too, so it is flushed as well.
    if (written) flushInBackground();
}

void SettingsStore::report(std::optional<std::string> problem) const {
    // One line per new problem, not one per write: a slider on an unwritable
    // file would otherwise print on every move.
    if (problem && problem != lastWriteError_) printProblem(*problem);
    // A success stores nothing here, so the same problem prints again if it returns after a good
    // write.
    lastWriteError_ = std::move(problem);
}

void SettingsStore::flushInBackground() {
    if (!flush_) flush_ = std::make_shared<Flush>();
    if (flush_->pending.exchange(true)) return;  // the queued flush will cover this write
    if (!flusher_) flusher_ = std::make_unique<SerialQueue>("peakwell.flush");
    // The task holds its own file object and a share of the Flush, not this, so the store may be
    // moved while it waits.
    flusher_->async([file = SettingsFile(*file_), flush = flush_] {
        // Cleared before the flush starts: a write arriving during it then queues another. Cleared
        // afterwards, that write could be left without a flush.
        flush->pending = false;
        auto problem = file.flush();
        if (!problem) return;
        printProblem(*problem);
        std::lock_guard lock(flush->mutex);
        flush->problem = std::move(problem);
    });
}

const std::optional<std::string>& SettingsStore::lastWriteError() const {
    if (flush_) {
        std::lock_guard lock(flush_->mutex);
        // Taking the problem out hands it over once, so a later successful write can clear it for
        // good.
        if (flush_->problem) lastWriteError_ = std::exchange(flush_->problem, std::nullopt);
    }
    return lastWriteError_;
}

std::optional<SettingsValue> SettingsStore::objectForKey(const std::string& key) const {
    const auto found = memory_.values.find(key);
    if (found == memory_.values.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> SettingsStore::stringForKey(const std::string& key) const {
    const auto found = memory_.values.find(key);
    if (found == memory_.values.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
    return std::nullopt;
}

std::optional<std::vector<std::string>> SettingsStore::stringArrayForKey(const std::string& key) const {
    const auto found = memory_.values.find(key);
    if (found == memory_.values.end()) return std::nullopt;
    if (const auto* strings = std::get_if<std::vector<std::string>>(&found->second)) return *strings;
    return std::nullopt;
}

// Converts what it can and gives 0 otherwise, so an absent key looks like a stored 0;
// objectForKey() tells them apart.
std::int64_t SettingsStore::integerForKey(const std::string& key) const {
    const auto found = memory_.values.find(key);
    if (found == memory_.values.end()) return 0;
    const auto& value = found->second;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) {
        // Keeps the cast within the int64 range, which ends near 9.22e18; beyond it the cast is
        // undefined. Fractions are cut toward zero, so -2.9 gives -2.
        if (!std::isfinite(*real) || std::fabs(*real) >= 9.2e18) return 0;
        return static_cast<std::int64_t>(*real);
    }
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::int64_t parsed = 0;
        const auto* end = text->data() + text->size();
        const auto [ptr, ec] = std::from_chars(text->data(), end, parsed);
        // The whole text must be a number: "9001" gives 9001, "9001x" gives 0.
        if (ec == std::errc() && ptr == end) return parsed;
    }
    return 0;
}

bool SettingsStore::boolForKey(const std::string& key) const {
    const auto found = memory_.values.find(key);
    if (found == memory_.values.end()) return false;
    const auto& value = found->second;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer != 0;
    if (const auto* real = std::get_if<double>(&value)) return *real != 0;
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Only these exact spellings count as true; "TRUE" and "2" read as false.
        return *text == "YES" || *text == "yes" || *text == "true" || *text == "1";
    }
    return false;
}

// Each setter's parameter type fixes the stored type: setDouble() with 1 is written as 1.0 and
// reloads as a double.
void SettingsStore::setObject(const std::string& key, const std::string& value) { store(key, value); }
void SettingsStore::setObject(const std::string& key, const std::vector<std::string>& value) { store(key, value); }
void SettingsStore::setInteger(const std::string& key, std::int64_t value) { store(key, value); }
void SettingsStore::setBool(const std::string& key, bool value) { store(key, value); }
void SettingsStore::setDouble(const std::string& key, double value) { store(key, value); }

}  // namespace peakwell
