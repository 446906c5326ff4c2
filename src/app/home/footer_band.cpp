/*
 * Paints the band from three stored values: picture, credit position and status text. The setters
 * only store them and ask for a repaint, while size and position changes are passed on through
 * on_resize, whose owner can send back values fitted to the new width.
 */
#include "app/home/footer_band.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/fonts.h"

namespace {

QFont police_bande() { return police("Roboto", 14, true); }

// Texts are placed by their top-left corner.
void texte_en_haut_a_gauche(QPainter& p, int x, int y, const QString& texte) {
    // drawText takes the baseline, so the font's ascent is added to y.
    p.drawText(x, y + QFontMetrics(p.font()).ascent(), texte);
}

}  // namespace

FooterBand::FooterBand(QWidget* parent) : QWidget(parent) {
    setObjectName("canvas_deco");
    setFixedHeight(hauteur);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString FooterBand::texte_credit() { return QStringLiteral("Logiciel libre – GPL v3 ou plus"); }

void FooterBand::redessiner(const QPixmap& image, int x_credit, const QString& statut) {
    image_ = image;
    x_credit_ = x_credit;
    statut_ = statut;
    update();
}

void FooterBand::set_texte_sonotheque(const QString& statut) {
    statut_ = statut;
    update();
}

void FooterBand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, image_);
    p.setFont(police_bande());
    p.setPen(Qt::black);
    texte_en_haut_a_gauche(p, x_credit_, 4, texte_credit());
    texte_en_haut_a_gauche(p, 20, 4, statut_);
}

void FooterBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Calling an empty std::function would throw.
    if (on_resize) on_resize();
}

void FooterBand::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (on_resize) on_resize();
}
