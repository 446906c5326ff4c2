// Pictures read when first drawn: known from their header at start, so that a
// missing one still stops the start, and decoded only when a screen shows them.
#include <QDir>
#include <QFile>
#include <QImage>
#include <filesystem>

#include "app_fixture.h"
#include "widgets/lazy_pixmap.h"

namespace {

QString png(const TempDir& dossier, const char* nom, int largeur, int hauteur) {
    const QString chemin = QString::fromStdString(dossier.file(nom));
    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.save(chemin, "PNG");
    return chemin;
}

TEST(LazyPixmap, KnowsItsSizeFromTheHeaderAndDecodesOnlyWhenDrawn) {
    TempDir dossier;
    const QString chemin = png(dossier, "photo.png", 200, 100);
    const LazyPixmap image(chemin);
    EXPECT_TRUE(image.readable());
    EXPECT_EQ(image.size(), QSize(200, 100));
    // Spoilt after the start: a picture decoded at start would not notice.
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("plus une image");
    f.close();
    EXPECT_TRUE(image.get().isNull());
}

TEST(LazyPixmap, AtADisplaySizeKeepsTwiceThePixelsWhenTheFileHasThem) {
    TempDir dossier;
    const QString chemin = png(dossier, "photo.png", 200, 100);
    struct Cas {
        QSize affichage, pixels;
        qreal ratio;
    };
    for (const Cas& c : {Cas{{}, {200, 100}, 1}, Cas{{100, 50}, {200, 100}, 2},
                         Cas{{150, 75}, {150, 75}, 1}, Cas{{40, 20}, {80, 40}, 2}}) {
        SCOPED_TRACE(c.affichage.width());
        const QPixmap p = LazyPixmap(chemin, c.affichage).get();
        EXPECT_EQ(p.size(), c.pixels);
        EXPECT_EQ(p.devicePixelRatio(), c.ratio);
    }
}

TEST(LazyPixmap, AMissingOrForeignFileIsNotReadable) {
    TempDir dossier;
    QFile f(QString::fromStdString(dossier.file("texte.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("bonjour");
    f.close();
    for (const std::string nom : {"absent.png", "texte.png"}) {
        const LazyPixmap image(QString::fromStdString(dossier.file(nom)));
        EXPECT_FALSE(image.readable()) << nom;
        EXPECT_TRUE(image.get().isNull()) << nom;
    }
}

class Pictures : public AppTest {};

// The pictures of the speed screen, the table and the home screen are read
// later, but a missing one is told at start as before.
TEST_F(Pictures, AMissingPictureOfAScreenNotShownStillStopsTheStart) {
    const QString depart = QDir::currentPath();
    for (const char* manquante :
         {"principe_mesure.png", "tableau.png", "accueil_vitesse.png", "accueil_analyse.png"}) {
        SCOPED_TRACE(manquante);
        TempDir dossier;
        std::filesystem::copy((depart + "/images").toStdString(), dossier.file("images"));
        std::filesystem::remove(dossier.file(std::string("images/") + manquante));
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dossier.file(""))));
        bool refusee = false;
        try {
            App app(services);
        } catch (const ImageIllisible& e) {
            refusee = e.chemin.endsWith(manquante);
        }
        QDir::setCurrent(depart);
        EXPECT_TRUE(refusee);
    }
}

}  // namespace
