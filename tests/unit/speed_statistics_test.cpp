// The arithmetic of the table of speed measurements, against values worked
// out by hand.
#include "speed/speed_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "speed/decimal_text.h"
#include "speed/measurement_table.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(SpeedOfSound, SpeedIsDistanceOverDelayOnlyAboveZero) {
    struct Cas {
        double d, dt;
        std::optional<double> v;
    };
    // Both arguments must be finite and above zero, and so must the result: 1 / 1e-320 would be
    // 1e320, beyond the largest double, about 1.8e308.
    const Cas cas[] = {
        {1.0, 0.002915, 343.0531732418525},  // 1 / 0.002915
        {0.5, 0.001, 500.0},
        {2.0, 0.005831, 342.9943405934},  // 2 / 0.005831
        {0.5, 0.0, std::nullopt},         // a zero delay is refused
        {0.5, -0.001, std::nullopt},      // so is a negative one
        {0.0, 0.001, std::nullopt},
        {-1.0, 0.001, std::nullopt},
        {kNaN, 0.001, std::nullopt},
        {1.0, kNaN, std::nullopt},
        {kInf, 0.001, std::nullopt},
        {1.0, 1e-320, std::nullopt},  // the quotient overflows
    };
    for (const Cas& c : cas) {
        const auto v = speed_of(c.d, c.dt);
        // An ASSERT leaves the test at the first mismatch, so the expected value below is
        // dereferenced only when it exists.
        ASSERT_EQ(v.has_value(), c.v.has_value()) << c.d << " / " << c.dt;
        if (v) {
            EXPECT_NEAR(*v, *c.v, 1e-9) << c.d << " / " << c.dt;
        }
    }
}

TEST(SpeedOfSound, SummaryGivesMeanDeviationAndUncertaintyOfTheMean) {
    struct Cas {
        const char* nom;
        std::vector<double> v;
        std::optional<double> mean, s, u;
    };
    // s divides the squared deviations by n − 1, which is why one value has a mean but neither s
    // nor u; u is then s / √n. Equal values are a different case from a single one: their spread
    // is known, and it is 0.
    const Cas cas[] = {
        {"none", {}, std::nullopt, std::nullopt, std::nullopt},
        // One value: a mean, but no spread to speak of.
        {"n = 1", {340}, 340, std::nullopt, std::nullopt},
        // Deviations ±5: s = √(50 / 1), u = s / √2 = 5.
        {"two", {340, 350}, 345, 7.0710678118654755, 5},
        // Deviations −10, 0, 10: s = √(200 / 2) = 10, u = 10 / √3.
        {"three", {330, 340, 350}, 340, 10, 5.773502691896258},
        // Deviations −5, −1, 2, 4: s = √(46 / 3), u = s / 2.
        {"four", {338, 342, 345, 347}, 343, 3.9157800414902435, 1.9578900207451218},
        {"equal", {343, 343, 343, 343}, 343, 0, 0},
        // Close values far from zero lose nothing to cancellation.
        {"close", {343.0001, 343.0003}, 343.0002, 0.00014142135623731, 0.0001},
    };
    for (const Cas& c : cas) {
        const SpeedSummary s = summarise_speeds(c.v);
        EXPECT_EQ(s.count, int(c.v.size())) << c.nom;
        auto pareil = [&](const std::optional<double>& a, const std::optional<double>& b,
                          const char* quoi) {
            // Inside a lambda, a failed ASSERT returns from the lambda alone: the other two
            // quantities of the same case are still compared.
            ASSERT_EQ(a.has_value(), b.has_value()) << c.nom << " " << quoi;
            if (a) {
                EXPECT_NEAR(*a, *b, 1e-9) << c.nom << " " << quoi;
            }
        };
        pareil(s.mean, c.mean, "mean");
        pareil(s.standard_deviation, c.s, "s");
        pareil(s.standard_uncertainty, c.u, "u");
    }
}

