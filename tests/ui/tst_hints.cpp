// SPDX-License-Identifier: GPL-3.0-or-later
#include "hints.h"
#include "spinedit.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;
using zorvel::HintController;

namespace {

// Checks how stored hint texts are turned into tips, and when a tip comes up and goes away. The
// conversion tests call HintController directly on a string or on a widget of a Form, without
// showing the window. The timing tests show the Form, move the pointer and watch QToolTip. Tip,
// pointer and controller are shared by the whole process, so init() parks the pointer, waits until
// no tip is up and sets the hide pause again before each row.
template<class W> W *place(QWidget *parent, const char *name, QRect geometry, const QString &hint = {})
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    // An empty hint leaves the property unset, which is how "plain" comes to have none of its own.
    if (!hint.isEmpty())
        w->setProperty("hint", hint);
    return w;
}

// A window laid out like the main one: hint display on for the group box, off for the window.
struct Form
{
    // Must stay the first member: the initialisers below run in declaration order and build their
    // widgets inside it. It also owns them, so the raw pointers need no deleting.
    QWidget window;
    QGroupBox *group = place<QGroupBox>(&window, "group", {0, 0, 400, 250}, u"G1\rG2|long"_s);
    QLineEdit *a = place<QLineEdit>(group, "a", {10, 30, 100, 24}, u"A|"_s);
    QLabel *b = place<QLabel>(group, "b", {200, 30, 100, 24}, u"B1\rB2\rB3|"_s);
    QLineEdit *plain = place<QLineEdit>(group, "plain", {10, 80, 100, 24});
    QLabel *quiet = place<QLabel>(group, "quiet", {200, 80, 100, 24}, u"Q|"_s);
    zorvel::SpinEdit *spin = place<zorvel::SpinEdit>(group, "spin", {10, 130, 100, 24}, u"S|"_s);
    QListWidget *list = place<QListWidget>(group, "list", {200, 130, 150, 100}, u"L|"_s);
    QPushButton *button = place<QPushButton>(&window, "button", {10, 260, 100, 30}, u"Btn|"_s);
    QPushButton *loud = place<QPushButton>(&window, "loud", {200, 260, 100, 30}, u"Loud|"_s);

    Form()
    {
        // The data tables refer to the window by this name. findChild() searches only below the
        // window, so the tests compare the name themselves first.
        window.setObjectName(u"window"_s);
        // The group's setting reaches the children that have none, such as "a" and "b". "quiet"
        // and "loud" carry their own value, which wins over that of their parent.
        group->setProperty("showHint", true);
        quiet->setProperty("showHint", false);
        loud->setProperty("showHint", true);
        list->addItems({u"one"_s, u"two"_s, u"three"_s});
        // Larger than the 400 by 250 group box, so that a point such as (350, 280) lies on bare
        // window, clear of both buttons.
        window.setGeometry(50, 50, 410, 300);
    }

    bool show()
    {
        window.show();
        // Generous: on a fresh machine the first window of a process waits for the font caches.
        return QTest::qWaitForWindowExposed(&window, 30000);
    }
};

bool hintShown(const QString &text)
{
    // Visibility alone would not do: on the way from one control to the next, the tip that is up
    // may still be the previous one.
    return QToolTip::isVisible() && QToolTip::text() == text;
}

// Milliseconds until the condition holds, polled finely; -1 if it does not within the timeout.
template<class Condition> qint64 msUntil(Condition condition, int timeout = 3000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns about 0. qWait()
    // runs the event loop, without which no timer would fire and no tip could change.
    while (!condition()) {
        if (clock.elapsed() > timeout)
            return -1;
        QTest::qWait(5);
    }
    return clock.elapsed();
}

} // namespace

class TestHints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void shownText_data();
    void shownText();
    void hintFor_data();
    void hintFor();
    void timing();
    void putAway_data();
    void putAway();
    void offHintWidgets_data();
    void offHintWidgets();
    void itemViewKeepsHint();
    void backOnTheControl_data();
    void backOnTheControl();
};

void TestHints::init()
{
    // Pointer off every window, no hint left over from the last test.
    QCursor::setPos(790, 590);
    // A tip still up here could satisfy the next test's check before its own hint appears.
    QTRY_VERIFY(!QToolTip::isVisible());
    // Undoes the 800 ms that timing() sets; the controller outlives each test.
    HintController::instance().setHidePause(5000);
}

void TestHints::shownText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("lines and empty long hint") << u"変更するファイルの\r入ったパスを指定し\rてください。|"_s
                                               << u"変更するファイルの\n入ったパスを指定し\nてください。"_s;
    // The first bar ends the shown part: "short|long|more" gives "short", not "short|long".
    QTest::newRow("long hint cut off") << u"short|long|more"_s << u"short"_s;
    QTest::newRow("no bar") << u"one\rtwo"_s << u"one\ntwo"_s;
    QTest::newRow("CR LF as one break") << u"one\r\ntwo|"_s << u"one\ntwo"_s;
    QTest::newRow("only the bar") << u"|long"_s << QString();
}

void TestHints::shownText()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(HintController::shownText(stored), shown);
}

void TestHints::hintFor_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shown");

    QTest::newRow("group box") << u"group"_s << u"G1\nG2"_s;
    QTest::newRow("own hint, display from the group") << u"a"_s << u"A"_s;
    QTest::newRow("three lines") << u"b"_s << u"B1\nB2\nB3"_s;
    // With no hint of its own, the edit shows that of the group box around it.
    QTest::newRow("no hint of its own") << u"plain"_s << u"G1\nG2"_s;
    QTest::newRow("display switched off") << u"quiet"_s << QString();
    // Qt's name for the edit inside a spin box. The pointer is over this inner widget, so the hint
    // has to be found on its parent; the same goes for the viewport below.
    QTest::newRow("spin box's inner edit") << u"qt_spinbox_lineedit"_s << u"S"_s;
    QTest::newRow("list's viewport") << u"qt_scrollarea_viewport"_s << u"L"_s;
    QTest::newRow("button of a window without display") << u"button"_s << QString();
    QTest::newRow("button switched on") << u"loud"_s << u"Loud"_s;
    QTest::newRow("window") << u"window"_s << QString();
}

