// The spectrum panel when the visible part's spectrum would need more memory
// than the machine has available: nothing starts, the old curve goes, and the
// graph says why in its small grey text.
#include <qcustomplot.h>

#include "analysis/fft_engine.h"
#include "analysis/spectrum.h"
#include "app_fixture.h"
#include "plot/plot_labels.h"
#include "plot/waveform_plottable.h"
#include "unit/sound_file_test_files.h"

namespace {

class SpectreMemoire : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        demarrer();
        app->affichage_analyse_onde_sonore();
        // Room for the spectrum of half a second at 8 kHz, not of two seconds.
        const std::uint64_t place = (256ull << 20) + spectrum_memory_need(4001);
        set_spectrum_memory_query([place] { return std::optional<std::uint64_t>(place); });
    }
    void TearDown() override {
        set_spectrum_memory_query({});
        AppTest::TearDown();
    }
    bool sans_courbe() const {
        const auto& s = *app->signal_spectre->summary();
        return s.size() == 1 && s.extent(0, 1).max == 0.0;
    }
    QString message() const {
        return app->message_spectre ? app->message_spectre->text() : QString();
    }
    TempDir dossier;
};

}  // namespace

TEST_F(SpectreMemoire, ATooLongPartStartsNothingAndSaysWhy) {
    const std::string chemin = dossier.file("deux_secondes.wav");
    write_test_sound(
        chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 16000,
        [](std::int64_t i, int) { return 0.8 * std::sin(2 * M_PI * 440.0 * i / 8000.0); });
    ouvrir(chemin);
    app->attendre_spectre();
    const QString trop_long =
        QString::fromUtf8("Partie visible trop longue pour la mémoire disponible : zoomez.");

    // The whole sound: refused before any plan or array is made.
    clear_dft_plans();
    app->btn_spectre->click();
    app->attendre_spectre();
    EXPECT_TRUE(sans_courbe());
    EXPECT_EQ(message(), trop_long);
    EXPECT_TRUE(dft_plan_cache_contents().lengths.empty());
    app->fig2->replot();
    const QRectF axes(app->ax2->rect());
    ASSERT_TRUE(app->message_spectre);
    EXPECT_TRUE(axes.contains(app->message_spectre->topLeft->pixelPosition()) &&
                axes.contains(app->message_spectre->bottomRight->pixelPosition()));

    // Zoomed onto half a second: the curve comes, the text goes.
    app->fig1->xAxis->setRange(0.1, 0.6);
    app->attendre_spectre();
    EXPECT_EQ(app->signal_spectre->pointCount(), 4001 / 2 + 1);
    EXPECT_TRUE(message().isEmpty());

    // Out again: the old curve goes with the refusal.
    app->fig1->xAxis->setRange(0.0, 2.0);
    app->attendre_spectre();
    EXPECT_TRUE(sans_courbe());
    EXPECT_EQ(message(), trop_long);
    EXPECT_EQ(dft_plan_cache_contents().lengths, (std::vector<std::int64_t>{4001}));
}
