// The table of measurements of the speed screen: rows from the span shown on
// the speed graph and the distance typed, the statistics, the graph d = f(Δt)
// and its line, the refusals, and what is kept for the session.
#include <qcustomplot.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <chrono>

#include "app/speed_screen/measurement_graph.h"
#include "app/speed_screen/measurement_window.h"
#include "app_fixture.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_labels.h"
#include "plot/span_selector.h"
#include "support/synthetic_clap.h"
#include "unit/sound_file_test_files.h"

namespace {

// Spans are given in frames, so a Δt here is frames / 48000: 210 frames make 0.004375 s.
constexpr int kAcquisitionRate = 48000;

// Starts each test on the speed screen with one finished acquisition, since the rows take their Δt
// from a span on its graph. The helpers then drive the measurement window through its own widgets.
class Measurements : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The input has to be in place before demarrer() starts the application. Its latency of
        // 0.035 s is what gives start_rec below: 0.035 × 48000 = 1680 frames.
        audio->set_input(InputInfo{2, 0.035});
        demarrer();
        // The countdown's waits return true at once, so the acquisition goes ahead without the
        // seconds passing.
        app->thread_enregistrement->set_wait(
            [](std::chrono::milliseconds, std::stop_token) { return true; });
        app->affichage_vitesse_onde_sonore();
        ClapScene s;
        s.rate = kAcquisitionRate;
        s.seconds = 2.0;
        s.start_rec = 1680;
        audio->set_stereo_data(stereo_clap(s));
        QTest::keyClick(app.get(), Qt::Key_Space);
        // The key press only starts the acquisition, which ends later; the test must not go on
        // before acquisition_en_cours() is false.
        ASSERT_TRUE(attendre_que([this] { return !app->acquisition_en_cours(); }));
        // The Δt expected by the tests hold at this rate alone, so a different one stops the test
        // here.
        ASSERT_EQ(app->frequence_vitesse, kAcquisitionRate);
    }

    // Goes through the button as a user does. With the window already open, the click leaves it in
    // place and the same pointer comes back.
    FenetreMesures* ouvrir() {
        app->btn_mesures_vitesse->click();
        return app->mesures_toplevel;
    }
    // A span of `frames` sample positions on the speed graph.
    void selection(double frames) { app->span_vitesse->setSelection(5000, 5000 + frames); }
    // Types `distance` and adds the row of a span of `frames`.
    void ajouter(FenetreMesures* w, const QString& distance, double frames) {
        // The span must be set before the click, because the button reads the span and the field
        // at that moment. The fixed start of 5000 has no effect on the row: its Δt comes from the
        // width.
        selection(frames);
        w->champ_distance->setText(distance);
        w->bouton_ajouter->click();
    }
    // The four texts of row i as shown: number, distance, Δt, speed. The row must exist, since
    // item() returns null for a cell without an item; the callers check rowCount() first.
    static QStringList ligne(FenetreMesures* w, int i) {
        QStringList r;
        for (int c = 0; c < 4; ++c) r << w->tableau->item(i, c)->text();
        return r;
    }
};

}  // namespace

TEST_F(Measurements, AddsRowsFromTheSpanAndTheDistance) {
    ASSERT_TRUE(app->btn_mesures_vitesse->isVisible());
    EXPECT_EQ(app->btn_mesures_vitesse->row, 3);  // below the proposal of the span
    FenetreMesures* w = ouvrir();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The speed graph has to stay usable while this window is open, as the next row needs a new
    // span from it.
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowModality(), Qt::NonModal);
    EXPECT_EQ(w->champ_temperature->text(), "20");

    // The proposal's span between the two arrivals, 140 frames apart.
    app->proposer_selection_vitesse();
    ASSERT_TRUE(app->span_vitesse->isShown());
    w->champ_distance->setText("1");
    w->bouton_ajouter->click();
    ASSERT_EQ(w->tableau->rowCount(), 1);
    // value() needs a span to be shown, which the assertions above have established.
    const double dt = app->delta_t_selection_vitesse().value();
    // The span comes from detection rather than from a fixed width, hence a tolerance of two
    // frames, about 0.00004 s, around 140 / 48000 = 0.002917 s.
    EXPECT_NEAR(dt, 140.0 / kAcquisitionRate, 2.0 / kAcquisitionRate);

    // A comma and a point are both read as the decimal mark. The table writes the number anew: 2.0
    // typed becomes 2 in the row, while the field keeps its text.
    ajouter(w, "1,5", 210);  // Δt = 0.004375 s: v = 342.857… m/s
    ajouter(w, "2.0", 280);  // Δt = 0.005833 s: v = 342.877… m/s
    ASSERT_EQ(w->tableau->rowCount(), 3);
    EXPECT_EQ(ligne(w, 1), (QStringList{"2", "1,5", "0,004375", "342,9"}));
    EXPECT_EQ(ligne(w, 2), (QStringList{"3", "2", "0,005833", "342,9"}));
    EXPECT_TRUE(w->message->text().isEmpty());
    // The fields keep what was typed.
    EXPECT_EQ(w->champ_distance->text(), "2.0");
}

