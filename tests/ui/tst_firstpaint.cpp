// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zorvel100.h"
#include "bandedframestyle.h"
#include "iconthemefixture.h"
#include "programwindows.h"
#include "styleicon.h"
#include "windowicon.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

int threadCount()
{
    return int(QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

bool imagePluginLoaded()
{
    QFile maps(u"/proc/self/maps"_s);
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("/imageformats/");
}

} // namespace

// What the main window costs before the user sees it: no image plug-in for its icons and frames, no thread
// for its frames, and the icons and frames as the style draws them all the same.
class TestFirstPaint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In this order: each of the first two wants a process in which nothing has done what it looks for.
    void initTestCase();
    void iconReadsNoPlugin();
    void firstPaintStartsNoThreadNorPlugin_data();
    void firstPaintStartsNoThreadNorPlugin();
    void iconAfterTheFirstPaint();
    void framesAsFusionDrawsThem();
    void scrollBarsAsFusionDrawsThem_data();
    void scrollBarsAsFusionDrawsThem();
    // Last: the style's own icons load the image plug-ins.
    void iconsAsTheStyleGivesThem_data();
    void iconsAsTheStyleGivesThem();
    void cleanup();

private:
    QTemporaryDir m_themes;
};

void TestFirstPaint::initTestCase()
{
    QVERIFY(m_themes.isValid());
    // Written without images: writing one here could load the plug-ins before the first tests look.
    writeIconTheme(m_themes.path(), u"bare"_s, {});
    QIcon::setThemeSearchPaths({m_themes.path()});
}

void TestFirstPaint::cleanup()
{
    QIcon::setThemeName({});
}

// First, while nothing else has read an image in this process.
void TestFirstPaint::iconReadsNoPlugin()
{
    const QIcon icon = zorvel::windowIcon();
    for (const auto &[asked, got] : {std::pair{16, 16}, {20, 20}, {48, 48}, {256, 256}, {400, 256}}) {
        const QPixmap pixmap = icon.pixmap(asked);
        QCOMPARE(pixmap.size(), QSize(got, got));
        // Drawn, not empty.
        QVERIFY(pixmap.toImage().pixelColor(got / 2, got / 2).alpha() > 0);
    }
    QCOMPARE(icon.availableSizes().size(), 8);
    QVERIFY(!imagePluginLoaded());
}

// A theme that has none of the list's and the drive box's icons (hicolor alone, say) leaves them to the
// style, as no theme does.
void TestFirstPaint::firstPaintStartsNoThreadNorPlugin_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("no icon theme") << QString();
    QTest::newRow("a theme without these icons") << u"bare"_s;
}

void TestFirstPaint::firstPaintStartsNoThreadNorPlugin()
{
    QFETCH(QString, theme);
    QIcon::setThemeName(theme);
    // The windows of an earlier row have put the banded frames over Fusion.
    if (!qobject_cast<zorvel::BandedFrameStyle *>(QApplication::style()) &&
        QApplication::style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0)
        QSKIP("the style is not Fusion");
    // A name wider than the directory list, and more files and subdirectories than the lists show: the
    // file list and the directory list have their scroll bars.
    const QTemporaryDir directory(QDir::tempPath() +
                                  u"/a-directory-whose-name-is-wider-than-the-list-XXXXXX"_s);
    QVERIFY(directory.isValid());
    for (int i = 0; i < 40; ++i) {
        QFile file(directory.filePath(u"photo%1.jpg"_s.arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QDir(directory.path()).mkdir(u"album%1"_s.arg(i)));
    }
    QVERIFY(QDir::setCurrent(directory.path()));
    const int before = threadCount();
    zorvel::ProgramWindows windows;
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Painted again once the lists are full, in case they filled after the first paint.
    QTRY_COMPARE(Form1->FileListBox1->model()->rowCount(), 40);
    QTRY_VERIFY(Form1->DirectoryListBox1->count() > 40);
    Form1->repaint();
    QVERIFY(Form1->FileListBox1->verticalScrollBar()->isVisible());
    QVERIFY(Form1->DirectoryListBox1->verticalScrollBar()->isVisible());
    // The lists' readers end once they have read; a thread of the pool would stay.
    QTRY_COMPARE(threadCount(), before);
    QVERIFY(!imagePluginLoaded());
}

// The first paint does not wait for the application's icon; a window that is not painted (started
// minimised) gets it all the same, a second later.
void TestFirstPaint::iconAfterTheFirstPaint()
{
    const QTemporaryDir directory(QDir::tempPath() + u"/zXXXXXX"_s);
    QVERIFY(directory.isValid());
    QVERIFY(QDir::setCurrent(directory.path()));
    for (const bool painted : {true, false}) {
        QApplication::setWindowIcon({});
        const zorvel::ProgramWindows windows;
        QVERIFY(QApplication::windowIcon().isNull());
        if (painted) {
            Form1->show();
            QVERIFY(QTest::qWaitForWindowExposed(Form1));
            // Well before the second is up.
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::windowIcon().isNull(), 500);
        } else {
            QTest::qWait(500);
            QVERIFY(QApplication::windowIcon().isNull());
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::windowIcon().isNull(), 2000);
        }
        QCOMPARE(QApplication::windowIcon().availableSizes().size(), 8);
    }
}

