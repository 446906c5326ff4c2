// SPDX-License-Identifier: GPL-3.0-or-later
// make_images: draws every picture of the program's folder "images".
//
//   QT_QPA_PLATFORM=offscreen make_images <output folder>
//   QT_QPA_PLATFORM=offscreen make_images --icons <output folder>
//
// tools/make_images.sh builds this tool and runs it into data/images, and with
// --icons into packaging/icons: the logo at the sizes of the desktop's icon
// theme, as <n>x<n>/apps/vel_turi.png. The pictures
// use only the Debian font packages fonts-material-design-icons-iconfont and
// fonts-roboto-unhinted, read from their installed paths.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "canvas.h"
#include "ico_file.h"
#include "pictures.h"
#include "scale.h"

namespace {

bool writeIco(const QString& path) {
    QList<QImage> sizes;
    for (int side : {16, 24, 32, 48, 64, 256}) sizes.append(pics::logo(side));
    const QByteArray data = pics::icoFile(sizes);
    QFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "make_images: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The logo for the desktop menus, in the folders of the hicolor icon theme.
bool writeThemeIcons(const QDir& out) {
    bool ok = true;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1x%1/apps").arg(side);
        ok = QDir().mkpath(out.filePath(folder)) &&
             pics::savePng(pics::logo(side), out.filePath(folder + "/vel_turi.png")) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == "--icons") return writeThemeIcons(QDir(args[2])) ? 0 : 1;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_images [--icons] <output folder>\n");
        return 2;
    }
    if (!pics::scaleSelfCheck()) {
        std::fprintf(stderr, "make_images: the tempered-scale frequencies are wrong\n");
        return 1;
    }
    if (!pics::loadFonts()) return 1;
    const QDir out(args[1]);
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "make_images: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    QList<pics::NamedImage> all = pics::iconSet();
    all.append(pics::oscilloscopeIcons());
    all.append({"fleche_retour_accueil_fonce.png", pics::returnArrow(false)});
    all.append({"fleche_retour_accueil_clair.png", pics::returnArrow(true)});
    all.append({"question.png", pics::questionPicture()});
    all.append({"enregistrement.png", pics::recordingPicture()});
    all.append({"ecouter.png", pics::listeningPicture()});
    all.append({"icone_enregistrer.png", pics::savePicture()});
    all.append({"logo.png", pics::logo(160)});
    all.append({"deco.png", pics::footerBand()});
    all.append({"accueil_analyse.png", pics::homeAnalysis()});
    all.append({"accueil_vitesse.png", pics::homeSpeed()});
    all.append({"tableau.png", pics::frequencyTable()});
    all.append({"principe_mesure.png", pics::measurementPrinciple()});

    bool ok = true;
    for (const auto& [name, image] : all) ok = pics::savePng(image, out.filePath(name)) && ok;
    ok = writeIco(out.filePath("logo.ico")) && ok;
    std::printf("make_images: %lld pictures written to %s\n",
                static_cast<long long>(all.size()) + 1,
                qPrintable(QDir::toNativeSeparators(out.absolutePath())));
    return ok ? 0 : 1;
}