TEST_F(Measurements, ResultsFollowEveryChange) {
    FenetreMesures* w = ouvrir();
    // Δt of 96 and 104 frames: 0.002 and 0.002167 s, so v = 500 and 461.5 m/s.
    ajouter(w, "1", 96);
    // A copy of the text, so it has to be read again after each change to the table.
    QString r = w->resultats->text();
    EXPECT_TRUE(r.contains("Nombre de mesures : 1")) << r.toStdString();
    EXPECT_TRUE(r.contains("v̄ = 500,0 m/s")) << r.toStdString();
    // With one measurement the divisor n − 1 is zero and there is no standard deviation, so s and
    // the uncertainty made from it are dashes.
    EXPECT_TRUE(r.contains("s = — (deux mesures au moins)")) << r.toStdString();
    EXPECT_TRUE(r.contains("u(v̄) = s / √n = —")) << r.toStdString();
    EXPECT_TRUE(r.contains("Incertitude-type")) << r.toStdString();
    // 331.3 × √(1 + 20 / 273.15) = 343.2 m/s; (500 − 343.21) / 343.21 = +45.7 %.
    EXPECT_TRUE(r.contains("Valeur attendue à 20 °C : v(θ) = 343,2 m/s")) << r.toStdString();
    EXPECT_TRUE(r.contains("Écart relatif à la valeur attendue : 45,7 %")) << r.toStdString();

    // The Δt is rounded to a microsecond before the division. Unrounded, 104 / 48000 s would give
    // 461.538 m/s and a mean of 480.77, shown as 480,8 instead of 480,7.
    ajouter(w, "1", 104);
    r = w->resultats->text();
    // v = 500 and 1 / 0.002167 = 461.467…: mean 480.73, s = 27.247, u = s / √2 = 19.27.
    EXPECT_TRUE(r.contains("v̄ = 480,7 m/s")) << r.toStdString();
    EXPECT_TRUE(r.contains("s = 27,2 m/s")) << r.toStdString();
    EXPECT_TRUE(r.contains("u(v̄) = s / √n = 19,3 m/s")) << r.toStdString();

    // Changing the text is enough to refresh the results, with no button pressed. At 0 °C the
    // square root is 1, which leaves 331.3 m/s.
    w->champ_temperature->setText("0");
    EXPECT_TRUE(w->resultats->text().contains("Valeur attendue à 0 °C : v(θ) = 331,3 m/s"));
}

TEST_F(Measurements, RefusesWhatIsNotAMeasurementAndSaysWhy) {
    FenetreMesures* w = ouvrir();
    // No span shown: a message, nothing added.
    app->span_vitesse->clear();
    // The distance is a good one, so the refusal can come only from the absent span.
    w->champ_distance->setText("1");
    w->bouton_ajouter->click();
    EXPECT_EQ(w->tableau->rowCount(), 0);
    EXPECT_FALSE(w->message->text().isEmpty());

    // One text typed as a distance, and whether it must be refused.
    struct Cas {
        const char* texte;
        bool refuse;
    };
    // The accepted text comes last: it must also clear the error left by the empty one, and it
    // leaves the table with a single row.
    for (const Cas& c : {Cas{"abc", true}, Cas{"-1", true}, Cas{"0", true}, Cas{"1,5 m", true},
                         Cas{"", true}, Cas{"0,8", false}}) {
        w->message->clear();
        // Counted anew for each text, so that a case is judged by its own effect on the table.
        const int avant = w->tableau->rowCount();
        ajouter(w, c.texte, 100);
        EXPECT_EQ(w->tableau->rowCount(), avant + (c.refuse ? 0 : 1)) << c.texte;
        // A bad distance is reported in the label beside its field, not in the general message
        // used for a missing span.
        EXPECT_EQ(w->erreur_distance->text().isEmpty(), !c.refuse) << c.texte;
    }
    // A span narrower than a microsecond gives no Δt.
    ajouter(w, "1", 0.01);
    // 0.01 frame is about 0.0000002 s, which rounds to zero microseconds. The one row is still
    // that of 0,8.
    EXPECT_EQ(w->tableau->rowCount(), 1);
    EXPECT_FALSE(w->message->text().isEmpty());

    // An implausible temperature: told beside the field, no expected value.
    for (const char* t : {"60", "-25", "vingt", ""}) {
        // 60 and -25 are numbers outside the accepted range; the other two are not numbers. In
        // each case the expected value becomes a dash.
        w->champ_temperature->setText(t);
        EXPECT_FALSE(w->erreur_temperature->text().isEmpty()) << t;
        EXPECT_TRUE(w->resultats->text().contains("Valeur attendue : —")) << t;
    }
    // -20 and 50 are accepted, so both limits belong to the range. The last two show that either
    // decimal mark will do.
    for (const char* t : {"-20", "50", "21,5", "18.5"}) {
        w->champ_temperature->setText(t);
        EXPECT_TRUE(w->erreur_temperature->text().isEmpty()) << t;
    }
}

