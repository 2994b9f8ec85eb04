// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include <QFile>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Made from a command line full of Qt's own options, which the tool must not take.
class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A slot that QTest runs as a test by itself; main() passes the test object straight to qExec.
    void qtOptionsAreNotTaken();
    void environmentIsTaken();
};

// The checks undo one option apiece: left-to-right layout shows -reverse had no effect, an empty
// sheet rules out -stylesheet, and a style other than "windows" rules out -style.
void TestApplication::qtOptionsAreNotTaken()
{
    QVERIFY(!QGuiApplication::isRightToLeft());
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE_NE(QApplication::style()->name(), u"windows"_s);
    // Eight arguments went in, and just the program name may be left, so the options and their
    // values must not show up as arguments either.
    QCOMPARE(QCoreApplication::arguments().size(), 1);
    QVERIFY(QCoreApplication::arguments().first().endsWith(u"tst_application"_s));
}

// The command line asks for "minimal", so a platform equal to the environment's value shows which
// of the two was followed.
void TestApplication::environmentIsTaken()
{
    // The tests run with QT_QPA_PLATFORM=offscreen; -platform minimal on the command line.
    QCOMPARE(QGuiApplication::platformName(), qEnvironmentVariable("QT_QPA_PLATFORM"));
}

int main(int, char *argv[])
{
    const QTemporaryDir dir;
    // Named rather than temporary because the command line below points into its buffer, which has
    // to outlive the application.
    QByteArray sheetPath = QFile::encodeName(dir.filePath(u"red.qss"_s));
    QFile sheet(dir.filePath(u"red.qss"_s));
    // No application exists yet, so a failed preparation ends the program with code 2 instead of a
    // test result.
    if (!dir.isValid() || !sheet.open(QIODevice::WriteOnly) || sheet.write("QWidget { color: red; }") < 0)
        return 2;
    // Closing flushes the text to disk before the application could read the sheet.
    sheet.close();

    // Writable arrays, since argv takes char pointers and string literals are const.
    char reverse[] = "-reverse", style[] = "-style", windows[] = "windows", styleSheet[] = "-stylesheet",
         platform[] = "-platform", minimal[] = "minimal";
    char *commandLine[] = {argv[0],          reverse,  style,   windows, styleSheet,
                           sheetPath.data(), platform, minimal, nullptr};
    // The array has nine elements; the closing null is not counted, so the application is told of
    // eight.
    zorvel::Application app(int(std::size(commandLine)) - 1, commandLine);
    TestApplication test;
    // QTest gets the program name alone, with a count of 1, so it parses no options.
    return QTest::qExec(&test, 1, argv);
}

#include "tst_application.moc"
