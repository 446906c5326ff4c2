/*
 * Watches the events of the whole application and swallows the input aimed at one window while its
 * box is open. eventFilter picks out the input events by type and isInWindow tells whether their
 * receiver belongs to the blocked window; other types, such as painting and closing, pass through.
 */
#include "widgets/input_blocker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

InputBlocker::InputBlocker(QWidget* window, QWidget* box)
    : QObject(box), window_(window), box_(box) {
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() { qApp->removeEventFilter(this); }

bool InputBlocker::isInWindow(QObject* object) const {
    if (!window_) return false;
    // The window system's events reach the window's QWindow first; shortcuts
    // reach QShortcut objects, children of a widget.
    if (auto* handle = qobject_cast<QWindow*>(object)) return handle == window_->windowHandle();
    // window() stops at the nearest top-level widget, so a dialog whose parent is the blocked
    // window counts as a window of its own and keeps its input.
    for (QObject* o = object; o; o = o->parent())
        if (auto* widget = qobject_cast<QWidget*>(o)) return widget->window() == window_;
    return false;
}

bool InputBlocker::eventFilter(QObject* object, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            if (!isInWindow(object)) return false;
            // Presses alone raise the box; returning true then ends the event's delivery.
            if (box_) {
                box_->raise();
                box_->activateWindow();
            }
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return isInWindow(object);
        default:
            return false;
    }
}
