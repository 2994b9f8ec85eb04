// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbertext.h"
#include "spinedit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using zorvel::SpinEdit;

namespace {

// The field as the main window has it, beside another control to take the focus.
struct Form
{
    // Both pointers below become children of this window once they are in its layout, so
    // destroying the form destroys them too and no delete is needed.
    QWidget window;
    SpinEdit *spin = new SpinEdit;
    QLineEdit *other = new QLineEdit;

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(spin);
        layout->addWidget(other);
        // The range is what the stepping and focus-out rows are checked against: results outside 0
        // to 9999 must end at the nearer bound.
        spin->setMinValue(0);
        spin->setMaxValue(9999);
        spin->setValue(0);
    }

    // Returns false if the window system never activates the window or the field does not get the
    // focus. Callers stop there, because the key and focus-out checks mean nothing without it. The
    // initial text has to be set afterwards, so that a selection made by tabbing in does not
    // survive into the test.
    bool activate()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        spin->setFocus(Qt::TabFocusReason);
        return spin->hasFocus();
    }

    // Text as if typed or pasted; setValue would write a plain number.
    void setText(const QString &text) { spin->findChild<QLineEdit *>()->setText(text); }
};

// The mouse gestures a row can ask for; mouse() turns each into a real click or wheel event.
enum class Action
{
    UpButton,
    DownButton,
    WheelUp,
    WheelDown
};

} // namespace

// Lets the enum travel through a test data column as a QVariant. The macro specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

class TestSpinEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Runs after each row, also after a failed comparison has left the test early, so the German
    // locale of one keys() row cannot leak into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there.
    void readNumber_data();
    void readNumber();
    void keys_data();
    void keys();
    void mouse_data();
    void mouse();
    void paste_data();
    void paste();
    void focusOut_data();
    void focusOut();
};

// Rows that must not read carry 0 as their number, because the test also expects the field to
// report 0 for text it cannot read.
void TestSpinEdit::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("number");

    const int max = std::numeric_limits<qint32>::max();
    const int min = std::numeric_limits<qint32>::min();
    QTest::newRow("digits") << u"42"_s << true << 42;
    QTest::newRow("leading zeros") << u"007"_s << true << 7;
    // Twenty digits, yet the value is 1: the limit is on the value, not on the length of the text.
    QTest::newRow("many leading zeros") << u"00000000000000000001"_s << true << 1;
    QTest::newRow("leading spaces") << u"   42"_s << true << 42;
    QTest::newRow("plus") << u"+42"_s << true << 42;
    QTest::newRow("minus") << u"-42"_s << true << -42;
    QTest::newRow("spaces then sign") << u"  -5"_s << true << -5;
    QTest::newRow("hex lower") << u"$1f"_s << true << 31;
    QTest::newRow("hex upper") << u"$1F"_s << true << 31;
    // 2 * 4096 + 7 * 256 + 0 * 16 + 15 = 9999, after skipping the leading space.
    QTest::newRow("spaces then hex") << u" $270F"_s << true << 9999;
    QTest::newRow("highest") << u"2147483647"_s << true << max;
    QTest::newRow("lowest") << u"-2147483648"_s << true << min;
    QTest::newRow("highest hex") << u"$7FFFFFFF"_s << true << max;

    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("only spaces") << u"  "_s << false << 0;
    QTest::newRow("only minus") << u"-"_s << false << 0;
    QTest::newRow("only plus") << u"+"_s << false << 0;
    QTest::newRow("only dollar") << u"$"_s << false << 0;
    // Spaces are skipped only at the front; one at the end makes the whole text unreadable.
    QTest::newRow("trailing space") << u"42 "_s << false << 0;
    QTest::newRow("space inside") << u"4 2"_s << false << 0;
    QTest::newRow("space after sign") << u"- 5"_s << false << 0;
    QTest::newRow("leading tab") << u"\t42"_s << false << 0;
    QTest::newRow("decimal point") << u"1.5"_s << false << 0;
    QTest::newRow("decimal comma") << u"1,5"_s << false << 0;
    QTest::newRow("two signs") << u"+-1"_s << false << 0;
    QTest::newRow("sign before dollar") << u"-$1F"_s << false << 0;
    QTest::newRow("hex digit without dollar") << u"1F"_s << false << 0;
    QTest::newRow("0x prefix") << u"0x1F"_s << false << 0;
    QTest::newRow("not a hex digit") << u"$1G"_s << false << 0;
    // These count as digits in Unicode, so a reader built on QChar::isDigit would wrongly let them
    // through.
    QTest::newRow("full-width digits") << u"１２"_s << false << 0;
    QTest::newRow("above highest") << u"2147483648"_s << false << 0;
    QTest::newRow("below lowest") << u"-2147483649"_s << false << 0;
    // This is 2147483648, one above the highest qint32. It must be refused, not wrapped round to
    // the lowest negative number.
    QTest::newRow("hex above highest") << u"$80000000"_s << false << 0;
    // Overflows a 64-bit accumulator as well, so a range check made only after all digits are
    // summed would not be enough.
    QTest::newRow("far beyond 64 bits") << u"123456789012345678901234567890"_s << false << 0;
}

