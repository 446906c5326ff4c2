/*
 * Turns separators into slashes and makes the folder holding "images" the working directory,
 * against which relative data names resolve; when no candidate has that folder, the directory
 * stays unchanged.
 */
#include "widgets/data_path.h"

#include <QDir>

QString chemin_donnees(const QString& chemin) {
    QString c = chemin;
    c.replace('\\', '/');
    return c;
}

QString aller_au_dossier_donnees(const QString& dossier_executable) {
    if (QDir("images").exists()) return QDir::currentPath();
    const QStringList candidats = {
        dossier_executable,
        dossier_executable + "/../share/vel_turi",
    };
    for (const QString& c : candidats) {
        if (QDir(c + "/images").exists()) {
            QDir::setCurrent(c);
            return QDir::currentPath();
        }
    }
    return QDir::currentPath();
}
