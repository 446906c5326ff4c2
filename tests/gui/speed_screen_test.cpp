// The speed screen: countdown, two-microphone acquisition on the scripted
// device, the traces, the multiplier, the Δt label, the proposed span and the
// volume dialog.
#include <qcustomplot.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app_fixture.h"
#include "plot/delta_t_label.h"
#include "plot/navigation_toolbar.h"
#include "plot/plot_labels.h"
#include "plot/span_selector.h"
#include "plot/waveform_plottable.h"
#include "plot_test_support.h"
#include "speed/acquisition_math.h"
#include "speed/arrival_detection.h"
#include "support/clap_recordings.h"
#include "support/synthetic_clap.h"
#include "widgets/dialog_window.h"
#include "widgets/grid_place.h"
#include "widgets/volume_slider.h"

namespace {

// Rate of the scripted recordings, and the one the application is expected to ask for. One second
// on the graph is 48000 positions.
constexpr int kRate = 48000;
constexpr double kLatence = 0.035;
// ⌊2.035 × 48000⌋ frames recorded, the first ⌊0.035 × 48000⌋ dropped.
constexpr std::int64_t kTotal = 97680;
// Frames dropped at the start. What is kept is 97680 − 1680 = 96000 frames, or exactly 2 s;
// positions on the graph count from the first kept one.
constexpr std::int64_t kStart = 1680;

// Opens the speed screen on a scripted two-channel device, with a countdown that takes no time but
// leaves a trace of what it showed. Nothing is acquired until a test asks for it.
class Speed : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        audio->set_input(InputInfo{2, kLatence});
        demarrer();
        // The countdown's seconds pass at once, each noting what the window
        // shows (read on the main thread, where the widgets live).
        app->thread_enregistrement->set_wait([this](std::chrono::milliseconds, std::stop_token) {
            // The callback runs on the recording thread and blocks until the main thread has run
            // the lambda. The main thread must therefore be processing events, as it does in
            // attendre_que(); joining the recording thread from there instead would deadlock.
            QMetaObject::invokeMethod(
                app.get(),
                [this] {
                    std::lock_guard lock(mutex);
                    textes.push_back(app->message_decompte->text());
                    visible.push_back(app->fenetre_decompte->isVisible());
                },
                Qt::BlockingQueuedConnection);
            // Returns at once while retenir is false. When a test sets it to true, the countdown
            // stops here, after the text has been noted and with the mutex released.
            retenir.wait(true);
            return true;
        });
        app->affichage_vitesse_onde_sonore();
    }

    // Presses space and waits for the acquisition to end.
    bool acquerir() {
        // True means that the acquisition ended, not that it succeeded: tests with a failing
        // device expect true as well.
        QTest::keyClick(app.get(), Qt::Key_Space);
        return attendre_que([this] { return !app->acquisition_en_cours(); });
    }

    // A clap, louder on the left, 140 frames later on the right.
    static std::vector<float> claquement(ClapScene s = {}) {
        // These three fields are set over the caller's, so that the clap lines up with the frames
        // the application drops. Others, such as the echo and the noise, stay as given.
        s.rate = kRate;
        s.seconds = 2.0;
        s.start_rec = kStart;
        return stereo_clap(s);
    }

    // Guards textes and visible, which the countdown fills while a test may be reading them.
    std::mutex mutex;
    // One entry for each second counted down. The lists are not emptied between acquisitions, so a
    // second one would add three more.
    std::vector<QString> textes;
    std::vector<bool> visible;
    // Set to true, it holds the countdown at its current second. Letting go takes both a store of
    // false and a notify.
    std::atomic<bool> retenir{false};
};

}  // namespace

