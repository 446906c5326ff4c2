// vel_turi --delai on a file whose header claims a rate no sound card gives.
#include <gtest/gtest.h>

#include <sstream>

#include "app/command_line/command_line.h"
#include "app/startup.h"
#include "support/synthetic_clap.h"
#include "unit/sound_file_test_files.h"

namespace {

// A clap made at 48 kHz, written under the rate `claimed`.
std::string clap_file_claiming(const TempDir& dir, int claimed) {
    ClapScene s;
    s.seconds = 0.5;
    const std::vector<float> frames = stereo_clap(s);
    const std::string path = dir.file("claims_" + std::to_string(claimed) + ".wav");
    write_test_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, claimed,
                     std::int64_t(frames.size() / 2),
                     [&](std::int64_t i, int c) { return frames[std::size_t(i * 2 + c)]; });
    return path;
}

TEST(DelayRateBound, ARateNoCardGivesIsRefusedInFrench) {
    TempDir dir;
    for (const int claimed : {1'000'001, 58'000'000, 80'000'000}) {
        const std::string path = clap_file_claiming(dir, claimed);
        const std::vector<std::string> args = {"--delai", path};
        std::ostringstream out, err;
        EXPECT_EQ(lancer_sans_fenetre(lire_ligne_de_commande(args), args, out, err), 1) << claimed;
        EXPECT_EQ(out.str(), "") << claimed;
        EXPECT_EQ(err.str(), "La fréquence d'échantillonnage du fichier (" +
                                 std::to_string(claimed) +
                                 " Hz) dépasse celle de toute carte son (1 MHz) : le fichier "
                                 "est sans doute endommagé.\n");
    }
    // 1 MHz itself is a rate to measure at (what it finds in a 48 kHz clap
    // read 21 times too fast is not the point here).
    const std::string path = clap_file_claiming(dir, 1'000'000);
    const std::vector<std::string> args = {"--delai", path};
    std::ostringstream out, err;
    lancer_sans_fenetre(lire_ligne_de_commande(args), args, out, err);
    EXPECT_EQ(err.str().find("dépasse"), std::string::npos) << err.str();
}

}  // namespace
