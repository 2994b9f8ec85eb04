// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "attention.h"
#include "fixture.h"
#include "programwindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QList<quint32> windowProperty(xcb_window_t window, const char *name, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(name), type, 0, 1 << 20), nullptr);
    QList<quint32> values;
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Whether the window manager stacks the first window above the second (both shown).
bool inFront(QWidget *window, QWidget *other)
{
    const QList<quint32> stacking =
        windowProperty(rootWindow(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    const qsizetype at = stacking.indexOf(quint32(window->winId()));
    const qsizetype otherAt = stacking.indexOf(quint32(other->winId()));
    return at >= 0 && otherAt >= 0 && at > otherAt;
}

// Returns once the window manager has dealt with everything asked of it so far: it answers a request for
// frame extents in turn, by setting them on the window asked about.
bool windowManagerCaughtUp()
{
    xcb_connection_t *c = connection();
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, rootWindow(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(c);
    const bool answered = QTest::qWaitFor(
        [&] { return !windowProperty(probe, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).isEmpty(); });
    xcb_destroy_window(c, probe);
    return answered;
}

bool isActive(quint32 window)
{
    return windowProperty(rootWindow(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value(0) == window;
}

// Until the window manager has made the window the active one and still has it so once it has taken
// every request sent before: what the last test left on its way (a dialog hidden, a window shown and
// activated by Qt) can move the focus away again for a moment.
bool becomesActive(quint32 window)
{
    return QTest::qWaitFor(
        [window] { return isActive(window) && windowManagerCaughtUp() && isActive(window); });
}

// Asks the window manager for something on a window, as a taskbar or the window's frame does.
void sendToWindowManager(xcb_window_t window, const char *message, std::initializer_list<quint32> data)
{
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atom(message);
    std::copy(data.begin(), data.end(), request.data.data32);
    xcb_send_event(connection(), 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(connection());
}

// Where the window's frame stands on the screen, as the X server and the window manager have it.
QPoint frameOrigin(QWidget *window)
{
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), quint32(window->winId()), rootWindow(), 0, 0),
        nullptr);
    const QList<quint32> extents =
        windowProperty(quint32(window->winId()), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    QPoint origin = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    if (extents.size() == 4)
        origin -= QPoint(int(extents[0]), int(extents[2]));
    return origin;
}

constexpr quint32 normalState = 1, iconicState = 3;

quint32 wmState(QWidget *window)
{
    const QList<quint32> state = windowProperty(quint32(window->winId()), "WM_STATE", atom("WM_STATE"));
    return state.isEmpty() ? 0 : state.first();
}

// What taskbars go by: a window the manager lists, not asking to be left out, and not owned by a window they
// list, which stands for both. A taskbar decides when the window is mapped, and may look while the main
// window is still on its list: a window owned by the main window can stay left out, whether it is shown or
// not.
bool onTaskbar(QWidget *window, QWidget *mainWindow)
{
    const auto id = quint32(window->winId());
    const QList<quint32> clients = windowProperty(rootWindow(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    const QList<quint32> owner = windowProperty(id, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return clients.contains(id) &&
           !windowProperty(id, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(atom("_NET_WM_STATE_SKIP_TASKBAR")) &&
           (owner.isEmpty() ||
            (!clients.contains(owner.first()) && owner.first() != quint32(mainWindow->winId())));
}

} // namespace

// The dialog stays in front of the main window in every view where both are shown, under a real window
// manager: while the files are renamed, in the finished view, and when the user brings the main window
// forward (clicking it) in either. While the main window is hidden for the confirmation, the dialog is
// the program's window on the taskbar, and minimised comes back from there.
class TestStacking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void dialogStaysInFront();
    void minimisedConfirmationComesBack();
    void windowIconInEverySize();
    void dialogOpensWhereTheWindowWas();
    void attentionWhenAway_data();
    void attentionWhenAway();

private:
    // Each test renames the files of a directory of its own.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_start;
    std::unique_ptr<zorvel::ProgramWindows> m_windows;
};

void TestStacking::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s ||
        windowProperty(rootWindow(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty())
        QSKIP("needs an X server with a window manager (run through under-window-manager.sh: Xvfb, openbox)");
    m_start = QDir::currentPath();
}

void TestStacking::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    for (const QString &name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_windows = std::make_unique<zorvel::ProgramWindows>();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    fixture::settle();
}

void TestStacking::cleanup()
{
    m_windows.reset();
    QDir::setCurrent(m_start);
    m_dir.reset();
}

void TestStacking::dialogStaysInFront()
{
    // A second run too: each opening hides the main window, which the manager then forgets.
    for (int run = 0; run < 2; ++run) {
        Form1->Button1->click();
        fixture::settle();
        QVERIFY(QTest::qWaitForWindowExposed(OKBottomDlg));
        OKBottomDlg->OKBtn->click();
        // The run goes on its own thread while the window system catches up with the raise.
        QVERIFY(QTest::qWaitFor([] { return inFront(OKBottomDlg, Form1); }));
        Form1->raise();
        // Under load the manager's stacking list can lag its answer to the probe by a moment.
        QVERIFY(windowManagerCaughtUp());
        QVERIFY(QTest::qWaitFor([] { return inFront(OKBottomDlg, Form1); }));

        QTRY_VERIFY(OKBottomDlg->Button1->isVisible());
        QTRY_VERIFY(inFront(OKBottomDlg, Form1));
        Form1->raise();
        QVERIFY(windowManagerCaughtUp());
        QTRY_VERIFY(inFront(OKBottomDlg, Form1));
        OKBottomDlg->Button1->click();
    }
}

void TestStacking::minimisedConfirmationComesBack()
{
    // Twice: the second opening follows a main window that was shown, and listed, in between.
    for (int opening = 0; opening < 2; ++opening) {
        Form1->Button1->click();
        fixture::settle();
        QVERIFY(QTest::qWaitForWindowExposed(OKBottomDlg));
        QTRY_COMPARE(wmState(OKBottomDlg), normalState);
        QVERIFY(!Form1->isVisible());

        // The frame's minimise button asks for this.
        sendToWindowManager(quint32(OKBottomDlg->winId()), "WM_CHANGE_STATE", {iconicState});
        QTRY_COMPARE(wmState(OKBottomDlg), iconicState);
        QVERIFY(windowManagerCaughtUp());
        QVERIFY(onTaskbar(OKBottomDlg, Form1));

        // A click on its taskbar entry: source 2 is a pager or taskbar.
        sendToWindowManager(quint32(OKBottomDlg->winId()), "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
        QTRY_COMPARE(wmState(OKBottomDlg), normalState);
        QVERIFY(QTest::qWaitForWindowExposed(OKBottomDlg));
        // Still asking, for as many files, with the main window still hidden.
        QVERIFY(OKBottomDlg->OKBtn->isVisible());
        QCOMPARE(OKBottomDlg->Label2->text(), u"3個のファイルを処理します。　よろしいですか？"_s);
        QVERIFY(!Form1->isVisible());
        OKBottomDlg->CancelBtn->click();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        fixture::settle();
    }
}

// The frame, the taskbar and Alt+Tab each pick the size they draw from the window's icons, which the
// windows carry once the main window has been painted.
void TestStacking::windowIconInEverySize()
{
    Form1->Button1->click();
    fixture::settle();
    QVERIFY(QTest::qWaitForWindowExposed(OKBottomDlg));
    for (QWidget *window : {static_cast<QWidget *>(Form1), static_cast<QWidget *>(OKBottomDlg)}) {
        // Width, height and the pixels, one image after another.
        const QList<quint32> icons =
            windowProperty(quint32(window->winId()), "_NET_WM_ICON", XCB_ATOM_CARDINAL);
        QList<quint32> sizes;
        for (qsizetype at = 0; at + 1 < icons.size(); at += 2 + qsizetype(icons[at]) * icons[at + 1]) {
            QCOMPARE(icons[at], icons[at + 1]);
            sizes << icons[at];
        }
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<quint32>{16, 22, 24, 32, 48, 64, 128, 256}));
    }
    OKBottomDlg->CancelBtn->click();
}

// The confirmation opens on the main window's corner, frame on frame, also after the user has moved the
// main window by its frame, and again at the next opening.
void TestStacking::dialogOpensWhereTheWindowWas()
{
    for (const QPoint target : {QPoint(230, 170), QPoint(90, 260)}) {
        // As the user drags the title bar; asked as a pager asks (source 2), with x and y given.
        sendToWindowManager(quint32(Form1->winId()), "_NET_MOVERESIZE_WINDOW",
                            {(2u << 12) | (3u << 8), quint32(target.x()), quint32(target.y()), 0, 0});
        QVERIFY(windowManagerCaughtUp());
        QTRY_COMPARE(frameOrigin(Form1), target);
        Form1->Button1->click();
        fixture::settle();
        QVERIFY(QTest::qWaitForWindowExposed(OKBottomDlg));
        QVERIFY(windowManagerCaughtUp());
        QTRY_COMPARE(frameOrigin(OKBottomDlg), target);
        OKBottomDlg->CancelBtn->click();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QVERIFY(windowManagerCaughtUp());
        QTRY_COMPARE(frameOrigin(Form1), target);
        fixture::settle();
    }
}

void TestStacking::attentionWhenAway_data()
{
    QTest::addColumn<bool>("away");
    QTest::newRow("with the window") << false;
    QTest::newRow("with another program") << true;
}

// The end of a run asks for attention only when the user has gone to another program meanwhile, and the
// desktop stops asking once the window is brought forward.
void TestStacking::attentionWhenAway()
{
    QFETCH(bool, away);

    xcb_connection_t *c = connection();
    // Another program's window, as far as the window manager and Qt are concerned.
    const xcb_window_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, rootWindow(), 500, 400, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, other);
    xcb_flush(c);
    const auto demandsAttention = [] {
        return windowProperty(quint32(Form1->winId()), "_NET_WM_STATE", XCB_ATOM_ATOM)
            .contains(atom("_NET_WM_STATE_DEMANDS_ATTENTION"));
    };
    const quint32 chosen = away ? other : quint32(Form1->winId());
    QVERIFY(windowManagerCaughtUp());
    sendToWindowManager(chosen, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
    QVERIFY(becomesActive(chosen));
    QTRY_COMPARE(QApplication::activeWindow() == nullptr, away);

    zorvel::askAttentionIfAway(Form1);
    QVERIFY(windowManagerCaughtUp());
    QCOMPARE(demandsAttention(), away);
    if (away) {
        sendToWindowManager(quint32(Form1->winId()), "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
        QTRY_VERIFY(!demandsAttention());
    }
    xcb_destroy_window(c, other);
    xcb_flush(c);
}

QTEST_MAIN(TestStacking)
#include "tst_stacking.moc"