void TestHints::hintFor()
{
    QFETCH(QString, widget);
    QFETCH(QString, shown);

    Form form;
    QWidget *w = widget == form.window.objectName() ? &form.window : form.window.findChild<QWidget *>(widget);
    QVERIFY(w);
    QCOMPARE(HintController::hintFor(w), shown);
}

void TestHints::timing()
{
    // Short enough for the tip to run out within the 3000 ms that msUntil() waits.
    HintController::instance().setHidePause(800);
    Form form;
    QVERIFY(form.show());

    QTest::mouseMove(form.a);
    // The first tip comes only after a rest of at least 450 ms. A timeout gives -1 and fails the
    // same check.
    const qint64 first = msUntil([] { return hintShown(u"A"_s); });
    QVERIFY2(first >= 450, qPrintable(QString::number(first)));

    QTest::mouseMove(form.b);
    // With a tip already up, the next control's hint follows much sooner. The lower bound of 40 ms
    // still demands a short pause; -1 fails it too.
    const qint64 next = msUntil([] { return hintShown(u"B1\nB2\nB3"_s); });
    QVERIFY2(next >= 40 && next < 400, qPrintable(QString::number(next)));

    // The clock starts only once polling has noticed the tip, a little after it came up, hence 750
    // and not the full 800.
    const qint64 up = msUntil([] { return !QToolTip::isVisible(); });
    QVERIFY2(up >= 750, qPrintable(QString::number(up)));

    // Resting on, it does not come back.
    QTest::qWait(700);
    QVERIFY(!QToolTip::isVisible());
}

void TestHints::putAway_data()
{
    QTest::addColumn<bool>("click");
    QTest::newRow("mouse press") << true;
    QTest::newRow("key press") << false;
}

void TestHints::putAway()
{
    QFETCH(bool, click);

    Form form;
    QVERIFY(form.show());
    QTest::mouseMove(form.a);
    // The tip has to be up before the press, or its absence afterwards would prove nothing.
    QTRY_VERIFY(hintShown(u"A"_s));
    if (click)
        QTest::mouseClick(form.a, Qt::LeftButton);
    else
        QTest::keyClick(form.a, Qt::Key_X);
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 1000);

    // Moving on the same widget does not bring it back, moving to another one does.
    QTest::mouseMove(form.a, {20, 10});
    QTest::qWait(700);
    QVERIFY(!QToolTip::isVisible());
    // "plain" shows the group's text, so this tip cannot be mistaken for the one put away.
    QTest::mouseMove(form.plain);
    QTRY_VERIFY(hintShown(u"G1\nG2"_s));
}

void TestHints::offHintWidgets_data()
{
    QTest::addColumn<QString>("widget");
    QTest::newRow("window background") << u"window"_s;
    QTest::newRow("button of a window without display") << u"button"_s;
    QTest::newRow("display switched off") << u"quiet"_s;
}

void TestHints::offHintWidgets()
{
    QFETCH(QString, widget);

    Form form;
    QVERIFY(form.show());
    QTest::mouseMove(form.a);
    QTRY_VERIFY(hintShown(u"A"_s));

    QWidget *w = widget == form.window.objectName() ? &form.window : form.window.findChild<QWidget *>(widget);
    if (w == &form.window)
        QTest::mouseMove(w, {350, 280});
    else
        QTest::mouseMove(w);
    // One second is far below the 5000 ms hide pause, so a tip gone by then was taken down by the
    // move and did not run out.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 1000);
    QTest::qWait(700);
    QVERIFY(!QToolTip::isVisible());
}

void TestHints::itemViewKeepsHint()
{
    // An item view answers Qt's own tool tip event by hiding whatever tip is up.
    Form form;
    QVERIFY(form.show());
    QTest::mouseMove(form.list->viewport(), {20, 10});
    QTRY_VERIFY(hintShown(u"L"_s));
    // Leaves time for Qt's own tool tip event to arrive, while staying well inside the 5000 ms
    // hide pause.
    QTest::qWait(1200);
    QVERIFY(hintShown(u"L"_s));
}

void TestHints::backOnTheControl_data()
{
    QTest::addColumn<QPoint>("away"); // in the window's coordinates
    // The window is 410 wide, so x = 500 is past its right edge.
    QTest::newRow("off the window") << QPoint(500, 100);
    QTest::newRow("window background") << QPoint(350, 280);
    // Inside "quiet", which covers x from 200 to 300 and y from 80 to 104.
    QTest::newRow("control without display") << QPoint(250, 90);
}

// Leaving the hinted controls cancels the hint; resting on the control again brings it back.
void TestHints::backOnTheControl()
{
    QFETCH(QPoint, away);

    Form form;
    QVERIFY(form.show());
    const QPoint onA = form.a->mapToGlobal(QPoint(20, 10));
    QCursor::setPos(onA);
    QTRY_VERIFY(hintShown(u"A"_s));
    QCursor::setPos(form.window.mapToGlobal(away));
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 1000);

    QCursor::setPos(onA);
    // Coming back counts as a first hint: the full wait applies, not the short one between two
    // neighbouring controls.
    const qint64 again = msUntil([] { return hintShown(u"A"_s); });
    QVERIFY2(again >= 450, qPrintable(QString::number(again)));
}

QTEST_MAIN(TestHints)
#include "tst_hints.moc"