TEST_F(Measurements, DeletesTheSelectedRowWithTheButtonOrTheDeleteKey) {
    FenetreMesures* w = ouvrir();
    // The four rows share one Δt, so the distance is what tells them apart after a deletion.
    for (const char* d : {"1", "2", "3", "4"}) ajouter(w, d, 100);
    // Row indexes start at 0: this is the row of distance 2. Once it is gone, distance 3 moves up
    // to index 1 and takes number 2.
    w->tableau->selectRow(1);
    w->bouton_supprimer->click();
    ASSERT_EQ(w->tableau->rowCount(), 3);
    EXPECT_EQ(w->tableau->item(1, 1)->text(), "3");
    EXPECT_EQ(w->tableau->item(1, 0)->text(), "2");  // numbered again
    w->tableau->selectRow(0);
    // The key goes to the table itself, which must act on its selected row just as the button
    // does.
    QTest::keyClick(w->tableau, Qt::Key_Delete);
    ASSERT_EQ(w->tableau->rowCount(), 2);
    EXPECT_EQ(w->tableau->item(0, 1)->text(), "3");
    // With nothing selected, the button must leave both rows alone and say so in the message.
    w->tableau->clearSelection();
    w->bouton_supprimer->click();
    EXPECT_EQ(w->tableau->rowCount(), 2);
    EXPECT_FALSE(w->message->text().isEmpty());
}

TEST_F(Measurements, GraphDrawsThePointsAndTheLineFromTwoDistances) {
    FenetreMesures* w = ouvrir();
    GraphiqueMesures* g = w->graphique;
    EXPECT_EQ(g->points()->dataCount(), 0);
    // The hint stands in for the line: it is there while the table is empty and gone once the line
    // is drawn.
    EXPECT_NE(g->consigne(), nullptr);
    ajouter(w, "1", 140);
    ajouter(w, "1", 142);  // the same distance: no line yet
    EXPECT_EQ(g->points()->dataCount(), 2);
    EXPECT_EQ(g->droite()->dataCount(), 0);
    EXPECT_EQ(g->etiquette_pente(), nullptr);
    // A second distinct distance is what brings the line; a third point at distance 1 would not.
    ajouter(w, "2", 280);
    EXPECT_EQ(g->points()->dataCount(), 3);
    ASSERT_EQ(g->droite()->dataCount(), 2);
    ASSERT_NE(g->etiquette_pente(), nullptr);
    EXPECT_EQ(g->consigne(), nullptr);
    // Through the origin, with the slope of the least-squares fit.
    const auto fit = fit_through_origin(
        std::vector<SpeedMeasurement>{{1, 0.002917}, {1, 0.002958}, {2, 0.005833}});
    // The Δt above are the rounded ones of the table: 140, 142 and 280 frames give 0.002917,
    // 0.002958 and 0.005833 s, for a slope of about 342 m/s.
    ASSERT_TRUE(fit);
    auto premier = g->droite()->data()->constBegin();
    EXPECT_EQ(premier->key, 0.0);
    EXPECT_EQ(premier->value, 0.0);
    auto dernier = g->droite()->data()->constEnd() - 1;
    // The data are sorted by key, so the last point has the largest Δt, and its d / Δt is the
    // drawn slope. A tolerance of 1e-9 holds because both fits start from the same rounded Δt; raw
    // frame counts would shift the second decimal.
    EXPECT_NEAR(dernier->value / dernier->key, fit->slope, 1e-9);
    // Both written to the uncertainty's second significant digit.
    const int d = uncertainty_decimals(fit->slope_uncertainty);
    EXPECT_TRUE(g->etiquette_pente()->text().startsWith(
        "v = " + nombre_virgule(fit->slope, d) +
        " m/s\nincertitude-type : " + nombre_virgule(fit->slope_uncertainty, d) + " m/s"))
        << g->etiquette_pente()->text().toStdString();
    // Deleting back to one distance takes the line away.
    w->tableau->selectRow(2);
    // Row 2 held the sole measurement at distance 2. Two points remain, both at distance 1.
    w->bouton_supprimer->click();
    EXPECT_EQ(g->droite()->dataCount(), 0);
    EXPECT_EQ(g->etiquette_pente(), nullptr);
}

