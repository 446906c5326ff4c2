// A recording that the device or the memory ends: what was recorded stays,
// and the window can be closed while the recording box is open.
#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "unit/sound_file_test_files.h"
#include "widgets/dialog_window.h"

namespace {

const QString kTitreEnregistre = "Signal enregistré avec le microphone  (fe = 44100  Hz)";

class RecordingFaults : public AppTest {
protected:
    void ouvrir_ton() {
        const std::string chemin = dossier.file("ton.wav");
        write_test_sound(chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 8000,
                         [](std::int64_t i, int) { return 0.5 * std::sin(i * 0.3); });
        ouvrir(chemin);
    }
    QString dernier_message() {
        const auto b = boites_ouvertes();
        return b.empty() ? QString() : b.back()->spec().texte;
    }
    static MessageBox* boite(const QString& texte) {
        for (MessageBox* b : boites_ouvertes())
            if (b->spec().texte == texte) return b;
        return nullptr;
    }
    // Once a box with `texte` is shown, presses its button `bouton`.
    static void repondre(const QString& texte, const QString& bouton) {
        auto* minuterie = new QTimer(qApp);
        QObject::connect(minuterie, &QTimer::timeout, minuterie, [=] {
            MessageBox* b = boite(texte);
            if (!b) return;
            minuterie->stop();
            minuterie->deleteLater();
            for (QPushButton* p : b->findChildren<QPushButton*>())
                if (p->text() == bouton) p->click();
        });
        minuterie->start(5);
    }
    TempDir dossier;
};

struct Panne {
    const char* nom;
    std::int64_t echantillons;  // delivered before the fault, at 44100 Hz
    std::int64_t gardes;        // what the Signal then holds
    QString message;
    std::function<void(FakeAudioDevice&)> panne;
    std::size_t limite_memoire = 0;
};

class RecordingFault : public RecordingFaults, public ::testing::WithParamInterface<Panne> {};

TEST_P(RecordingFault, KeepsWhatWasRecordedAndSaysSo) {
    services.options_enregistrement.stall_timeout = std::chrono::milliseconds(300);
    services.options_enregistrement.drain_period = std::chrono::milliseconds(5);
    services.options_enregistrement.memory_limit_samples = GetParam().limite_memoire;
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    // Whatever happens, a stalled device answers again before the end.
    const std::shared_ptr<void> relache(nullptr, [this](void*) { audio->set_stall(false); });
    bool en_panne = false;
    quand_boite_ouverte([&](MessageBox*) {
        for (std::int64_t n = 0; n < GetParam().echantillons; n += 4410)
            audio->deliver(std::vector<float>(4410, n == 4410 ? -0.5f : 0.25f));
        GetParam().panne(*audio);
        en_panne = true;
    });
    app->btn_micro->click();
    // The box closes by itself once the fault is seen, and the message comes
    // at once, while the stream of a stalled device can't be stopped yet.
    ASSERT_TRUE(attendre_que([&] { return en_panne; }));
    ASSERT_TRUE(attendre_que([&] { return boite(GetParam().message) != nullptr; }));
    EXPECT_EQ(boite("Enregistrement en cours..."), nullptr);
    // Once the device answers again, the sound becomes the Signal.
    audio->set_stall(false);
    ASSERT_TRUE(attendre_que([&] { return !app->tache_un_micro().busy(); }));
    app->attendre_travaux();
    EXPECT_EQ(dernier_message(), GetParam().message);
    EXPECT_EQ(boites_ouvertes().size(), 1u);
    EXPECT_EQ(app->nombre_echantillons(), GetParam().gardes);
    EXPECT_EQ(app->samplerate, 44100);
    EXPECT_EQ(app->intitule_signal, kTitreEnregistre);
    EXPECT_EQ(app->texte_sonotheque(), kTitreEnregistre);
    EXPECT_NEAR(app->duration, double(GetParam().gardes) / 44100, 1e-12);
    EXPECT_FALSE(app->btn_micro_rouge->isVisible());
    EXPECT_FALSE(app->is_recording);
}

INSTANTIATE_TEST_SUITE_P(
    Pannes, RecordingFault,
    ::testing::Values(Panne{"micro_debranche", 10 * 4410, 10 * 4410,
                            "Enregistrement interrompu : les 1,0 s enregistrées sont conservées.",
                            [](FakeAudioDevice& a) { a.lose_input(); }},
                      Panne{"serveur_fige", 94 * 4410, 94 * 4410,
                            "Enregistrement interrompu : les 9,4 s enregistrées sont conservées.",
                            [](FakeAudioDevice& a) { a.set_stall(true); }},
                      Panne{"memoire_pleine", 20 * 4410, 66150,
                            "Enregistrement interrompu : les 1,5 s enregistrées sont conservées.",
                            [](FakeAudioDevice&) {}, 66150}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST_F(RecordingFaults, UnderATenthOfASecondTheFaultKeepsThePreviousSound) {
    demarrer();
    app->affichage_analyse_onde_sonore();
    ouvrir_ton();
    const auto avant = app->data;
    quand_boite_ouverte([this](MessageBox*) {
        audio->deliver(std::vector<float>(4000, 0.25f));  // 0.09 s
        audio->lose_input();
    });
    app->btn_micro->click();
    app->attendre_travaux();
    ASSERT_TRUE(attendre_que([&] { return !boites_ouvertes().empty(); }));
    EXPECT_TRUE(dernier_message().startsWith("Enregistrement impossible !"));
    EXPECT_EQ(app->data, avant);
    EXPECT_EQ(app->intitule_signal, "ton.wav  (fe = 8000 Hz)");
}

// The main window's close request while the recording box is open.
class QuitWhileRecording : public RecordingFaults {
protected:
    void SetUp() override {
        RecordingFaults::SetUp();
        demarrer();
        app->affichage_analyse_onde_sonore();
        app->btn_micro->click();
        ASSERT_TRUE(attendre_que([&] { return enregistrement_ouvert(); }));
        audio->deliver(std::vector<float>(4410, 0.25f));
    }
    static bool enregistrement_ouvert() { return boite("Enregistrement en cours...") != nullptr; }
    const QString question = "Souhaitez-vous quitter Vel_turi ?";
};

TEST_F(QuitWhileRecording, NoModalWindowHoldsTheCloseRequestBack) {
    // A modal window keeps the system's close request from the main window.
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    // The main window itself takes no click meanwhile.
    const int dialogues = dialogues_ouverts;
    QTest::mouseClick(app->btn_ouvrir, Qt::LeftButton);
    QTest::mouseClick(app->btn_note, Qt::LeftButton);
    EXPECT_EQ(dialogues_ouverts, dialogues);
    EXPECT_FALSE(app->sonotheque_toplevel);
    EXPECT_TRUE(app->is_recording);
}

TEST_F(QuitWhileRecording, TheQuitQuestionComesAndYesEndsTheRecordingAndQuits) {
    repondre(question, "Oui");
    app->close();
    ASSERT_TRUE(attendre_que([&] { return statut_fin.has_value(); }));
    EXPECT_EQ(*statut_fin, 0);
    EXPECT_TRUE(attendre_que([&] { return !app->tache_un_micro().busy(); }));
}

TEST_F(QuitWhileRecording, NoKeepsRecording) {
    bool posee = false;
    // Gone with this scope: it reads `posee`, and the window's events still
    // run after the test (TearDown waits for the tasks).
    const auto minuterie = std::make_unique<QTimer>(app.get());
    QObject::connect(minuterie.get(), &QTimer::timeout, [&] { posee = posee || boite(question); });
    minuterie->start(5);
    repondre(question, "Non");
    app->close();
    QTest::qWait(50);
    EXPECT_TRUE(posee);
    EXPECT_FALSE(statut_fin.has_value());
    EXPECT_TRUE(enregistrement_ouvert());
    EXPECT_TRUE(app->is_recording);
    EXPECT_TRUE(app->tache_un_micro().busy());
    boite("Enregistrement en cours...")->findChild<QPushButton*>()->click();
    app->attendre_travaux();
    EXPECT_EQ(app->nombre_echantillons(), 4410);
}

}  // namespace