TEST_F(Speed, CountsDownThenRecordsAndDrawsBothChannels) {
    audio->set_stereo_data(claquement());
    ASSERT_TRUE(acquerir());
    // The texts are noted during the waits. CLAP ! replaces the last number after the third wait,
    // so it is not in this list.
    EXPECT_EQ(textes, (std::vector<QString>{"3", "2", "1"}));
    EXPECT_EQ(visible, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(app->message_decompte->text(), "CLAP !");
    EXPECT_FALSE(app->fenetre_decompte->isVisible());
    EXPECT_TRUE(app->fenetre_decompte->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(app->fenetre_decompte->size(), QSize(470, 250));

    const auto demande = audio->last_stereo_request();
    ASSERT_TRUE(demande);
    EXPECT_EQ(demande->rate, kRate);
    // The request includes the latency: 96000 frames to keep and 1680 to drop.
    EXPECT_EQ(demande->frames, kTotal);
    EXPECT_DOUBLE_EQ(demande->suggested_latency, kLatence);

    // The louder left channel is Micro 1, on top; Micro 2 lost its mean.
    EXPECT_EQ(app->canal_micro2, 1);
    EXPECT_EQ(app->start_rec, kStart);
    EXPECT_EQ(app->temps, kTotal - kStart);
    ASSERT_TRUE(app->signal_micro1 && app->signal_micro2);
    EXPECT_EQ(app->signal_micro1->name(), "Micro 1");
    EXPECT_EQ(app->signal_micro2->name(), "Micro 2");
    EXPECT_EQ(app->signal_micro1->pen().color(), QColor("#FFA500"));
    EXPECT_EQ(app->signal_micro2->pen().color(), QColor("#0B99E4"));
    EXPECT_EQ(app->fig_vitesse->legend->itemCount(), 2);
    ASSERT_TRUE(app->ligne_micro1 && app->ligne_micro2);
    // Height of a trace's base line. The item is held by its base class, so the cast relies on its
    // being a straight line.
    auto hauteur = [](QCPAbstractItem* l) {
        return static_cast<QCPItemStraightLine*>(l)->point1->coords().y();
    };
    // Micro 2 is drawn around zero and Micro 1 is lifted above it, which keeps the two traces
    // apart.
    EXPECT_EQ(hauteur(app->ligne_micro2), 0.0);
    EXPECT_GT(hauteur(app->ligne_micro1), 0.0);
    EXPECT_EQ(app->fig_vitesse->xAxis->range(), QCPRange(0, 2.0 * kRate));
    EXPECT_FALSE(app->fig_vitesse->xAxis->tickLabels());
    // Frames are interleaved, so the right channel of frame i is at i × 2 + 1. The mean has been
    // taken out of the recording itself, and over the kept frames, hence a sum that starts at
    // kStart.
    const std::vector<float>& r = *app->recording;
    double somme = 0;
    for (std::int64_t i = kStart; i < kTotal; ++i) somme += r[std::size_t(i * 2 + 1)];
    EXPECT_NEAR(somme / double(kTotal - kStart), 0.0, 1e-6);

    // The graph stands in place of the picture; the toggle and the proposal are there.
    EXPECT_TRUE(est_place(app->grille_vitesse, app->frame_vitesse_fig));
    EXPECT_FALSE(est_place(app->grille_vitesse, app->label_vitesse_principe));
    ASSERT_TRUE(app->btn_principe && app->btn_proposer_selection);
    // The button swaps the graph and the picture in the same place; a second press must bring the
    // graph back.
    app->btn_principe->click();
    EXPECT_TRUE(est_place(app->grille_vitesse, app->label_vitesse_principe));
    EXPECT_FALSE(est_place(app->grille_vitesse, app->frame_vitesse_fig));
    app->btn_principe->click();
    EXPECT_TRUE(est_place(app->grille_vitesse, app->frame_vitesse_fig));
    EXPECT_TRUE(boites_ouvertes().empty());
}

TEST_F(Speed, MultiplierScalesMicro2WithoutRefitting) {
    audio->set_stereo_data(claquement());
    ASSERT_TRUE(acquerir());
    // Noted before the multiplier changes: the vertical axis must stay put, or the enlarged trace
    // would not look larger.
    const QCPRange vertical = app->fig_vitesse->yAxis->range();
    // The samples of Micro 2 without the multiplier, as the reference for the drawn values.
    const std::vector<double> dessine =
        kept_channel(*app->recording, app->start_rec, app->canal_micro2);
    // The clap starts near position 12000 on the left and 140 later on the right. Another 100
    // frames lands inside it, because scaling a silent sample would prove nothing.
    const std::int64_t pic = 12000 + 140 + 100;
    // Nine steps up from 1 make 10, the upper limit.
    app->spinbox_micro2->stepBy(9);
    EXPECT_EQ(app->coef_micro2, 10);
    EXPECT_EQ(app->spinbox_micro2->text(), "10");
    EXPECT_EQ(app->fig_vitesse->yAxis->range(), vertical);
    EXPECT_DOUBLE_EQ(app->signal_micro2->drawnValue(pic), 10 * dessine[pic]);
    app->spinbox_micro2->stepBy(5);  // stops at 10
    EXPECT_EQ(app->coef_micro2, 10);
    app->spinbox_micro2->stepBy(-9);
    EXPECT_EQ(app->coef_micro2, 1);
    EXPECT_EQ(app->fig_vitesse->yAxis->range(), vertical);
    // Back at 1, the first sample, the one in the clap and the last must equal the originals.
    // Scaling goes from the samples, so no error builds up from earlier multipliers.
    for (std::int64_t i : {std::int64_t(0), pic, std::int64_t(dessine.size() - 1)})
        EXPECT_DOUBLE_EQ(app->signal_micro2->drawnValue(i), dessine[std::size_t(i)]);
    // The value changes by steps; typing in the field is shut off.
    EXPECT_TRUE(app->spinbox_micro2->findChild<QLineEdit*>()->isReadOnly());
}

TEST_F(Speed, FailedAcquisitionKeepsTracesMultiplierAndLabel) {
    audio->set_stereo_data(claquement());
    ASSERT_TRUE(acquerir());
    app->spinbox_micro2->stepBy(2);
    // The span and the label are set separately here: onmove_vitesse writes the Δt for the bounds
    // it is given. 515 / 48000 = 0.010729 s.
    app->span_vitesse->setSelection(1000, 1515);
    app->onmove_vitesse(1000, 1515);
    // Compared as a pointer further down: the same pointer means that the recording was not
    // replaced, a different one that it was.
    const auto recording = app->recording;
    WaveformPlottable* micro2 = app->signal_micro2;

    audio->set_fail_stereo(true);
    ASSERT_TRUE(acquerir());
    const auto boites = boites_ouvertes();
    // An assertion, because boites[0] is read next.
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_TRUE(boites[0]->spec().texte.startsWith("Enregistrement impossible !"));
    EXPECT_EQ(app->recording, recording);
    // The very same plottable, not one drawn again from the same samples.
    EXPECT_EQ(app->signal_micro2, micro2);
    EXPECT_EQ(app->coef_micro2, 3);
    EXPECT_EQ(app->spinbox_micro2->value(), 3);
    ASSERT_TRUE(app->texte_dt_vitesse->label());
    EXPECT_EQ(app->texte_dt_vitesse->label()->text(), "Δt = 0.010729 s");
    EXPECT_FALSE(app->fenetre_decompte->isVisible());

    // The next acquisition that draws sets the multiplier back and clears the label.
    fermer_boites();
    // A window manager gives the keyboard back to the main window when the box
    // closes; the offscreen platform leaves no window active.
    QApplication::setActiveWindow(app.get());
    audio->set_fail_stereo(false);
    ASSERT_TRUE(acquerir());
    EXPECT_NE(app->recording, recording);
    EXPECT_EQ(app->coef_micro2, 1);
    EXPECT_EQ(app->spinbox_micro2->value(), 1);
    EXPECT_FALSE(app->texte_dt_vitesse->label());
}

TEST_F(Speed, FirstFailedAttemptStillBringsTheToggle) {
    audio->set_fail_stereo(true);
    ASSERT_TRUE(acquerir());
    EXPECT_EQ(textes.size(), 3u);  // the countdown ran before the failure
    ASSERT_TRUE(app->btn_principe);
    // With no traces there is nothing to search for a clap, so the proposal button is not created
    // yet.
    EXPECT_FALSE(app->btn_proposer_selection);
    EXPECT_TRUE(est_place(app->grille_vitesse, app->label_vitesse_principe));
    // The multiplier of the empty graph only sets the value.
    app->btn_principe->click();
    app->spinbox_micro2->stepBy(1);
    EXPECT_EQ(app->coef_micro2, 2);
}

TEST_F(Speed, InputRefusingTheRateInStereoRecordsAtTheLargestItAccepts) {
    // The device takes 44100 alone in stereo, while the application is set to 48000.
    audio->set_stereo_input_rates(std::set<int>{44100});
    ASSERT_TRUE(acquerir());
    ASSERT_TRUE(audio->last_stereo_request());
    EXPECT_EQ(audio->last_stereo_request()->rate, 44100);
    // Two rates live side by side: frequence_vitesse is that of the recording on the graph,
    // frequence_acquisition the setting, which the fallback must not change.
    EXPECT_EQ(app->frequence_vitesse, 44100);
    EXPECT_EQ(app->frequence_acquisition, kRate);
    // The same 2 s at the lower rate: 2 × 44100 = 88200 positions.
    EXPECT_EQ(app->fig_vitesse->xAxis->range(), QCPRange(0, 88200));
    // 441 / 44100 = 0.01 s. Read at the 48000 of the setting it would be 0.009188 s.
    app->onmove_vitesse(0, 441);  // Δt in the acquisition's own time base
    EXPECT_EQ(app->texte_dt_vitesse->label()->text(), "Δt = 0.010000 s");
    EXPECT_TRUE(boites_ouvertes().empty());

    // No rate at all: the microphone message, nothing drawn anew.
    const auto recording = app->recording;
    // An empty set leaves no rate to fall back on. The attempt still ends, with a message, and the
    // earlier recording stays.
    audio->set_stereo_input_rates(std::set<int>{});
    ASSERT_TRUE(acquerir());
    EXPECT_EQ(boites_ouvertes().size(), 1u);
    EXPECT_EQ(app->recording, recording);
}

TEST_F(Speed, SpaceIsIgnoredElsewhereAndDuringAnAcquisition) {
    // Another screen.
    app->retour_accueil_vitesse();
    QTest::keyClick(app.get(), Qt::Key_Space);
    app->affichage_analyse_onde_sonore();
    QTest::keyClick(app.get(), Qt::Key_Space);
    EXPECT_FALSE(app->acquisition_en_cours());
    app->retour_accueil_analyse();

    // The volume dialog has the keyboard.
    app->affichage_vitesse_onde_sonore();
    app->parametre_vitesse->click();
    ASSERT_TRUE(app->parametres_toplevel_vitesse);
    QTest::keyClick(app->parametres_toplevel_vitesse, Qt::Key_Space);
    // The slider inside the dialog can hold the focus too, so the key is sent to it as well as to
    // the dialog.
    QTest::keyClick(app->slider_vitesse->slider(), Qt::Key_Space);
    EXPECT_FALSE(app->acquisition_en_cours());
    app->fermer_toplevel_parametres_vitesse();

    // A second press while the countdown runs.
    retenir = true;
    QTest::keyClick(app.get(), Qt::Key_Space);
    ASSERT_TRUE(app->acquisition_en_cours());
    // Once a first text is noted, the countdown is known to be under way. The lock is needed
    // because the list may be growing at that moment.
    ASSERT_TRUE(attendre_que([this] {
        std::lock_guard lock(mutex);
        return !textes.empty();
    }));
    QTest::keyClick(app.get(), Qt::Key_Space);
    retenir = false;
    // The store alone does not wake a thread already blocked in wait(). The two remaining seconds
    // then need the main thread's events, which the next line processes.
    retenir.notify_all();
    ASSERT_TRUE(attendre_que([this] { return !app->acquisition_en_cours(); }));
    // Counted over the whole test, so it covers the presses on the other screens and in the dialog
    // as well as the second one here.
    EXPECT_EQ(audio->stereo_request_count(), 1);
    EXPECT_EQ(textes.size(), 3u);
}

TEST_F(Speed, DraggedSpanShowsDeltaTUntilEscapeOrAClickOutside) {
    audio->set_stereo_data(claquement());
    ASSERT_TRUE(acquerir());
    QCustomPlot* f = app->fig_vitesse;
    // The axes get their final place in a replot, and pixelOf() depends on it to turn positions
    // into pixels.
    f->replot();
    const double y = f->yAxis->range().center();
    mouseDrag(f, pixelOf(*f, 20000, y), pixelOf(*f, 40000, y));
    ASSERT_TRUE(app->span_vitesse->isShown());
    ASSERT_TRUE(app->texte_dt_vitesse->label());
    // The bounds are read back rather than taken as 20000 and 40000: a pixel covers many of the
    // 96000 positions, so the drag can't land exactly.
    const double a = app->span_vitesse->minimum(), b = app->span_vitesse->maximum();
    EXPECT_EQ(app->texte_dt_vitesse->label()->text(), DeltaTLabel::text((b - a) / kRate));
    // A click inside keeps both; Escape removes the label only.
    mouseClick(f, pixelOf(*f, 30000, y));
    // 30000 lies between the bounds, where a click must change nothing.
    EXPECT_TRUE(app->span_vitesse->isShown());
    EXPECT_TRUE(app->texte_dt_vitesse->label());
    QTest::keyClick(app.get(), Qt::Key_Escape);
    EXPECT_FALSE(app->texte_dt_vitesse->label());
    EXPECT_TRUE(app->span_vitesse->isShown());
    // A click outside takes the span and the label away.
    app->onmove_vitesse(a, b);
    mouseClick(f, pixelOf(*f, 80000, y));
    EXPECT_FALSE(app->span_vitesse->isShown());
    EXPECT_FALSE(app->texte_dt_vitesse->label());
}

TEST_F(Speed, ProposalSpansTheTwoArrivals) {
    ClapScene s;
    // The echo and the noise make the search harder: the proposal must mark the direct arrivals,
    // not the repeat that follows.
    s.echo = 0.5;
    s.noise = 0.004;
    audio->set_stereo_data(claquement(s));
    ASSERT_TRUE(acquerir());
    app->btn_proposer_selection->click();
    ASSERT_TRUE(app->span_vitesse->isShown());
    // The width gives the Δt, so it is held to one frame. The start may be 15 frames off, since an
    // error shared by both arrivals cancels out in the difference.
    EXPECT_NEAR(app->span_vitesse->maximum() - app->span_vitesse->minimum(), 140, 1);
    EXPECT_NEAR(app->span_vitesse->minimum(), 12000, 15);
    ASSERT_TRUE(app->texte_dt_vitesse->label());
    EXPECT_EQ(
        app->texte_dt_vitesse->label()->text(),
        DeltaTLabel::text((app->span_vitesse->maximum() - app->span_vitesse->minimum()) / kRate));
    EXPECT_TRUE(boites_ouvertes().empty());

    // Silence: the message, and the span as it was.
    audio->set_stereo_data({});
    ASSERT_TRUE(acquerir());
    // A span set by hand, with bounds no clap would give, so that the failed proposal can be seen
    // to leave it alone.
    app->span_vitesse->setSelection(10, 20);
    app->btn_proposer_selection->click();
    const auto boites = boites_ouvertes();
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_EQ(boites[0]->spec().texte, "Aucun claquement n'a été détecté.");
    EXPECT_EQ(app->span_vitesse->minimum(), 10);
}

// The CSV of the speed graph holds the samples, not the drawing: Micro 1 without
// the offset that lifts its trace, Micro 2 less its mean without the multiplier.
TEST_F(Speed, CsvHoldsTheSamplesNotTheDrawing) {
    audio->set_stereo_data(claquement());
    ASSERT_TRUE(acquerir());
    // Brings the multiplier to 5, which must not show up in the file.
    app->spinbox_micro2->stepBy(4);
    // The file follows the range in view, with both ends included: 12300 − 11990 + 1 = 311 rows,
    // and one more for the header.
    app->fig_vitesse->xAxis->setRange(11990, 12300);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("vitesse.csv");
    ASSERT_TRUE(app->toolbar_fig_vitesse->saveTo(chemin, PlotFileFormat::CsvStandard));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The last row ends in \r\n too, and the empty piece after it must not count as a row.
    const QStringList lignes = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), 1 + 311);
    EXPECT_EQ(lignes[0],
              "position (échantillon),temps (s),Micro 1 (amplitude enregistrée),"
              "Micro 2 (amplitude enregistrée moins sa moyenne)");
    // Channel of Micro 2, 0 or 1; 1 − m2 is then that of Micro 1.
    const int m2 = app->canal_micro2;
    // Start of the kept frames. Two floats make a frame, so skipping start_rec frames moves the
    // pointer by twice as many.
    const float* garde = app->recording->data() + app->start_rec * 2;
    // Starts at 1 to pass over the header; row 1 is position 11990.
    for (int r = 1; r < lignes.size(); ++r) {
        const QStringList v = lignes[r].split(',');
        ASSERT_EQ(v.size(), 4);
        const int i = v[0].toInt();
        EXPECT_EQ(i, 11990 + r - 1);
        // Exact equality: the number must be written with enough digits to read back as the same
        // double.
        EXPECT_EQ(v[1].toDouble(), double(i) / kRate);
        EXPECT_EQ(v[2].toDouble(), double(garde[i * 2 + 1 - m2])) << i;
        // No mean is taken off here, as the recording already holds Micro 2 without it.
        EXPECT_EQ(v[3].toDouble(), double(garde[i * 2 + m2])) << i;
    }
}