TEST(SpeedOfSound, LineThroughTheOriginNeedsTwoDistances) {
    struct Cas {
        const char* nom;
        std::vector<SpeedMeasurement> rows;  // (d, Δt)
        std::optional<double> v, u;
    };
    // The slope is Σ Δt·d / Σ Δt², and its uncertainty √(Σ residual² / ((n − 1) Σ Δt²)), with n −
    // 1 because one parameter is fitted. Two rows are not enough by themselves: the distances must
    // differ, even when the delays already do. A zero or negative delay beside one good row gives
    // no line either.
    const Cas cas[] = {
        // On the line d = 343 Δt: no residual.
        {"exact", {{0.343, 0.001}, {0.686, 0.002}, {1.029, 0.003}}, 343, 0},
        // Σ Δt·d = 0.00171, Σ Δt² = 5e-6: v = 342; residuals 0.008 and −0.004
        // give u = √(8e-5 / (1 × 5e-6)) = 4.
        {"two rows", {{0.35, 0.001}, {0.68, 0.002}}, 342, 4},
        // The same distance twice is a repeat, not a line.
        {"equal distances", {{1.0, 0.0029}, {1.0, 0.0030}}, std::nullopt, std::nullopt},
        {"one row", {{1.0, 0.0029}}, std::nullopt, std::nullopt},
        {"no row", {}, std::nullopt, std::nullopt},
        {"zero delay", {{0.5, 0.0}, {1.0, 0.0029}}, std::nullopt, std::nullopt},
        {"negative delay", {{0.5, -0.0015}, {1.0, 0.0029}}, std::nullopt, std::nullopt},
    };
    for (const Cas& c : cas) {
        const auto fit = fit_through_origin(c.rows);
        ASSERT_EQ(fit.has_value(), c.v.has_value()) << c.nom;
        // Reached without a fit only when none was expected.
        if (!fit) continue;
        EXPECT_NEAR(fit->slope, *c.v, 1e-9) << c.nom;
        EXPECT_NEAR(fit->slope_uncertainty, *c.u, 1e-9) << c.nom;
    }
}

TEST(SpeedOfSound, UncertaintiesAreWrittenWithTwoSignificantDigits) {
    struct Cas {
        double u;
        int decimales;
    };
    // The decimals are those that show two significant digits, held between 1 and 6 by default:
    // 0.043 needs 3, while 19.3 and 250 need none and get the minimum of 1. 1e-9 would need 10 and
    // stops at 6. Zero and NaN have no leading digit to count from and get the minimum too.
    const Cas cas[] = {{0.043, 3}, {0.96, 2}, {1.0, 1},  {1.96, 1}, {19.3, 1},
                       {250, 1},   {0.0, 1},  {kNaN, 1}, {1e-9, 6}};
    for (const Cas& c : cas) EXPECT_EQ(uncertainty_decimals(c.u), c.decimales) << c.u;
    // The optional arguments are the lower and upper limits. With the lower one at 0, 19.3 is
    // written as 19; 0.0123 would take 3 decimals (0.012) but is held to 2.
    EXPECT_EQ(uncertainty_decimals(19.3, 0), 0);
    EXPECT_EQ(uncertainty_decimals(0.0123, 0, 2), 2);
}

TEST(SpeedOfSound, ExpectedSpeedAtTheAirTemperature) {
    struct Cas {
        double celsius, v;
    };
    // 331.3 × √(1 + θ / 273.15)
    const Cas cas[] = {{0, 331.3},
                       {20, 343.21462268256795},
                       {-20, 318.9405944323528},
                       {50, 360.3486617955501},
                       {25, 346.1292013525034}};
    for (const Cas& c : cas) EXPECT_NEAR(expected_speed_of_sound(c.celsius), c.v, 1e-9);
    // 345 m/s measured at 20 °C stands 0.52 % above.
    EXPECT_NEAR(relative_gap_percent(345, expected_speed_of_sound(20)), 0.5201926722927854, 1e-9);
    // The gap is relative to the second argument, the reference, and keeps its sign: (340 −
    // 343.2146) / 343.2146 is −0.94 %, a measurement below the expected speed.
    EXPECT_NEAR(relative_gap_percent(340, 343.2146), -0.9366151673034941, 1e-9);

    // Both ends of the range, −20 and 50 °C, are accepted; a hundredth of a degree beyond either
    // is not.
    for (double t : {-20.0, 0.0, 19.5, 50.0}) EXPECT_TRUE(plausible_air_temperature(t)) << t;
    for (double t : {-20.01, 50.01, -273.15, 100.0, kNaN, kInf})
        EXPECT_FALSE(plausible_air_temperature(t)) << t;
}

TEST(SpeedOfSound, SpanDelayIsRoundedAsItsLabelShowsIt) {
    struct Cas {
        double a, b, rate, dt;
    };
    // The delay is |b − a| / rate rounded to six decimals, that is to the microsecond: 1000 /
    // 176400 = 0.00566893 becomes 0.005669. A span of 0.0001 frame lasts about 2 ns and becomes
    // exactly 0, a delay for which speed_of gives no speed.
    const Cas cas[] = {
        {1000, 2000, 176400, 0.005669},  // 0.0056689…
        {2000, 1000, 176400, 0.005669},  // whichever way the span was drawn
        {0, 515, 176400, 0.00292},       // 0.0029195…
        {0, 441, 44100, 0.01},          {100, 240, 48000, 0.002917},  // 140 frames: 0.0029166…
        {5, 5.0001, 48000, 0.0},                                      // narrower than a microsecond
    };
    for (const Cas& c : cas) EXPECT_DOUBLE_EQ(span_delay_seconds(c.a, c.b, c.rate), c.dt);
}

