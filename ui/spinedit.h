// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractSpinBox>

namespace zorvel {

// A whole-number field with up and down buttons whose text is what the user typed or pasted.
//
// The value is read from the text whenever it is asked for (readNumber; unreadable text counts 0), and the
// text is rewritten only by stepping, by setValue, and on losing the focus to another control when the
// number lies outside minValue..maxValue. Everything else stays as typed: "007" stays "007" and counts 7.
// It derives from QAbstractSpinBox directly, whose own value machinery (keyboard tracking, correction,
// interpretation on focus-out) has no value type to work on and so never touches the text.
//
// Typing accepts only the digits, "+", "-" and the locale's decimal separator, plus keys that do not type
// (editing, navigation, shortcuts) other than Enter; every other key is refused with a beep. Pasted text is
// taken unchanged.
class SpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
    // Declared range first, so a form that sets all three in this order never has its value clamped.
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int value READ value WRITE setValue)

public:
    explicit SpinEdit(QWidget *parent = nullptr);

    // readNumber of the current text, 0 when it does not read.
    int value() const;
    // Writes the number, kept within minValue..maxValue, as decimal text.
    void setValue(int value);

    int minValue() const { return m_min; }
    // Raises maxValue too when it would fall below. The text is left alone.
    void setMinValue(int min);
    int maxValue() const { return m_max; }
    // Lowers minValue too when it would rise above. The text is left alone.
    void setMaxValue(int max);

    // Steps by 1 up or down, whatever the number of steps asked for. Only the up and down buttons and the
    // Up and Down keys step: not the wheel, not Page Up and Page Down.
    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_min = 0;
    int m_max = 99;
};

} // namespace zorvel
