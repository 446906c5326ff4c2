/*
 * Shows a small text popup beside the pointer once it has rested on a widget for 400 ms. Tooltip
 * watches the widget through an event filter: entering starts a single-shot timer whose timeout
 * calls afficher(), while leaving, hiding or pressing stops the timer and hides the popup.
 * configure() replaces the text at any time, and TooltipWindow sizes, masks and paints itself to
 * suit.
 */
#include "widgets/tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "widgets/fonts.h"

const QColor Tooltip::couleur_texte("#333333");
const QColor Tooltip::couleur_fond("#f2d10e");

// The popup paints its own background: a style-sheet background on a
// top-level label is never painted, which left a black box without a
// compositor and no box at all with one. The rounded corners are cut by a
// window mask, so nothing outside them needs translucency either.
class TooltipWindow : public QWidget {
public:
    TooltipWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus) {
        setObjectName("vt_tooltip");
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Tells Qt not to clear the background first, which holds because paintEvent() fills the
        // whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(police("Calibri", 16, true));
        setWindowOpacity(Tooltip::opacite);
    }

    void set_texte(const QString& texte) {
        texte_ = texte;
        const QSize taille = fontMetrics().size(0, texte_);
        resize(taille.width() + 2 * kMargeX, taille.height() + 2 * kMargeY);
        // Needed besides resize(): a new text of the same size causes no resize, yet must be
        // redrawn.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Tooltip::couleur_fond);
        p.setPen(Tooltip::couleur_texte);
        p.setFont(font());
        p.drawText(rect().adjusted(kMargeX, kMargeY, -kMargeX, -kMargeY),
                   Qt::AlignLeft | Qt::AlignVCenter, texte_);
    }

    void resizeEvent(QResizeEvent*) override {
        QPainterPath contour;
        contour.addRoundedRect(QRectF(rect()), Tooltip::rayon_coins, Tooltip::rayon_coins);
        // Recomputed at each resize, since a mask left from a shorter text would cut off a longer
        // one.
        setMask(QRegion(contour.toFillPolygon().toPolygon()));
    }

private:
    static constexpr int kMargeX = 8;
    static constexpr int kMargeY = 4;
    QString texte_;
};

namespace {

QString texte_de(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    // Floating-point values use QString::number's default of six significant digits, so 0.5 gives
    // "0.5"; an integer such as 75 goes through toString().
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble());
    return v.toString();
}

}  // namespace

Tooltip::Tooltip(QWidget* widget, const QVariant& texte) : QObject(widget), widget_(widget) {
    // The popup must exist before configure() below, which writes the text into it.
    fenetre_ = new TooltipWindow;
    delai_.setSingleShot(true);
    delai_.setInterval(400);
    connect(&delai_, &QTimer::timeout, this, &Tooltip::afficher);
    configure(texte);
    widget->installEventFilter(this);
}

// The popup has no parent widget, so nothing else would delete it. The Tooltip itself is a child
// of its widget and goes with it.
Tooltip::~Tooltip() { delete fenetre_; }

void Tooltip::configure(const QVariant& texte) {
    texte_ = texte_de(texte);
    fenetre_->set_texte(texte_);
    // A popup already on screen is taken down when its text becomes empty.
    if (texte_.isEmpty()) masquer();
}

QWidget* Tooltip::fenetre() const { return fenetre_; }

bool Tooltip::est_visible() const { return fenetre_->isVisible(); }

bool Tooltip::eventFilter(QObject* objet, QEvent* e) {
    if (objet == widget_) {
        switch (e->type()) {
            case QEvent::Enter:
                delai_.start();
                break;
            case QEvent::Leave:
            case QEvent::Hide:
            case QEvent::MouseButtonPress:
                delai_.stop();
                masquer();
                break;
            default:
                break;
        }
    }
    // The base filter returns false, so the widget still receives the events watched here.
    return QObject::eventFilter(objet, e);
}

void Tooltip::afficher() {
    // An empty tooltip shows nothing at all rather than an empty yellow box.
    if (texte_.isEmpty() || !widget_ || !widget_->isVisible()) return;
    QPoint p = QCursor::pos() + QPoint(16, 16);
    if (QScreen* ecran = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect r = ecran->availableGeometry();
        // Pulls the popup back from the right edge: with the edge at 1919, a width of 60 and the
        // pointer at 1910, x goes from 1926 to 1859.
        p.setX(std::min(p.x(), r.right() - fenetre_->width()));
        p.setY(std::min(p.y(), r.bottom() - fenetre_->height()));
    }
    fenetre_->move(p);
    fenetre_->show();
    fenetre_->raise();
}

void Tooltip::masquer() { fenetre_->hide(); }
