// The single-instance channel (its windows need a display): a later
// start's request reaches the running program's hidden window, and a
// request that wants an answer gets the running program's text back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "win32/app/single_instance.hpp"

namespace peakwell::win32 {
namespace {

// A name of this test process's own, so that no running program answers.
std::wstring instanceName() { return L"PeakwellTest" + std::to_wstring(GetCurrentProcessId()); }

struct AskCase {
    const char* name;
    bool running;
    bool answers;
    SingleInstance::Request request;
    std::string report;
    std::optional<std::string> expected;
};

class SingleInstanceAsk : public ::testing::TestWithParam<AskCase> {};

TEST_P(SingleInstanceAsk, ReturnsTheRunningProgramsAnswer) {
    const AskCase& c = GetParam();
    const std::wstring name = instanceName();
    std::optional<SingleInstance> running;
    if (c.running) {
        running.emplace(name.c_str());
        ASSERT_EQ(running->claim(), SingleInstance::Role::primary);
        if (c.answers) running->sharingReport = [&c] { return c.report; };
    }
    EXPECT_EQ(SingleInstance(name.c_str()).ask(c.request), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstanceAsk,
    ::testing::Values(
        AskCase{"TheReport", true, true, SingleInstance::Request::sharingReport,
                "sharing on 192.0.2.4:29300\nhttp://192.0.2.4:29300/\n",
                "sharing on 192.0.2.4:29300\nhttp://192.0.2.4:29300/\n"},
        AskCase{"ATextBeyondAscii", true, true, SingleInstance::Request::sharingReport,
                "Gr\u00fc\u00dfe \u2014 \u97f3\n", "Gr\u00fc\u00dfe \u2014 \u97f3\n"},
        AskCase{"AnEmptyReport", true, true, SingleInstance::Request::sharingReport, "", std::string()},
        AskCase{"NoAnswerWithoutAReport", true, false, SingleInstance::Request::sharingReport, "", std::nullopt},
        AskCase{"NoAnswerToShow", true, true, SingleInstance::Request::show, "unused", std::nullopt},
        AskCase{"NoProgramRunning", false, false, SingleInstance::Request::sharingReport, "", std::nullopt}),
    [](const ::testing::TestParamInfo<AskCase>& info) { return info.param.name; });

// A request without an answer is taken by the running program's hook.
TEST(SingleInstanceSend, HandsTheSharingChoiceToTheRunningProgram) {
    const std::wstring name = instanceName();
    SingleInstance running(name.c_str());
    ASSERT_EQ(running.claim(), SingleInstance::Role::primary);
    std::optional<bool> asked;
    running.sharingRequested = [&asked](bool on) { asked = on; };
    EXPECT_TRUE(SingleInstance(name.c_str()).send(SingleInstance::Request::shareOff));
    EXPECT_EQ(asked, std::optional<bool>(false));
    EXPECT_TRUE(SingleInstance(name.c_str()).send(SingleInstance::Request::shareOn));
    EXPECT_EQ(asked, std::optional<bool>(true));
}

}  // namespace
}  // namespace peakwell::win32
