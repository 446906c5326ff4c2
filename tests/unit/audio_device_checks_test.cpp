/*
 * Runs probe_sample_rates and test_microphone against a fake device whose accepted rates and input
 * are set by hand. The rate tests are one parameterised body fed by a table, comparing the
 * numbers, their texts and the chosen rate. The microphone tests make several calls on one device
 * and one latence variable, so the order of their steps matters. Each test builds its own device,
 * so nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include "audio/device_checks.h"
#include "support/fake_audio_device.h"

namespace {

struct ProbeCase {
    const char* name;
    std::set<int> accepted;
    // Order counts here: accepted is a sorted set, yet 44100 is expected before 32000, so the
    // order must come from the probe.
    std::vector<int> rates;
    std::vector<std::string> texts;
    // The highest of rates in each row, or 44100 when the device accepts none.
    int frequence_acquisition;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ProbeCase's namespace.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ProbeCases : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeCases, ListsAcceptedRatesInProbeOrder) {
    const ProbeCase& c = GetParam();
    FakeAudioDevice device;
    device.set_accepted_rates(c.accepted);
    const ProbedRates probed = probe_sample_rates(device);
    EXPECT_EQ(probed.supported_samplerates, c.rates);
    EXPECT_EQ(probed.str_supported_samplerates, c.texts);
    EXPECT_EQ(probed.frequence_acquisition, c.frequence_acquisition);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeCases,
    ::testing::Values(
        ProbeCase{"44100_before_32000",
                  {32000, 44100, 48000},
                  {44100, 32000, 48000},
                  {"44100", "32000", "48000"},
                  48000},
        ProbeCase{"two_rates", {44100, 48000}, {44100, 48000}, {"44100", "48000"}, 48000},
        ProbeCase{"none_gives_fallback", {}, {44100}, {"44100"}, 44100},
        ProbeCase{"non_candidates_ignored", {12345, 22050}, {22050}, {"22050"}, 22050},
        ProbeCase{"all",
                  {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 128000, 176400,
                   192000, 352800, 384000},
                  {8000, 11025, 16000, 22050, 44100, 32000, 48000, 88200, 96000, 128000, 176400,
                   192000, 352800, 384000},
                  {"8000", "11025", "16000", "22050", "44100", "32000", "48000", "88200", "96000",
                   "128000", "176400", "192000", "352800", "384000"},
                  384000}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST(MicrophoneTest, FailsWithoutInputAndKeepsTheLatency) {
    FakeAudioDevice device;
    double latence = 0.0;
    EXPECT_FALSE(test_microphone(device, latence));
    EXPECT_EQ(latence, 0.0);

    // An input whose first value is 0 fails like no input at all, and its 0.5 must not reach
    // latence.
    device.set_input(InputInfo{0, 0.5});
    EXPECT_FALSE(test_microphone(device, latence));
    EXPECT_EQ(latence, 0.0);
}

TEST(MicrophoneTest, PassesAfterAFailureAndKeepsTheLastLatencyOnTheNextFailure) {
    FakeAudioDevice device;
    double latence = 0.0;
    EXPECT_FALSE(test_microphone(device, latence));

    device.set_input(InputInfo{1, 0.0348});
    EXPECT_TRUE(test_microphone(device, latence));
    EXPECT_DOUBLE_EQ(latence, 0.0348);

    device.set_input(InputInfo{2, 0.18});
    EXPECT_TRUE(test_microphone(device, latence));
    EXPECT_DOUBLE_EQ(latence, 0.18);

    device.set_input(std::nullopt);
    EXPECT_FALSE(test_microphone(device, latence));
    EXPECT_DOUBLE_EQ(latence, 0.18);
}

// No input is set, so both calls fail, and each must still refresh the device list.
TEST(MicrophoneTest, EnumeratesTheDevicesAgainEachTime) {
    FakeAudioDevice device;
    double latence = 0.0;
    test_microphone(device, latence);
    test_microphone(device, latence);
    EXPECT_EQ(device.refresh_count(), 2);
}

}  // namespace
