// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

class QWidget;

namespace zorvel {

// Shows a tool tip as QToolTip::showText does, its text always as plain text: Qt's own tip guesses the
// format, and would lay out markup in a file name, links and images included. Every tool tip goes this way.
void showPlainToolTip(const QPoint &globalPos, const QString &text, QWidget *widget = nullptr,
                      const QRect &rect = {}, int msecShowTime = -1);

// A control that shows items answers for a point over it with a text of its own, such as the whole of an
// item it cuts off there, or with nothing, and its hint shows.
class PointHint
{
public:
    // The point in the control's own coordinates.
    virtual QString hintAt(const QPoint &pos) const = 0;

protected:
    ~PointHint() = default;
};

// The application's hints, shown as tool tips.
//
// A widget carries its hint as the dynamic QString property "hint": the lines separated by "\r", then "|"
// and a long hint that is never shown. The pointer over a widget shows the hint of the nearest widget,
// itself or an ancestor within its window, whose hint is not empty. Whether that hint shows follows the
// dynamic bool property "showHint" of that widget if set, else of its nearest ancestor that sets it, up to
// the window; unset all the way it does not show.
//
// The first hint pops up once the pointer has rested 500 ms on a widget; while a hint is up, moving onto
// another widget brings its hint after 50 ms. A hint stays up for the hide pause, and goes away on a mouse
// press, a key press or the wheel, and stays away until the pointer moves to another widget. It goes away
// too when the pointer moves off to a widget without a hint or leaves the window; back on a hinted widget,
// it shows again once the pointer has rested 500 ms. Qt's own tool tips are held back wherever a hint is
// stored. Over a PointHint control whose hints show, the text it gives for the point takes the place of the
// hint, and each of its items counts as a widget of its own.
class HintController : public QObject
{
    Q_OBJECT

public:
    // The one controller, made and installed as the application's event filter on first use. It belongs
    // to the QApplication, which must exist.
    static HintController &instance();

    // How long a hint stays up, in milliseconds (> 0); 2500 until set.
    void setHidePause(int ms) { m_hidePause = ms; }

    // The text shown for a stored hint: the part before the first "|", one line per "\r".
    static QString shownText(const QString &stored);
    // The text the pointer over the widget shows; empty when none shows there.
    static QString hintFor(const QWidget *widget);
    // The same with the pointer at that point of the screen, where a PointHint may answer.
    static QString hintFor(const QWidget *widget, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HintController(QObject *parent);

    void pointerMoved(QWidget *widget, const QPoint &globalPos);
    void pointerLeft(const QObject *left);
    void cancel();
    void showPending();

    QTimer m_showTimer;
    // The widget under the pointer while it has a hint to show, and that hint.
    QPointer<QWidget> m_target;
    QString m_targetText;
    // The widget the last hint was shown for, and its text.
    QPointer<QWidget> m_shownFor;
    QString m_shownText;
    QPoint m_pointer;
    int m_hidePause = 2500;
};

} // namespace zorvel