// Classroom recordings: the span where both arrivals are, and a message where
// there is no span to propose or the proposed one is unsure.
TEST_F(Speed, ProposalSaysWhatItFound) {
    // One kind of recording and what the proposal makes of it. The conditions are flags joined
    // with |. A span and a message may come together, as when the clap is cut by the end.
    struct Cas {
        unsigned conditions;
        bool span;
        const char* message;  // its beginning; null: no message
    };
    const Cas cas[] = {
        {kClipped | kDcOffset | kLeadingZeros, true, nullptr},
        {kDull | kReverb | kHum, true, nullptr},
        {kCutByEnd, true, "Le claquement arrive sur le second micro à la fin de l'enregistrement"},
        {kCutByStart, true,
         "Le claquement arrive sur le premier micro dès le début de l'enregistrement"},
        {kIdentical, false,
         "Le claquement est arrivé en même temps sur les deux micros (Δt = 0 s)"},
        {kOneMicrophone, false, "Le claquement n'a été détecté que par un seul micro."},
        {kMostlyZeros, false, "Aucun claquement n'a été détecté."},
        {kClickBefore, true, nullptr},
        {kVoice | kReverb | kHum, true, nullptr},
        {kDoubleClap, true,
         "Un second claquement a été entendu : la sélection proposée porte sur le premier."},
        {kNotTheSame, false, "Les deux micros n'ont pas entendu le même claquement"},
    };
    // The cases run one after the other in the same application, so each acquisition must clear
    // what the previous case left.
    for (const Cas& c : cas) {
        const ClapRecording r = clap_recording(c.conditions, kRate);
        // Added to the failures below, which would not tell the cases of the loop apart otherwise.
        const std::string nom = r.name();
        audio->set_stereo_data(render_clap(r));
        // Started directly: the key goes to whichever window the last box left active.
        app->acquisition();
        ASSERT_TRUE(attendre_que([this] { return !app->acquisition_en_cours(); })) << nom;
        // The new acquisition has removed the span of the case before, so one shown after the
        // click comes from this proposal.
        ASSERT_FALSE(app->span_vitesse->isShown()) << nom;
        app->btn_proposer_selection->click();
        EXPECT_EQ(app->span_vitesse->isShown(), c.span) << nom;
        // A clap begun before the kept frames: a span, where it can't be told.
        if (c.span && !(c.conditions & kCutByStart)) {
            // Positions count from the app's first kept frame.
            const double premier =
                double(std::min(r.arrival[0], r.arrival[1]) + r.start_rec - kStart);
            // The arrivals count from the recording's own start_rec, so they are shifted by its
            // difference from kStart. The earlier of the two is the start, whichever microphone
            // heard it first.
            EXPECT_NEAR(app->span_vitesse->minimum(), premier, 5) << nom;
            EXPECT_NEAR(app->span_vitesse->maximum() - app->span_vitesse->minimum(),
                        double(std::abs(r.delay)), 2)
                << nom;
            ASSERT_TRUE(app->texte_dt_vitesse->label()) << nom;
        }
        const auto boites = boites_ouvertes();
        // No message expected means no box at all; the checks on its text are then skipped.
        if (!c.message) {
            EXPECT_TRUE(boites.empty()) << nom;
            continue;
        }
        ASSERT_EQ(boites.size(), 1u) << nom;
        // Index 0 means that the text begins with the message; what follows it is left free.
        EXPECT_EQ(boites[0]->spec().texte.indexOf(QString::fromUtf8(c.message)), 0)
            << nom << ": " << boites[0]->spec().texte.toStdString();
        EXPECT_EQ(boites[0]->spec().titre, "Vel-turi");
        // Closed before the next case, whose count of boxes would include this one otherwise.
        fermer_boites();
    }
}

