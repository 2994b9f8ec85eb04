// SPDX-License-Identifier: GPL-3.0-or-later
#include "hints.h"

#include "textdirection.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace zorvel {

namespace {

// How long the pointer rests before the first hint, and before the next one while a hint is up.
constexpr int firstHintPause = 500;
constexpr int nextHintPause = 50;

// Walks from the widget up to its window, the window included.
template<class Visit> const QWidget *upToWindow(const QWidget *widget, Visit visit)
{
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (visit(w))
            return w;
    }
    return nullptr;
}

const QWidget *hintOwner(const QWidget *widget)
{
    return upToWindow(widget, [](const QWidget *w) { return !w->property("hint").toString().isEmpty(); });
}

bool showsHint(const QWidget *owner)
{
    const QWidget *setter =
        upToWindow(owner, [](const QWidget *w) { return w->property("showHint").isValid(); });
    return setter && setter->property("showHint").toBool();
}

// The label of the tip that is up, if one is.
QLabel *shownTipLabel()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == u"qtooltip_label"_s)
            return qobject_cast<QLabel *>(window);
    }
    return nullptr;
}

} // namespace

void showPlainToolTip(const QPoint &globalPos, const QString &text, QWidget *widget, const QRect &rect,
                      int msecShowTime)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Qt makes a tip's label with the text of its first showing, in the guessed format; a tip that is up
    // takes the next text into the label it has. So the label comes up with a harmless text first.
    if (!QToolTip::isVisible())
        QToolTip::showText(globalPos, u" "_s, widget, rect, msecShowTime);
    if (QLabel *label = shownTipLabel())
        label->setTextFormat(Qt::PlainText);
    QToolTip::showText(globalPos, leftToRight(text), widget, rect, msecShowTime);
}

HintController &HintController::instance()
{
    static QPointer<HintController> controller;
    if (!controller) {
        controller = new HintController(qApp);
        qApp->installEventFilter(controller);
    }
    return *controller;
}

HintController::HintController(QObject *parent) : QObject(parent)
{
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &HintController::showPending);
}

QString HintController::shownText(const QString &stored)
{
    QString text = stored.left(stored.indexOf(u'|'));
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

QString HintController::hintFor(const QWidget *widget)
{
    const QWidget *owner = hintOwner(widget);
    return owner && showsHint(owner) ? shownText(owner->property("hint").toString()) : QString();
}

QString HintController::hintFor(const QWidget *widget, const QPoint &globalPos)
{
    const QString hint = hintFor(widget);
    if (hint.isEmpty())
        return hint;
    const QWidget *control =
        upToWindow(widget, [](const QWidget *w) { return dynamic_cast<const PointHint *>(w) != nullptr; });
    const QString own =
        control ? dynamic_cast<const PointHint *>(control)->hintAt(control->mapFromGlobal(globalPos))
                : QString();
    return own.isEmpty() ? hint : own;
}

bool HintController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const auto *move = static_cast<QMouseEvent *>(event);
            // A move the widget under the pointer leaves alone also passes by its parents; only the first
            // counts.
            if (move->buttons() == Qt::NoButton && !widget->childAt(move->position().toPoint()))
                pointerMoved(widget, move->globalPosition().toPoint());
        }
        break;
    case QEvent::Enter:
        // Coming back into the window where it left, the pointer brings no move with it: Qt drops a move to
        // the position it last saw.
        if (const auto *enter = dynamic_cast<const QEnterEvent *>(event); enter && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (!widget->childAt(enter->position().toPoint()))
                pointerMoved(widget, enter->globalPosition().toPoint());
        }
        break;
    case QEvent::Leave:
        pointerLeft(watched);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        cancel();
        break;
    case QEvent::ToolTip:
        return watched->isWidgetType() && hintOwner(static_cast<QWidget *>(watched));
    default:
        break;
    }
    return false;
}

void HintController::pointerMoved(QWidget *widget, const QPoint &globalPos)
{
    m_pointer = globalPos;
    const QString text = hintFor(widget, globalPos);
    QWidget *target = text.isEmpty() ? nullptr : widget;
    if (target == m_target && text == m_targetText) {
        // The pause counts from the last move: the pointer has to rest.
        if (m_showTimer.isActive())
            m_showTimer.start();
        return;
    }
    m_target = target;
    m_targetText = text;
    if (!target) {
        m_showTimer.stop();
        if (m_shownFor) {
            QToolTip::hideText();
            m_shownFor = nullptr;
        }
        return;
    }
    // Coming back to the widget whose hint is fading out waits the full pause, for a fresh one.
    const bool hintUp = m_shownFor && (m_shownFor != target || m_shownText != text) && QToolTip::isVisible();
    m_showTimer.start(hintUp ? nextHintPause : firstHintPause);
}

void HintController::pointerLeft(const QObject *left)
{
    // Leaving for another widget is followed by a move there; leaving the window is not.
    if (!m_target || !left->isWidgetType())
        return;
    const auto *widget = static_cast<const QWidget *>(left);
    if (widget != m_target && !widget->isAncestorOf(m_target))
        return;
    m_showTimer.stop();
    m_target = nullptr;
    // Off the window the hint is over: coming back, the next one waits the full pause.
    if (widget->isWindow())
        cancel();
}

// The hint stays away until the pointer moves to another widget: moves over this one no longer restart
// the pause.
void HintController::cancel()
{
    m_showTimer.stop();
    if (m_shownFor) {
        QToolTip::hideText();
        m_shownFor = nullptr;
    }
}

void HintController::showPending()
{
    if (!m_target || !m_target->isVisible())
        return;
    // What the widget shows there now: a list may have been read again meanwhile.
    m_shownText = hintFor(m_target, m_pointer);
    showPlainToolTip(m_pointer, m_shownText, m_target, QRect(), m_hidePause);
    m_shownFor = m_target;
}

} // namespace zorvel
