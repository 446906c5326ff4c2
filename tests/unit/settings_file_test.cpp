/*
 * Turns settings texts into a volume and a default rate and compares them with the expected pair,
 * where 75 and 176400 are the fallbacks. A first table feeds bytes and a list of accepted rates
 * straight to the parser, without touching the disk; a second one checks the UTF-8 validation by
 * itself. The disk tests then go through the path, the reading and the parser together. They move
 * the whole process into a folder of their own, because the settings path is relative, and must
 * move it back afterwards. The last test parses the file kept in the source data folder.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "text/text_file.h"

namespace {

// The two key texts, as the file has them.
const std::string V = "Volume d'enregistrement du microphone";
// The literal is cut after \xA9 because a hex escape takes every hex digit that follows: the c of
// the next letters would be read as part of it. The first \xA9 needs no cut, since q is not a hex
// digit.
const std::string F =
    "Fr\xC3\xA9quence d'\xC3\xA9"
    "chantillonnage du microphone";

// One settings text with its expected result. No value in bytes stands for a missing file, which
// is not the same input as an empty string, though both lead to the fallbacks. The rates are the
// ones a line of the file may choose from; volume and rate are what must come out.
struct Case {
    const char* name;
    std::optional<std::string> bytes;
    std::vector<int> rates;
    int volume;
    int rate;
};

// gtest finds this by argument lookup and prints the case name in its messages instead of the raw
// content of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The fallback 176400 is left out on purpose of the comparison: when a case expects it, no rate
// line was accepted. It also shows that the fallback is returned without being looked up in this
// list.
const std::vector<int> kRates = {44100, 32000, 48000};

class SettingsFileCases : public ::testing::TestWithParam<Case> {};

// Both values are checked in each case because a line about one can decide the other. With volume
// 40 followed by rate "44100 Hz", the unreadable rate also throws the volume away: 75 and 176400.
// With volume 40 followed by 22050, the rate is readable but not in the list, so 40 stays and only
// the rate falls back.
TEST_P(SettingsFileCases, GivesVolumeAndDefaultRate) {
    const Case& c = GetParam();
    const SettingsValues values = parse_settings_file(c.bytes, c.rates);
    EXPECT_EQ(values.volume_micro_selectionne, c.volume);
    EXPECT_EQ(values.freq_echant_defaut, c.rate);
}

// The cases fix these rules. An accepted rate ends the reading, so a volume after it is ignored; a
// refused rate does not. An unreadable value, a key without a colon or bad UTF-8 anywhere brings
// both fallbacks, even after an accepted rate. A whole number outside 0 to 100 sets the volume
// back to 75 instead of keeping an earlier one: 10 then 101 gives 75. The value stands between the
// first and second colon, and a line with both keys counts as volume. CR, LF and CRLF all end a
// line.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFileCases,
    ::testing::Values(
        Case{"missing_file", std::nullopt, kRates, 75, 176400},
        Case{"empty_file", "", kRates, 75, 176400},
        Case{"no_key_lines", "Bonjour\n\nRien : 12\n", kRates, 75, 176400},
        Case{"volume_40", V + " : 40\n", kRates, 40, 176400},
        Case{"volume_150", V + " : 150\n", kRates, 75, 176400},
        Case{"volume_minus_1", V + " : -1\n", kRates, 75, 176400},
        Case{"volume_0", V + " : 0\n", kRates, 0, 176400},
        Case{"volume_100_signed", V + " : +100\n", kRates, 100, 176400},
        Case{"volume_and_rate", V + " : 80\n" + F + " : 44100\n", kRates, 80, 44100},
        Case{"rate_then_volume_not_read", F + " : 44100\n" + V + " : 40\n", kRates, 75, 44100},
        Case{"rate_with_unit_fails_all", V + " : 40\n" + F + " : 44100 Hz\n", kRates, 75, 176400},
        Case{"refused_then_accepted", F + ": 44100\n" + F + ": 48000\n", {48000}, 75, 48000},
        Case{"refused_only_keeps_volume", V + ": 40\n" + F + ": 22050\n", kRates, 40, 176400},
        Case{"refused_rate_reading_goes_on", F + ": 22050\n" + V + ": 30\n", kRates, 30, 176400},
        Case{"second_colon", F + " : 44100 : en Hz\n", kRates, 75, 44100},
        Case{"second_colon_volume", V + " : 50 : en %\n", kRates, 50, 176400},
        Case{"bad_utf8_after_accepted_line", V + ": 40\n" + F + ": 44100\n\xFF\n", kRates, 75,
             176400},
        Case{"cr_only_endings", V + ": 40\r" + F + ": 48000\r", kRates, 40, 48000},
        Case{"crlf_endings", V + ": 40\r\n" + F + ": 48000\r\n", kRates, 40, 48000},
        Case{"cr_only_three_lines", "note\r" + V + ": 40\r" + F + ": 48000", kRates, 40, 48000},
        Case{"both_keys_is_volume", V + " " + F + " : 30\n", kRates, 30, 176400},
        Case{"both_keys_then_rate", F + " / " + V + " : 30\n" + F + ": 32000", kRates, 30, 32000},
        Case{"key_without_colon_fails", V + " : 40\n" + F + " 44100\n", kRates, 75, 176400},
        Case{"empty_value_fails", V + " :   \n", kRates, 75, 176400},
        Case{"decimal_value_fails", V + " : 4.5\n", kRates, 75, 176400},
        // Whole numbers of any length are out of range, not unreadable.
        Case{"huge_volume_out_of_range",
             V + " : 40\n" + V + " : 99999999999999999999999\n" + F + " : 48000\n", kRates, 75,
             48000},
        Case{"huge_negative_volume", V + " : -99999999999999999999999\n" + F + " : 48000\n", kRates,
             75, 48000},
        Case{"huge_rate_digits_refused",
             V + " : 40\n" + F + " : 99999999999999999999999\n" + F + " : 32000\n", kRates, 40,
             32000},
        Case{"huge_rate_is_refused", F + " : 2147483648\n" + F + " : 32000\n", kRates, 75, 32000},
        Case{"last_volume_counts", V + ": 10\n" + V + ": 20\n", kRates, 20, 176400},
        Case{"out_of_range_volume_resets", V + ": 10\n" + V + ": 101\n", kRates, 75, 176400},
        Case{"blanks_trimmed", V + ":\t 60 \t\n", kRates, 60, 176400},
        Case{"no_break_spaces_trimmed",
             V + "\xC2\xA0:\xC2\xA0"
                 "60\xE2\x80\xAF\n",
             kRates, 60, 176400},
        Case{"words_before_colon", "Le " + V + " vaut : 20\n", kRates, 20, 176400},
        Case{"curly_apostrophe_is_free_text",
             "Volume d\xE2\x80\x99"
             "enregistrement du microphone : 20\n",
             kRates, 75, 176400},
        Case{"case_matters", "volume d'enregistrement du microphone : 20\n", kRates, 75, 176400},
        Case{"unaccented_is_free_text", "Frequence d'echantillonnage du microphone : 32000\n",
             kRates, 75, 176400},
        Case{"decomposed_accent_is_free_text",
             "Fre\xCC\x81quence d'e\xCC\x81"
             "chantillonnage du microphone : 32000\n",
             kRates, 75, 176400},
        Case{"other_utf8_is_fine", "\xF0\x9F\x8E\xA4 micro\n" + V + ": 5\n", kRates, 5, 176400},
        Case{"bom_is_fine", "\xEF\xBB\xBF" + V + ": 5\n", kRates, 5, 176400},
        Case{"no_final_newline", V + ": 5\n" + F + ": 48000", kRates, 5, 48000},
        Case{"minus_zero", V + ": -0", kRates, 0, 176400},
        Case{"sign_alone_fails", V + ": -", kRates, 75, 176400},
        Case{"inner_space_fails", V + ": 4 0", kRates, 75, 176400}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The bytes are a std::string with its own length, so a case can hold a NUL: "a\0b" is built with
// an explicit 3, or it would stop after the a.
struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Cases, StrictValidation) {
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// Many cases sit in pairs on either side of a limit. ED 9F BF is U+D7FF and passes, ED A0 80 is
// the surrogate U+D800 and fails; F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 lies just above
// and fails. Overlong forms fail although their bits are well placed: E0 9F BF spends three bytes
// on U+07FF, which fits in two.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Cases,
    ::testing::Values(Utf8Case{"ascii", "abc", true}, Utf8Case{"empty", "", true},
                      Utf8Case{"nul", std::string("a\0b", 3), true},
                      Utf8Case{"two_bytes", "\xC3\xA9", true},
                      Utf8Case{"three_bytes", "\xE2\x82\xAC", true},
                      Utf8Case{"four_bytes", "\xF0\x9F\x8E\xA4", true},
                      Utf8Case{"max_code_point", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"last_before_surrogates", "\xED\x9F\xBF", true},
                      Utf8Case{"first_after_surrogates", "\xEE\x80\x80", true},
                      Utf8Case{"lone_continuation", "\x80", false},
                      Utf8Case{"overlong_c0", "\xC0\xAF", false},
                      Utf8Case{"overlong_c1", "\xC1\xBF", false},
                      Utf8Case{"overlong_three", "\xE0\x9F\xBF", false},
                      Utf8Case{"overlong_four", "\xF0\x8F\xBF\xBF", false},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"above_max", "\xF4\x90\x80\x80", false},
                      Utf8Case{"f5_lead", "\xF5\x80\x80\x80", false}, Utf8Case{"ff", "\xFF", false},
                      Utf8Case{"truncated_at_end", "ab\xC3", false},
                      Utf8Case{"truncated_four", "\xF0\x9F\x8E", false},
                      Utf8Case{"bad_third_byte", "\xE2\x82\x41", false}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// Gives each test an empty working folder. The working directory belongs to the whole process, so
// these tests can't share it with threads that use relative paths.
class SettingsFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        // The test's name is part of the folder name, so two tests of this fixture don't meet in
        // one folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("vt_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leave the folder before removing it: some systems refuse to delete a current directory,
        // and later tests would start from a path that is gone.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

TEST_F(SettingsFileOnDisk, ReadsTheUtf8NamedFileOfTheWorkingDirectory) {
    EXPECT_TRUE(settings_file_path().u8string() == u8"param\u00E8tres.txt");
    // No file exists yet. The rate is 176400 although the list holds 48000 alone.
    EXPECT_EQ(load_settings_file({48000}), (SettingsValues{75, 176400}));

    // Binary mode keeps the \r\n as written, and the unnamed stream is closed at the end of the
    // statement, before the next load.
    std::ofstream(settings_file_path(), std::ios::binary) << V << " : 33\r\n"
                                                          << F << " : 48000\r\n";
    EXPECT_EQ(load_settings_file({48000}), (SettingsValues{33, 48000}));
}

TEST_F(SettingsFileOnDisk, AFolderInPlaceOfTheFileGivesTheFallbacks) {
    std::filesystem::create_directory(settings_file_path());
    // The load alone couldn't tell a failed reading from an empty text, as both end in 75 and
    // 176400. This check requires no value rather than an empty string.
    EXPECT_EQ(read_file_bytes(settings_file_path()), std::nullopt);
    EXPECT_EQ(load_settings_file({48000}), (SettingsValues{75, 176400}));
}

TEST(SettingsFileShipped, GivesVolume75AndRate44100) {
    const auto bytes =
        read_file_bytes(std::filesystem::path(VT_SOURCE_DATA_DIR) / settings_file_path());
    // Without this stop a missing file could pass for a good volume, since 75 is also the
    // fallback.
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(parse_settings_file(bytes, {44100, 48000}), (SettingsValues{75, 44100}));
    // Only its two setting lines are read: on a device without 44100 the
    // explanations around them change nothing.
    EXPECT_EQ(parse_settings_file(bytes, {48000}), (SettingsValues{75, 176400}));
}

}  // namespace