TEST_F(Speed, PictureFitsTheWindowBox) {
    // The box for the picture is the window less 100 in width and 200 in height: 924 × 568.
    app->resize(1024, 768);
    QCoreApplication::processEvents();
    app->update_image_principe();
    // Sizes in layout units, so that the figures hold on a screen with a scale factor too.
    const QSizeF taille = app->photo_image.deviceIndependentSize();
    // The box is 924 × 568; the picture fills it one way and keeps its ratio.
    EXPECT_TRUE(int(taille.width()) == 924 || int(taille.height()) == 568);
    EXPECT_LE(taille.width(), 924);
    EXPECT_LE(taille.height(), 568);
    EXPECT_NEAR(taille.width() / taille.height(), app->img_ratio, 0.01);
}

TEST_F(Speed, VolumeDialogSetsTheLevel) {
    app->parametre_vitesse->click();
    ASSERT_TRUE(app->parametres_toplevel_vitesse);
    EXPECT_TRUE(app->btn_parametres_vitesse_rouge->est_dans_grille());
    EXPECT_EQ(app->parametres_toplevel_vitesse->size(), QSize(700, 280));
    // The dialog opens on the level in use, so pressing OK with nothing moved would keep it.
    EXPECT_EQ(app->slider_vitesse->value(), app->volume_micro_selectionne);
    app->slider_vitesse->slider()->setValue(37);
    // Levels already set on the microphone are dropped, so that the list checked below holds what
    // OK causes.
    niveaux_micro.clear();
    app->parametres_toplevel_vitesse->findChild<QPushButton*>("ok_parametres_vitesse")->click();
    // The chosen level is stored at once, while the microphone itself gets it later, from a
    // background task.
    EXPECT_EQ(app->volume_micro_selectionne, 37);
    app->attendre_travaux();  // the level is set after the microphone test, off the main thread
    EXPECT_EQ(niveaux_micro, std::vector<int>{37});
    // OK closes the dialog and resets the pointer, and the red button leaves the grid with it.
    EXPECT_FALSE(app->parametres_toplevel_vitesse);
    EXPECT_FALSE(app->btn_parametres_vitesse_rouge->est_dans_grille());
}