// Checks the same text twice: through the free function, which tells unreadable from zero, and
// through the field, where both come out as 0.
void TestSpinEdit::readNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(int, number);

    const std::optional<qint32> read = zorvel::readNumber(text);
    QCOMPARE(read.has_value(), reads);
    QCOMPARE(read.value_or(0), number);

    // No range is set here, so value() must hand back the number as read, down to -2147483648.
    SpinEdit spin;
    spin.findChild<QLineEdit *>()->setText(text);
    QCOMPARE(spin.value(), number);
}

void TestSpinEdit::keys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("expected");

    const QString c = u"C"_s;
    // The events are only recorded here and replayed in keys(), since the field they go to does
    // not exist yet.
    const auto clicks = [](const QString &text) {
        QTestEventList events;
        events.addKeyClicks(text);
        return events;
    };
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTestEventList events;
        events.addKeyClick(key, modifiers);
        return events;
    };

    QTest::newRow("digits typed") << c << QString() << clicks(u"123"_s) << u"123"_s;
    // Typing is filtered by character, not by syntax: the result is no number, but each character
    // may occur in one.
    QTest::newRow("signs and separator typed") << c << QString() << clicks(u"+-1.5"_s) << u"+-1.5"_s;
    QTest::newRow("letter refused") << c << u"12"_s << clicks(u"a3"_s) << u"123"_s;
    QTest::newRow("space refused") << c << u"12"_s << clicks(u" 3"_s) << u"123"_s;
    // Only the 1 gets in. Hexadecimal text can reach the field by pasting, not by typing.
    QTest::newRow("dollar and hex digit refused") << c << QString() << clicks(u"$1F"_s) << u"1"_s;
    QTest::newRow("comma refused in C") << c << u"1"_s << clicks(u",5"_s) << u"15"_s;
    // The decimal separator follows the locale: the comma and the 5 are taken, then the point is
    // refused.
    QTest::newRow("comma typed in German") << u"de_DE"_s << u"1"_s << clicks(u",5."_s) << u"1,5"_s;

    // Enter accepted would select the text, and the next digit would replace it.
    QTestEventList enter = key(Qt::Key_Return);
    enter.addKeyClick('3');
    QTest::newRow("Return refused") << c << u"12"_s << enter << u"123"_s;
    QTestEventList keypadEnter = key(Qt::Key_Enter, Qt::KeypadModifier);
    keypadEnter.addKeyClick('3');
    QTest::newRow("keypad Enter refused") << c << u"12"_s << keypadEnter << u"123"_s;

    QTest::newRow("Backspace") << c << u"123"_s << key(Qt::Key_Backspace) << u"12"_s;
    QTestEventList homeDelete = key(Qt::Key_Home);
    homeDelete.addKeyClick(Qt::Key_Delete);
    QTest::newRow("Home and Delete") << c << u"123"_s << homeDelete << u"23"_s;
    QTestEventList selectAll = key(Qt::Key_A, Qt::ControlModifier);
    selectAll.addKeyClick('4');
    QTest::newRow("Ctrl+A and a digit") << c << u"123"_s << selectAll << u"4"_s;
    // Setting the initial text clears the undo history, so Ctrl+Z takes back just the typed 4,
    // from 1234 to 123.
    QTestEventList undo = clicks(u"4"_s);
    undo.addKeyClick(Qt::Key_Z, Qt::ControlModifier);
    QTest::newRow("Ctrl+Z") << c << u"123"_s << undo << u"123"_s;

    QTest::newRow("up") << c << u"41"_s << key(Qt::Key_Up) << u"42"_s;
    QTest::newRow("down") << c << u"43"_s << key(Qt::Key_Down) << u"42"_s;
    QTest::newRow("up at highest") << c << u"9999"_s << key(Qt::Key_Up) << u"9999"_s;
    QTest::newRow("down at lowest") << c << u"0"_s << key(Qt::Key_Down) << u"0"_s;
    QTest::newRow("up from empty") << c << QString() << key(Qt::Key_Up) << u"1"_s;
    // Unreadable text steps from 0, so the result is 1, neither 2 nor 2.5.
    QTest::newRow("up from decimal") << c << u"1.5"_s << key(Qt::Key_Up) << u"1"_s;
    QTest::newRow("down from unreadable") << c << u"abc"_s << key(Qt::Key_Down) << u"0"_s;
    QTest::newRow("up from leading zeros") << c << u"007"_s << key(Qt::Key_Up) << u"8"_s;
    // $1F is 31; the step gives 32, written back in decimal.
    QTest::newRow("up from hex") << c << u"$1F"_s << key(Qt::Key_Up) << u"32"_s;
    // The step comes before the limit: 12345 - 1 = 12344, limited to 9999. Limiting first would
    // give 9998. Likewise -5 + 1 = -4 becomes 0 in the next row, not 1.
    QTest::newRow("down from above range") << c << u"12345"_s << key(Qt::Key_Down) << u"9999"_s;
    QTest::newRow("up from below range") << c << u"-5"_s << key(Qt::Key_Up) << u"0"_s;
    // Adding 1 in 32 bits would overflow; a wrap to a negative number would show up here as 0 in
    // place of 9999.
    QTest::newRow("up from highest int") << c << u"2147483647"_s << key(Qt::Key_Up) << u"9999"_s;
    // Only the arrow keys step, and always by 1.
    QTest::newRow("Page Up") << c << u"5"_s << key(Qt::Key_PageUp) << u"5"_s;
    QTest::newRow("Page Down") << c << u"15"_s << key(Qt::Key_PageDown) << u"15"_s;
    QTest::newRow("Ctrl+Page Up") << c << u"5"_s << key(Qt::Key_PageUp, Qt::ControlModifier) << u"5"_s;
    QTest::newRow("Ctrl+up") << c << u"5"_s << key(Qt::Key_Up, Qt::ControlModifier) << u"6"_s;
    QTest::newRow("Shift+down") << c << u"15"_s << key(Qt::Key_Down, Qt::ShiftModifier) << u"14"_s;
}