// The steps share one table, so each check depends on the additions and removals before it.
TEST(SpeedOfSound, TableKeepsRowsInOrderAndRefusesRowsWithoutSpeed) {
    MeasurementTable t;
    EXPECT_TRUE(t.add(1.0, 0.002917));
    EXPECT_FALSE(t.add(1.5, 0.0));     // no span: Δt 0
    EXPECT_FALSE(t.add(-1.5, 0.004));  // a negative distance
    EXPECT_TRUE(t.add(1.5, 0.004375));
    EXPECT_TRUE(t.add(2.0, 0.005833));
    ASSERT_EQ(t.size(), 3u);
    // The second accepted row sits at index 1: the two refused ones between the additions left no
    // gap.
    EXPECT_EQ(t.rows()[1].distance_m, 1.5);
    const std::vector<double> v = t.speeds();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], 1.0 / 0.002917, 1e-9);
    EXPECT_NEAR(v[1], 1.5 / 0.004375, 1e-9);
    EXPECT_EQ(t.summary().count, 3);
    EXPECT_TRUE(t.fit());

    t.remove(7);  // no such row
    EXPECT_EQ(t.size(), 3u);
    // Removing a row shifts the later ones down, so index 0 now names the 1.5 m row and the next
    // remove(0) takes that one, leaving 2.0 m.
    t.remove(0);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.rows()[0].distance_m, 1.5);
    t.remove(0);
    EXPECT_FALSE(t.fit());  // one row left
    EXPECT_EQ(t.summary().count, 1);
}

TEST(DecimalText, ReadsACommaOrAPoint) {
    struct Cas {
        const char* texte;
        std::optional<double> valeur;
    };
    // One separator at most, with a digit on at least one side of it, and spaces only around the
    // number, so "1 000" is refused. Exponents, hexadecimal, "nan" and "inf" are refused as well,
    // though strtod would take them. Some literals are split in two because a hexadecimal escape
    // runs on through every hex digit that follows: "\x92" joined to "12" would be read as a
    // single escape.
    const Cas cas[] = {
        {"1,5", 1.5},
        {"1.5", 1.5},
        {" 2 ", 2.0},
        {"0,25", 0.25},
        {",5", 0.5},
        {"5,", 5.0},
        {"-3,5", -3.5},
        {"\xE2\x88\x92"
         "12",
         -12.0},  // the minus sign "−"
        {"+4", 4.0},
        {"\xC2\xA0"
         "1,5\xE2\x80\xAF",
         1.5},  // no-break spaces around
        {"007", 7.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1,5 m", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1,5.2", std::nullopt},
        {"1.5e3", std::nullopt},
        {"1 000", std::nullopt},
        {"-", std::nullopt},
        {",", std::nullopt},
        {"--1", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Cas& c : cas) {
        const auto v = parse_decimal(c.texte);
        ASSERT_EQ(v.has_value(), c.valeur.has_value()) << "'" << c.texte << "'";
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.valeur) << "'" << c.texte << "'";
        }
    }
}

TEST(DecimalText, WritesWithADecimalComma) {
    struct Cas {
        double valeur;
        int decimales;
        const char* texte;
    };
    // Rounding comes before the sign is settled, so −0.04 at one decimal is "0,0" and not "-0,0".
    // With 0 decimals the comma goes too. A null text marks the case checked by length alone.
    const Cas cas[] = {
        {343.26, 1, "343,3"},
        {0.0029166, 6, "0,002917"},
        {-0.04, 1, "0,0"},
        {-1.25, 2, "-1,25"},
        {2, 0, "2"},
        {1e300, 1, nullptr},
        {kNaN, 1, "\xE2\x80\x94"},  // "—"
    };
    for (const Cas& c : cas) {
        const std::string s = decimal_comma(c.valeur, c.decimales);
        if (c.texte) {
            EXPECT_EQ(s, c.texte) << c.valeur;
        } else {
            // 1e300 is written out in full, without an exponent, so the result must not be cut to
            // a short fixed length.
            EXPECT_EQ(s.size(), 303u);  // 301 digits, the comma and one decimal
        }
    }
}

TEST(DecimalText, WritesTheShortestExactFormWithADecimalComma) {
    EXPECT_EQ(decimal_comma_shortest(1.5), "1,5");
    EXPECT_EQ(decimal_comma_shortest(0.002917), "0,002917");
    EXPECT_EQ(decimal_comma_shortest(2.0), "2");
    EXPECT_EQ(decimal_comma_shortest(-0.25), "-0,25");
    // The sum is not the double nearest to 0.3, so it takes 17 digits to tell them apart; 2.0
    // above needs a single one and no comma.
    EXPECT_EQ(decimal_comma_shortest(0.1 + 0.2), "0,30000000000000004");
    // Infinity has no decimal form and gets the same dash that decimal_comma writes for NaN.
    EXPECT_EQ(decimal_comma_shortest(kInf), "\xE2\x80\x94");
}