TEST_F(Speed, EverythingStaysAfterGoingHomeAndBack) {
    audio->set_stereo_data(claquement());
    ASSERT_TRUE(acquerir());
    // The multiplier goes from 1 to 5, a value that a reset on returning would undo.
    app->spinbox_micro2->stepBy(4);
    // 615 − 100 = 515 frames, or 0.010729 s at 48000.
    app->onmove_vitesse(100, 615);
    const auto recording = app->recording;
    app->retour_accueil_vitesse();
    app->affichage_vitesse_onde_sonore();
    EXPECT_EQ(app->recording, recording);
    EXPECT_EQ(app->coef_micro2, 5);
    ASSERT_TRUE(app->texte_dt_vitesse->label());
    EXPECT_EQ(app->texte_dt_vitesse->label()->text(), "Δt = 0.010729 s");
    EXPECT_TRUE(est_place(app->grille_vitesse, app->frame_vitesse_fig));
}

TEST_F(Speed, DeltaTIsReadInTheAcquisitionsRateEitherWay) {
    // Bounds of a span, the rate of its acquisition and the label expected.
    struct Cas {
        double de, a;
        int rate;
        const char* texte;
    };
    // The pairs differ in direction alone, and the label takes the absolute width: 1000 / 176400 =
    // 0.005669 s and 515 / 176400 = 0.002920 s, whichever bound comes first.
    const Cas cas[] = {
        {1000, 2000, 176400, "Δt = 0.005669 s"}, {2000, 1000, 176400, "Δt = 0.005669 s"},
        {0, 441, 44100, "Δt = 0.010000 s"},      {441, 0, 44100, "Δt = 0.010000 s"},
        {100, 615, 176400, "Δt = 0.002920 s"},   {615, 100, 176400, "Δt = 0.002920 s"},
    };
    for (const Cas& c : cas) {
        // The rate is taken up by the next acquisition, so it has to be set before the key press.
        app->frequence_acquisition = c.rate;
        ASSERT_TRUE(acquerir());
        // Shows that the device accepted the rate; after a fallback to another, the expected Δt
        // would not apply.
        ASSERT_EQ(app->frequence_vitesse, c.rate);
        app->onmove_vitesse(c.de, c.a);
        ASSERT_TRUE(app->texte_dt_vitesse->label());
        EXPECT_EQ(app->texte_dt_vitesse->label()->text(), c.texte);
    }
}
