/*
 * Checks how command-line words become launch options and when the help text shows addresses. A
 * table pairs argument lists with the options or the error expected from parseLaunchOptions, and
 * one loop runs them all. A second test calls launchUsageText with and without addresses. The
 * cases share no state, so rows can be added or reordered freely.
 */
#include "core/shell/launch_options.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

using Action = LaunchOptions::Action;

// Builds an expected result from the action plus whatever the command line sets. An omitted switch
// stays nullopt, which differs from false: "--share" alone expects nullopt, "--share=off" expects
// false.
LaunchOptions options(Action action, bool demo = false, std::optional<bool> startAtLogin = std::nullopt,
                      std::optional<bool> share = std::nullopt) {
    LaunchOptions result;
    result.action = action;
    result.demo = demo;
    result.startAtLogin = startAtLogin;
    result.share = share;
    return result;
}

// A refused command line has nullopt in expected and the exact message in error; an accepted one
// has options and an empty error.
struct ParseCase {
    std::vector<std::string> arguments;
    std::optional<LaunchOptions> expected;
    std::string error;
};

// The rows also fix which action wins when several are given: help beats the others whatever the
// order, the two on/off switches beat --version, --share beats --print-url, and --print-url beats
// --version. Help still keeps a value already read, so "--share on --help" expects share to be
// true.
TEST(LaunchOptions, ParsesEveryCommandLineTheProgramTakes) {
    const ParseCase cases[] = {
        {{}, options(Action::run), ""},
        {{"--demo"}, options(Action::run, true), ""},
        {{"--version"}, options(Action::version), ""},
        {{"--version", "--help"}, options(Action::help), ""},
        {{"-h", "--version"}, options(Action::help), ""},
        // Start at login: on, off, or the state; the value as the next word or after '='.
        {{"--start-at-login", "on"}, options(Action::startAtLogin, false, true), ""},
        {{"--start-at-login", "off"}, options(Action::startAtLogin, false, false), ""},
        {{"--start-at-login"}, options(Action::startAtLogin), ""},
        {{"--start-at-login=on"}, options(Action::startAtLogin, false, true), ""},
        {{"--start-at-login", "--demo"}, options(Action::startAtLogin, true), ""},
        {{"--version", "--start-at-login", "off"}, options(Action::startAtLogin, false, false), ""},
        {{"--start-at-login", "on", "--help"}, options(Action::help, false, true), ""},
        {{"--print-url"}, options(Action::printUrl), ""},
        {{"--print-url", "--version"}, options(Action::printUrl), ""},
        {{"--print-url", "--help"}, options(Action::help), ""},
        // Sharing: on, off, or what it is; the same forms.
        {{"--share", "on"}, options(Action::share, false, std::nullopt, true), ""},
        {{"--share=off"}, options(Action::share, false, std::nullopt, false), ""},
        {{"--share"}, options(Action::share), ""},
        {{"--share", "--demo"}, options(Action::share, true), ""},
        {{"--print-url", "--share", "off"}, options(Action::share, false, std::nullopt, false), ""},
        {{"--share", "on", "--help"}, options(Action::help, false, std::nullopt, true), ""},
        // Refused.
        {{"--share", "yes"}, std::nullopt, "--share takes 'on' or 'off', not 'yes'"},
        {{"--share", "on", "--share"}, std::nullopt, "--share is given more than once"},
        {{"--shared"}, std::nullopt, "unknown option '--shared' (try --help)"},
        {{"--start-at-login", "yes"}, std::nullopt, "--start-at-login takes 'on' or 'off', not 'yes'"},
        {{"--start-at-login", "ON"}, std::nullopt, "--start-at-login takes 'on' or 'off', not 'ON'"},
        {{"--start-at-login="}, std::nullopt, "--start-at-login takes 'on' or 'off', not ''"},
        {{"--start-at-login", "on", "--start-at-login", "off"},
         std::nullopt,
         "--start-at-login is given more than once"},
        {{"--start-at-login", "on", "off"}, std::nullopt, "unexpected argument 'off' (try --help)"},
        {{"--demo=1"}, std::nullopt, "unknown option '--demo=1' (try --help)"},
        {{"meters"}, std::nullopt, "unexpected argument 'meters' (try --help)"},
    };
    for (const auto& c : cases) {
        std::string line;
        // Joins the words into the failure message, since the loop would not otherwise tell which
        // row failed.
        for (const auto& argument : c.arguments) line += " " + argument;
        const auto parsed = parseLaunchOptions(c.arguments);
        // Compares whole options, so a field set by mistake fails the row too.
        EXPECT_EQ(parsed.options, c.expected) << line;
        EXPECT_EQ(parsed.error, c.error) << line;
    }
}

TEST(LaunchOptions, TheHelpNamesTheMeterPageOnlyWhileSharingIsOn) {
    EXPECT_EQ(launchUsageText().find("http://"), std::string::npos);
    const auto text = launchUsageText({"http://studio.local:29300/", "http://192.0.2.4:29300/"});
    EXPECT_NE(text.find("Sharing is on"), std::string::npos);
    // A single search covers both addresses, so it also pins their order, the two-space indent and
    // one address per line.
    EXPECT_NE(text.find("\n  http://studio.local:29300/\n  http://192.0.2.4:29300/\n"), std::string::npos);
}

}  // namespace
}  // namespace peakwell
