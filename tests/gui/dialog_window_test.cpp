// The common make-up of the program's dialogs.
#include "widgets/dialog_window.h"

#include <QCloseEvent>

#include "app_fixture.h"

TEST_F(AppTest, DialogStepsGiveTheCommonMakeUp) {
    demarrer(1366, 728);
    int fermetures = 0;
    auto* d = new Fenetre_dialogue(app.get(), [&] { ++fermetures; });
    appliquer_etapes_dialogue(d, {700, 280, true, "#353535", 1.0},
                              [this](QWidget* w, int l, int h) { app->centrer_toplevel(w, l, h); });
    d->show();
    EXPECT_EQ(d->windowTitle(), "Vel_turi");
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(d->minimumSize(), QSize(700, 280));
    EXPECT_EQ(d->maximumSize(), QSize(700, 280));
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    // Centred on the main window.
    const QRect cadre = app->frameGeometry();
    EXPECT_EQ(d->pos(),
              QPoint(cadre.x() + (app->width() - 700) / 2, cadre.y() + (app->height() - 280) / 2));
    // The icon comes 250 ms after opening.
    EXPECT_TRUE(attendre_que([&] { return !d->windowIcon().isNull(); }));
    // The window manager's close request runs the dialog's own close operation.
    d->close();
    EXPECT_EQ(fermetures, 1);
    EXPECT_TRUE(d->isVisible());
    delete d;

    auto* table = new Fenetre_dialogue(app.get(), nullptr);
    appliquer_etapes_dialogue(table, {950, 680, false, "#353535", 1.0},
                              [this](QWidget* w, int l, int h) { app->centrer_toplevel(w, l, h); });
    EXPECT_EQ(table->windowModality(), Qt::NonModal);
    delete table;
}
