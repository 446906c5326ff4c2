#include "app_fixture.h"

#include <QPushButton>

void AppTest::SetUp() {
    services.terminer_processus = [this](int s) { statut_fin = s; };
}

void AppTest::TearDown() {
    fermer_boites();
    app.reset();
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

void AppTest::repondre_prochaine_boite(const QString& bouton) {
    auto* minuterie = new QTimer(qApp);
    minuterie->setInterval(10);
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, bouton] {
        const auto boites = boites_ouvertes();
        if (boites.empty()) return;
        minuterie->stop();
        minuterie->deleteLater();
        MessageBox* b = boites.back();
        if (bouton.isEmpty()) {
            b->reject();
            return;
        }
        for (QPushButton* p : b->findChildren<QPushButton*>())
            if (p->text() == bouton) p->click();
    });
    minuterie->start();
}
