#include "tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

QString texte_de(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble());
    return v.toString();
}

}  // namespace

Tooltip::Tooltip(QWidget* widget, const QVariant& texte) : QObject(widget), widget_(widget) {
    fenetre_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                                       Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    fenetre_->setObjectName("vt_tooltip");
    fenetre_->setAttribute(Qt::WA_TranslucentBackground);
    fenetre_->setAttribute(Qt::WA_ShowWithoutActivating);
    fenetre_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fenetre_->setStyleSheet(
        "QLabel { color: #333333; background-color: #f2d10e; border: 0px solid black;"
        " border-radius: 6px; padding: 4px 8px; font-family: 'Calibri'; font-size: 16px;"
        " font-weight: bold; }");
    fenetre_->setWindowOpacity(0.9);
    delai_.setSingleShot(true);
    delai_.setInterval(400);
    connect(&delai_, &QTimer::timeout, this, &Tooltip::afficher);
    configure(texte);
    widget->installEventFilter(this);
}

Tooltip::~Tooltip() { delete fenetre_; }

void Tooltip::configure(const QVariant& texte) {
    texte_ = texte_de(texte);
    fenetre_->setText(texte_);
    fenetre_->adjustSize();
    if (texte_.isEmpty()) masquer();
}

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
    return QObject::eventFilter(objet, e);
}

void Tooltip::afficher() {
    // An empty tooltip shows nothing at all rather than an empty yellow box.
    if (texte_.isEmpty() || !widget_ || !widget_->isVisible()) return;
    QPoint p = QCursor::pos() + QPoint(16, 16);
    if (QScreen* ecran = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect r = ecran->availableGeometry();
        p.setX(std::min(p.x(), r.right() - fenetre_->width()));
        p.setY(std::min(p.y(), r.bottom() - fenetre_->height()));
    }
    fenetre_->move(p);
    fenetre_->show();
    fenetre_->raise();
}

void Tooltip::masquer() { fenetre_->hide(); }