void TestSpinEdit::keys()
{
    QFETCH(QString, locale);
    QFETCH(QString, initial);
    QFETCH(QTestEventList, events);
    QFETCH(QString, expected);

    // Must come before the form is built, because a widget takes the default locale when it is
    // constructed.
    QLocale::setDefault(QLocale(locale));
    Form form;
    QVERIFY(form.activate());
    // This leaves the cursor at the end with nothing selected, which is why typing 3 after 12
    // gives 123.
    form.setText(initial);
    events.simulate(form.spin);
    // Compares the text, not the value, so that a change of notation shows, such as 007 becoming
    // 8.
    QCOMPARE(form.spin->text(), expected);
}

void TestSpinEdit::mouse_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<Action>("action");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("expected");

    // A column accepts only its exact type, so both this empty set and the single modifiers below
    // are spelled as Qt::KeyboardModifiers.
    const auto none = Qt::KeyboardModifiers();
    QTest::newRow("up button") << u"5"_s << Action::UpButton << none << u"6"_s;
    QTest::newRow("down button") << u"5"_s << Action::DownButton << none << u"4"_s;
    // A Qt spin box by default takes a larger step while Ctrl is held; this field must still move
    // by 1.
    QTest::newRow("Ctrl+up button") << u"5"_s << Action::UpButton
                                    << Qt::KeyboardModifiers(Qt::ControlModifier) << u"6"_s;
    // A stray wheel over the field must not renumber a whole folder.
    QTest::newRow("wheel up") << u"5"_s << Action::WheelUp << none << u"5"_s;
    QTest::newRow("wheel down") << u"5"_s << Action::WheelDown << none << u"5"_s;
    QTest::newRow("Ctrl+wheel up") << u"5"_s << Action::WheelUp << Qt::KeyboardModifiers(Qt::ControlModifier)
                                   << u"5"_s;
}

