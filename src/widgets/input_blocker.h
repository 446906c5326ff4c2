#pragma once
// Keeps a window from taking input while a box of its stays open, without
// making that box modal: a modal box would also keep the system's close
// request from reaching the window, which then could not even be quit.
#include <QObject>
#include <QPointer>

class QWidget;

class InputBlocker : public QObject {
public:
    // While this lives (a child of `box`, it goes with it), clicks, the wheel,
    // keys and drops meant for `window` and its widgets are dropped, and a
    // click brings `box` back to the front. The window's frame, `box` and the
    // other windows work as usual.
    InputBlocker(QWidget* window, QWidget* box);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool isInWindow(QObject* object) const;

    QPointer<QWidget> window_;
    QPointer<QWidget> box_;
};