void TestFirstPaint::framesAsFusionDrawsThem()
{
    QGroupBox titled(u"ファイル"_s), untitled, checkable;
    checkable.setCheckable(true);
    for (QGroupBox *box : {&titled, &untitled, &checkable}) {
        box->resize(300, 257);
        QImage images[2];
        for (int banded = 0; banded < 2; ++banded) {
            std::unique_ptr<QStyle> style(banded ? new zorvel::BandedFrameStyle(u"fusion"_s)
                                                 : QStyleFactory::create(u"fusion"_s));
            box->setStyle(style.get());
            images[banded] = box->grab().toImage();
            box->setStyle(nullptr);
        }
        QCOMPARE(images[1], images[0]);
    }
}

void TestFirstPaint::scrollBarsAsFusionDrawsThem_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("active");
    QTest::addColumn<qreal>("ratio");
    const int enabled = int(QStyle::State_Enabled);
    const int hovered = enabled | int(QStyle::State_MouseOver);
    const int pressed = enabled | int(QStyle::State_Sunken);
    // Heights of one band, of several and of some not a whole number of bands; the slider over a cut too.
    for (const int height : {40, 105, 129, 333}) {
        for (int value = 0; value <= 100; value += 10)
            QTest::addRow("%d high, at %d", height, value) << height << value << enabled << 0 << 1.0;
    }
    QTest::newRow("slider under the mouse") << 129 << 40 << hovered << int(QStyle::SC_ScrollBarSlider) << 1.0;
    QTest::newRow("slider held") << 129 << 40 << pressed << int(QStyle::SC_ScrollBarSlider) << 1.0;
    QTest::newRow("down arrow held") << 129 << 40 << pressed << int(QStyle::SC_ScrollBarAddLine) << 1.0;
    QTest::newRow("disabled") << 129 << 40 << 0 << 0 << 1.0;
    QTest::newRow("twice the pixels") << 129 << 40 << enabled << 0 << 2.0;
    QTest::newRow("one and a half times the pixels") << 333 << 70 << enabled << 0 << 1.5;
}

// Vertical bars only: the banded style leaves horizontal ones to Fusion.
void TestFirstPaint::scrollBarsAsFusionDrawsThem()
{
    QFETCH(int, height);
    QFETCH(int, value);
    QFETCH(int, state);
    QFETCH(int, active);
    QFETCH(qreal, ratio);
    QScrollBar bar(Qt::Vertical);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.rect = QRect(0, 0, 16, height);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    option.pageStep = 30;
    option.sliderPosition = option.sliderValue = value;
    option.state = QStyle::State(state);
    option.activeSubControls = QStyle::SubControls(active);
    option.subControls = QStyle::SC_All;
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"fusion"_s));
    const zorvel::BandedFrameStyle banded(u"fusion"_s);
    QImage images[2];
    for (int which = 0; which < 2; ++which) {
        const QStyle *style = which ? static_cast<const QStyle *>(&banded) : fusion.get();
        QImage &image = images[which];
        image = QImage((QSizeF(option.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(option.palette.window().color());
        QPainter painter(&image);
        style->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
    }
    QCOMPARE(images[1], images[0]);
}

void TestFirstPaint::iconsAsTheStyleGivesThem_data()
{
    writeIconTheme(m_themes.path(), u"folders"_s, {u"folder"_s, u"drive-harddisk"_s});
    QTest::addColumn<QString>("theme");
    QTest::newRow("no icon theme") << QString();
    QTest::newRow("a theme without these icons") << u"bare"_s;
    QTest::newRow("a theme with some of them") << u"folders"_s;
}

void TestFirstPaint::iconsAsTheStyleGivesThem()
{
    QFETCH(QString, theme);
    QIcon::setThemeName(theme);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"fusion"_s));
    const zorvel::BandedFrameStyle banded(u"fusion"_s);
    for (const QStyle *style :
         {static_cast<const QStyle *>(fusion.get()), static_cast<const QStyle *>(&banded)}) {
        for (const QStyle::StandardPixmap which : {QStyle::SP_DriveHDIcon, QStyle::SP_DriveNetIcon,
                                                   QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon}) {
            const QIcon ours = zorvel::styleIcon(style, which), theirs = style->standardIcon(which);
            QCOMPARE(ours.availableSizes(), theirs.availableSizes());
            for (const int side : {16, 24})
                QCOMPARE(ours.pixmap(side).toImage(), theirs.pixmap(side).toImage());
        }
    }
}

QTEST_MAIN(TestFirstPaint)
#include "tst_firstpaint.moc"
