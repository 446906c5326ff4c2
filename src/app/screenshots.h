#pragma once
// Pictures of the screens at the usual window sizes, for reviewing the look.
#include <QString>

class App;

// Writes accueil/analyse/vitesse PNGs at 1024x768 and 1920x1080 into
// `dossier`; returns false when a picture could not be written.
bool capturer_ecrans(App& app, const QString& dossier);
