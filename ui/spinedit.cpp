// SPDX-License-Identifier: GPL-3.0-or-later
#include "spinedit.h"

#include "numbertext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace zorvel {

namespace {

// Whether the line edit would insert the key's text: printable text that is not a Ctrl or Ctrl+Shift
// shortcut. Keys that do not type (editing, navigation, shortcuts) pass the filter untouched.
bool typesText(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return !event->text().isEmpty() && event->text().front().isPrint();
}

bool typeable(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || QLocale().decimalPoint() == QString(c);
}

} // namespace

SpinEdit::SpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    // Keys must reach the typing filter one by one; an input method would commit text past it.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setValue(0);
}

int SpinEdit::value() const
{
    return readNumber(text()).value_or(0);
}

void SpinEdit::setValue(int value)
{
    lineEdit()->setText(QString::number(qBound(m_min, value, m_max)));
}

void SpinEdit::setMinValue(int min)
{
    m_min = min;
    m_max = std::max(m_max, min);
}

void SpinEdit::setMaxValue(int max)
{
    m_max = max;
    m_min = std::min(m_min, max);
}

void SpinEdit::stepBy(int steps)
{
    // Qt asks for 10 with Ctrl held.
    const int step = steps > 0 ? 1 : steps < 0 ? -1 : 0;
    setValue(int(std::clamp(qint64(value()) + step, qint64(m_min), qint64(m_max))));
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this))
        selectAll();
}

QValidator::State SpinEdit::validate(QString &, int &) const
{
    // Any text may stand in the field; it simply counts 0 when it does not read as a number.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    // Stepping past a limit leaves the value at the limit.
    return StepUpEnabled | StepDownEnabled;
}

void SpinEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    const QString text = event->text();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter || (typesText(event) && !std::all_of(text.cbegin(), text.cend(), typeable))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent *event)
{
    // A stray turn of the wheel over the field must not renumber a whole folder.
    event->ignore();
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    // The number is settled when the focus moves to another control, not when the window loses
    // activation or a menu opens over the field.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        const int number = value();
        if (number < m_min || number > m_max)
            setValue(number);
    }
    QAbstractSpinBox::focusOutEvent(event);
}

} // namespace zorvel
