#pragma once
// The small graph d = f(Δt) of the table of measurements: a point per row
// and, from two distances on, the least-squares line through the origin with
// its slope v and the slope's standard uncertainty. Numbers with a decimal
// comma. Its toolbar is the program's graph toolbar, whose Save also offers
// the table as CSV (the window gives it the table).
#include <QFrame>
#include <QPointer>

class MeasurementTable;
class NavigationToolbar;
class QCPGraph;
class QCPItemText;
class QCustomPlot;
class RoundedTextItem;

class GraphiqueMesures : public QFrame {
public:
    explicit GraphiqueMesures(QWidget* parent = nullptr);

    // Draws the rows of `tableau` and, when it has one, its line.
    void afficher(const MeasurementTable& tableau);

    QCustomPlot* figure() const { return figure_; }
    NavigationToolbar* barre_outils() const { return barre_; }
    QCPGraph* points() const { return points_; }
    QCPGraph* droite() const { return droite_; }
    // "v = … m/s" with its uncertainty, while the line is drawn; else null.
    RoundedTextItem* etiquette_pente() const;
    // What to do to get the line, while it is not drawn; else null.
    QCPItemText* consigne() const;

private:
    QCustomPlot* figure_ = nullptr;
    NavigationToolbar* barre_ = nullptr;
    QCPGraph* points_ = nullptr;
    QCPGraph* droite_ = nullptr;
    QPointer<RoundedTextItem> etiquette_;
    QPointer<QCPItemText> consigne_;
};

// The texts of the window's numbers: a decimal comma, `decimales` places.
QString nombre_virgule(double valeur, int decimales);
