// A widget placed in a cell keeps exactly its margins from the cell's edges,
// whichever side it is held to.
#include "widgets/grid_place.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

namespace {

struct Cas {
    const char* nom;
    Qt::Alignment alignement;
    QRect attendu;  // the 100 × 30 button in a 600 × 200 cell
};

class GridPlace : public ::testing::TestWithParam<Cas> {};

TEST_P(GridPlace, KeepsTheMarginsOnTheSideItIsHeldTo) {
    QWidget parent;
    parent.resize(600, 200);
    auto* grille = new QGridLayout(&parent);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setRowStretch(0, 1);
    grille->setColumnStretch(0, 1);
    auto* bouton = new QPushButton("Ok");
    bouton->setFixedSize(100, 30);
    placer(grille, bouton, {0, 0, 1, 1, QMargins(30, 20, 40, 10), GetParam().alignement});
    parent.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bouton->geometry(), GetParam().attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridPlace,
    ::testing::Values(Cas{"TopLeft", Qt::AlignTop | Qt::AlignLeft, QRect(30, 20, 100, 30)},
                      Cas{"TopRight", Qt::AlignTop | Qt::AlignRight, QRect(460, 20, 100, 30)},
                      Cas{"BottomRight", Qt::AlignBottom | Qt::AlignRight,
                          QRect(460, 160, 100, 30)},
                      // Centred in the space the margins leave.
                      Cas{"Centre", Qt::AlignCenter, QRect(245, 90, 100, 30)}),
    [](const auto& info) { return std::string(info.param.nom); });

}  // namespace
