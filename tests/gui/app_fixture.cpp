/*
 * Gives each window test an App whose contacts with the outside (sound device, microphone level,
 * file dialogs, process exit) are replaced by scripted or recording functions. SetUp() only fills
 * in the services; demarrer() then builds the window from them, so a test changes a service
 * between the two. Work started by the window may run on other threads, which is why the helpers
 * either wait for it or process events until a condition holds.
 */
#include "app_fixture.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <cmath>

void AppTest::SetUp() {
    services.terminer_processus = [this](int s) { statut_fin = s; };
    audio->set_accepted_rates({44100, 48000});
    audio->set_input(InputInfo{1, 0.035});
    services.audio = audio;
    services.regler_niveau_micro = [this](int v) {
        niveaux_micro.push_back(v);
        return true;
    };
    services.choisir_fichier_a_ouvrir = [this](QWidget*, const QString&, const QString&,
                                               const QString&) {
        ++dialogues_ouverts;
        return fichier_a_ouvrir;
    };
    services.choisir_fichier_a_enregistrer = [this](QWidget*, const QString&, const QString&,
                                                    const QString&) {
        ++dialogues_ouverts;
        return fichier_a_enregistrer;
    };
}

// The order matters: open boxes are closed first, then running work ends, and only then is the
// window destroyed, so no task outlives it. `app` is null when a test never called demarrer().
void AppTest::TearDown() {
    fermer_boites();
    if (app) app->attendre_travaux();
    app.reset();
}

bool AppTest::attendre_que(const std::function<bool()>& condition) {
    // Real time, not a count of passes: with no event pending a pass returns
    // at once, while a task on another thread may still be working.
    QElapsedTimer montre;
    montre.start();
    while (!condition() && montre.elapsed() < 5000) QTest::qWait(2);
    // Asked once more, so a condition that came true during the last wait counts. It therefore
    // runs at least twice and must bear repetition.
    return condition();
}

QProgressDialog* AppTest::fenetre_de_progression() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

void AppTest::demarrer(int largeur, int hauteur) {
    app = std::make_unique<App>(services);
    app->show();
    // Lets the start-up maximise request run first, then sets the size.
    QCoreApplication::processEvents();
    app->setWindowState(Qt::WindowNoState);
    app->resize(largeur, hauteur);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    app->attendre_travaux();  // the start-up microphone test and level
}

void AppTest::ouvrir(const std::string& chemin) {
    fichier_a_ouvrir = QString::fromStdString(chemin);
    app->ouvrir_fichier_audio();
    app->attendre_travaux();
}

void AppTest::ouvrir_ton(double secondes, int rate) {
    const std::string chemin = dossier.file("ton.wav");
    write_test_sound(
        chemin, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate, std::int64_t(secondes * rate),
        [rate](std::int64_t i, int) { return 0.5 * std::sin(2 * M_PI * 440.0 * i / rate); });
    ouvrir(chemin);
}

QString AppTest::dernier_message() {
    const auto b = boites_ouvertes();
    return b.empty() ? QString() : b.back()->spec().texte;
}

std::vector<MessageBox*> AppTest::boites_ouvertes() {
    std::vector<MessageBox*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<MessageBox*>(w); b && b->isVisible()) r.push_back(b);
    return r;
}

void AppTest::fermer_boites() {
    for (MessageBox* b : boites_ouvertes()) b->close();
    QCoreApplication::processEvents();
}

// Polls every 5 ms with a timer, since timers also fire in the nested event loop of a box that
// waits. It stops before the action, which may itself process events and would otherwise be run
// again. deleteLater() is used because the timer is still emitting its signal here.
void AppTest::quand_boite_ouverte(std::function<void(MessageBox*)> action) {
    auto* minuterie = new QTimer(qApp);
    minuterie->setInterval(5);
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, action] {
        const auto boites = boites_ouvertes();
        if (boites.empty()) return;
        minuterie->stop();
        minuterie->deleteLater();
        action(boites.back());
    });
    minuterie->start();
}

// The text must match the button's exactly. Without a match nothing is clicked and the box stays
// open.
void AppTest::repondre_prochaine_boite(const QString& bouton) {
    quand_boite_ouverte([bouton](MessageBox* b) {
        if (bouton.isEmpty()) {
            b->reject();
            return;
        }
        for (QPushButton* p : b->findChildren<QPushButton*>())
            if (p->text() == bouton) p->click();
    });
}
