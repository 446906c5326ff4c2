#pragma once
// Font sizes of the screens, buttons and dialogs are given in pixels at 100 %
// display scale, so that texts keep their place in the fixed layouts whatever
// the system's font resolution.
#include <QFont>

inline QFont police(const QString& famille, int taille, bool gras = false) {
    QFont f(famille);
    f.setPixelSize(taille);
    f.setBold(gras);
    return f;
}
