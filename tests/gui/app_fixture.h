#pragma once
// A real main window for window tests, started in the build folder where the
// data files lie, with the process exit replaced by a recorder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/app.h"
#include "widgets/message_box.h"

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (tests may adjust services first).
    void demarrer(int largeur = 1024, int hauteur = 768);

    // The message boxes shown now, newest last.
    static std::vector<MessageBox*> boites_ouvertes();
    static void fermer_boites();
    // Arranges for the next waiting box to be answered with `bouton`, or
    // closed without an answer when `bouton` is empty.
    static void repondre_prochaine_boite(const QString& bouton);

    AppServices services;
    std::optional<int> statut_fin;
    std::unique_ptr<App> app;
};
