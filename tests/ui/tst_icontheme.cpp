// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zorvel100.h"
#include "iconthemefixture.h"
#include "programwindows.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool sameImage(const QIcon &one, const QIcon &other)
{
    return one.pixmap(16).toImage() == other.pixmap(16).toImage();
}

} // namespace

// The drive box's and the directory list's icons come from an icon theme that has them. Where no desktop
// names a theme, Qt's fallback theme is asked only once the main window has had its first paint, and what
// it has is shown then. A process of its own: the fallback theme is left unasked only until the first
// window's first paint.
class TestIconTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void iconsFromTheTheme_data();
    void iconsFromTheTheme();

private:
    QTemporaryDir m_themes;
};

void TestIconTheme::initTestCase()
{
    QVERIFY(m_themes.isValid());
    writeIconTheme(m_themes.path(), u"folders"_s, {u"folder"_s, u"drive-harddisk"_s});
    QIcon::setThemeSearchPaths({m_themes.path()});
    QIcon::setThemeName(u"folders"_s);
}

void TestIconTheme::iconsFromTheTheme_data()
{
    QTest::addColumn<bool>("onlyTheFallback");
    // In this order: the first window's first paint has the fallback theme asked.
    QTest::newRow("Qt's fallback theme alone") << true;
    QTest::newRow("a theme the desktop names") << false;
}

void TestIconTheme::iconsFromTheTheme()
{
    QFETCH(bool, onlyTheFallback);
    QIcon::setFallbackThemeName(onlyTheFallback ? u"folders"_s : u"hicolor"_s);
    const QTemporaryDir directory(QDir::tempPath() + u"/zXXXXXX"_s);
    QVERIFY(directory.isValid());
    QVERIFY(QDir(directory.path()).mkdir(u"album"_s));
    QVERIFY(QDir::setCurrent(directory.path()));

    const zorvel::ProgramWindows windows;
    const QStyle *style = Form1->style();
    const QIcon themedDrive = style->standardIcon(QStyle::SP_DriveHDIcon);
    // The temporary directory's volume is a local one.
    const auto driveIcon = [] {
        return Form1->DriveComboBox1->itemIcon(Form1->DriveComboBox1->currentIndex());
    };
    QVERIFY(!sameImage(themedDrive, style->standardIcon(QStyle::SP_DriveNetIcon)));
    QCOMPARE(sameImage(driveIcon(), themedDrive), !onlyTheFallback);

    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QTRY_VERIFY(sameImage(driveIcon(), themedDrive));
    const QListWidget &lines = *Form1->DirectoryListBox1;
    QTRY_COMPARE(lines.item(lines.count() - 1)->text(), u"album"_s);
    for (int row = 0; row < lines.count(); ++row) {
        const auto which = row < lines.count() - 1 ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon;
        QTRY_VERIFY(sameImage(lines.item(row)->icon(), style->standardIcon(which)));
    }
}

QTEST_MAIN(TestIconTheme)
#include "tst_icontheme.moc"