TEST_F(Measurements, KeepsItsContentForTheSessionAndOpensOnce) {
    FenetreMesures* w = ouvrir();
    ajouter(w, "1,25", 175);
    w->champ_temperature->setText("23");
    EXPECT_EQ(ouvrir(), w);  // one at a time
    w->close();              // the window manager's close request
    QCoreApplication::processEvents();
    // The application's pointer becomes null with the closing, and w must not be used from here
    // on.
    EXPECT_TRUE(app->mesures_toplevel.isNull());
    // Going home and back shows that the content outlives the window and the visit to the screen.
    app->retour_accueil_vitesse();
    app->affichage_vitesse_onde_sonore();
    FenetreMesures* w2 = ouvrir();
    ASSERT_NE(w2, nullptr);
    ASSERT_EQ(w2->tableau->rowCount(), 1);
    EXPECT_EQ(w2->tableau->item(0, 1)->text(), "1,25");
    EXPECT_EQ(w2->champ_distance->text(), "1,25");
    EXPECT_EQ(w2->champ_temperature->text(), "23");
}

TEST_F(Measurements, SavesTheTableInBothCsvFormsAndTheGraphAsAPicture) {
    FenetreMesures* w = ouvrir();
    ajouter(w, "1", 140);
    ajouter(w, "1,5", 210);
    TempDir dossier;
    NavigationToolbar* barre = w->graphique->barre_outils();
    // Reads the raw bytes, without text mode, so that the byte order mark and the \r\n line ends
    // are compared as written.
    auto lire = [](const std::string& chemin) {
        QFile f(QString::fromStdString(chemin));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    ASSERT_TRUE(barre->saveTo(QString::fromStdString(dossier.file("t.csv")),
                              PlotFileFormat::CsvSpreadsheet));
    // The spreadsheet form has a byte order mark, semicolons and quoted decimal commas. 342,8
    // comes from the rounded Δt: 1 / 0.002917 = 342.82, where 140 / 48000 s would give 342.86. In
    // the literal, n is not a hexadecimal digit, so the escape ends at BF.
    EXPECT_EQ(lire(dossier.file("t.csv")), QByteArray("\xEF\xBB\xBFn;d (m);Δt (s);v (m/s)\r\n"
                                                      "1;1;\"0,002917\";\"342,8\"\r\n"
                                                      "2;\"1,5\";\"0,004375\";\"342,9\"\r\n"));
    ASSERT_TRUE(
        barre->saveTo(QString::fromStdString(dossier.file("s.csv")), PlotFileFormat::CsvStandard));
    // The standard form has no byte order mark, separates with commas and writes decimal points,
    // so its numbers need no quotes.
    EXPECT_EQ(lire(dossier.file("s.csv")), QByteArray("n,d (m),Δt (s),v (m/s)\r\n"
                                                      "1,1,0.002917,342.8\r\n"
                                                      "2,1.5,0.004375,342.9\r\n"));
    ASSERT_TRUE(barre->saveTo(QString::fromStdString(dossier.file("g.png")), PlotFileFormat::Png));
    // QImage is null when a file can't be decoded, so this checks for a readable picture, not for
    // what it shows.
    EXPECT_FALSE(QImage(QString::fromStdString(dossier.file("g.png"))).isNull());
    // A folder that does not exist: nothing written, and it says so.
    EXPECT_FALSE(barre->saveTo("/dossier/qui/n/existe/pas/t.csv", PlotFileFormat::CsvSpreadsheet));
}