void TestSpinEdit::mouse()
{
    QFETCH(QString, initial);
    QFETCH(Action, action);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, expected);

    Form form;
    QVERIFY(form.activate());
    form.setText(initial);
    switch (action) {
    case Action::UpButton:
    case Action::DownButton: {
        QStyleOptionSpinBox option;
        option.initFrom(form.spin);
        option.subControls = QStyle::SC_All;
        // Where the buttons lie depends on the style in use, so the style is asked for the
        // rectangle and the click goes to its centre.
        const QRect button = form.spin->style()->subControlRect(
            QStyle::CC_SpinBox, &option,
            action == Action::UpButton ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, form.spin);
        QTest::mouseClick(form.spin, Qt::LeftButton, modifiers, button.center());
        break;
    }
    case Action::WheelUp:
    case Action::WheelDown: {
        const QPoint centre = form.spin->rect().center();
        // An angle delta of 120 is one notch of an ordinary wheel, enough for a stock spin box to
        // step once.
        QWheelEvent wheel(centre, form.spin->mapToGlobal(centre), {},
                          QPoint(0, action == Action::WheelUp ? 120 : -120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // Delivered synchronously to the focused field, so the text can be compared straight away
        // and an unchanged value is not down to missing focus.
        QApplication::sendEvent(form.spin, &wheel);
        break;
    }
    }
    QCOMPARE(form.spin->text(), expected);
}

// Pasting bypasses the filter on typed characters: any of these texts stays as it is, and the
// unreadable ones count as 0.
void TestSpinEdit::paste_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("value");

    QTest::newRow("hex") << u"$1F"_s << 31;
    QTest::newRow("leading spaces") << u"  12"_s << 12;
    QTest::newRow("trailing space") << u"12 "_s << 0;
    QTest::newRow("decimal") << u"1.5"_s << 0;
    QTest::newRow("katakana") << u"ｱｲｳ"_s << 0;
    QTest::newRow("beyond 32 bits") << u"-2147483649"_s << 0;
}

void TestSpinEdit::paste()
{
    QFETCH(QString, pasted);
    QFETCH(int, value);

    Form form;
    QVERIFY(form.activate());
    QGuiApplication::clipboard()->setText(pasted);
    // Selects the initial 0 so that the paste replaces it; otherwise $1F would be joined to it and
    // no longer read as 31.
    QTest::keyClick(form.spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.spin, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.spin->text(), pasted);
    QCOMPARE(form.spin->value(), value);
}

// Leaving the field rewrites the text only if it reads as a number outside the range. Unreadable
// text and unusual notations within the range stay as typed.
void TestSpinEdit::focusOut_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("settled");
    QTest::addColumn<int>("value");

    QTest::newRow("above highest") << u"10000"_s << u"9999"_s << 9999;
    QTest::newRow("highest int") << u"2147483647"_s << u"9999"_s << 9999;
    // $2710 is 10000, one above the range, so it is replaced by the bound in decimal, while $270F
    // below is 9999 and stays.
    QTest::newRow("hex above highest") << u"$2710"_s << u"9999"_s << 9999;
    QTest::newRow("negative") << u"-5"_s << u"0"_s << 0;
    QTest::newRow("lowest int") << u"-2147483648"_s << u"0"_s << 0;
    QTest::newRow("leading zeros stay") << u"007"_s << u"007"_s << 7;
    QTest::newRow("hex inside stays") << u"$270F"_s << u"$270F"_s << 9999;
    QTest::newRow("leading spaces stay") << u" 42"_s << u" 42"_s << 42;
    QTest::newRow("minus zero stays") << u"-0"_s << u"-0"_s << 0;
    QTest::newRow("empty stays") << QString() << QString() << 0;
    QTest::newRow("sign stays") << u"-"_s << u"-"_s << 0;
    QTest::newRow("decimal stays") << u"1.5"_s << u"1.5"_s << 0;
    // Too large for 32 bits means unreadable, so it is not limited to 9999 like the highest int
    // above but stays and counts as 0.
    QTest::newRow("beyond 32 bits stays") << u"99999999999"_s << u"99999999999"_s << 0;
}

void TestSpinEdit::focusOut()
{
    QFETCH(QString, typed);
    QFETCH(QString, settled);
    QFETCH(int, value);

    Form form;
    QVERIFY(form.activate());
    form.setText(typed);
    form.other->setFocus(Qt::MouseFocusReason);
    // Makes sure the focus really moved; without this, the rows whose text stays would pass even
    // if no focus-out had happened.
    QVERIFY(form.other->hasFocus());
    QCOMPARE(form.spin->text(), settled);
    QCOMPARE(form.spin->value(), value);
}

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
