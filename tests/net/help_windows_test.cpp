// The update window filled by a real check against a loopback server, and the About
// window's lines, logos and links. Links go to a recording opener, never to the desktop.

#include "tests/net/LoopbackHttpServer.h"
#include "tests/ui/support/Controls.h"
#include "tests/ui/support/UserInput.h"
#include "ui/AboutLogos.h"
#include "ui/Dialog.h"
#include "ui/Dialog1.h"
#include "ui/Form1.h"
#include "ui/ImageView.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace vardolin::ui {
namespace {

using test::ClickMenuItem;
using test::LoopbackHttpServer;

// Collects each address a window asks to open instead of opening it. The list sits behind a
// shared_ptr, so every copy of opener() appends to the same list the test reads, wherever a window
// keeps it. The opener reports success by returning true.
struct RecordingOpener {
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
    UrlOpener opener() const {
        return [list = opened](const QUrl& address) {
            list->append(address);
            return true;
        };
    }
    QStringList texts() const {
        QStringList all;
        // FullyEncoded keeps a space as %20, the form the expected update-page address uses.
        for (const QUrl& url : *opened) all << url.toString(QUrl::FullyEncoded);
        return all;
    }
};

// Delivers pending DeferredDelete events, so a window that called deleteLater on close is really
// destroyed before a QPointer to it is checked.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Members are built in declaration order, which the constructor relies on. body_ exists before
// server_'s script can read it, and server_ exists before its Url() is taken. opener_ and
// mainWindow_ exist before check_ is given them.
class UpdateCheckTest : public ::testing::Test {
protected:
    // Serves BODY for every request; the body changes between checks through body_.
    UpdateCheckTest()
        : server_([this](QTcpSocket& socket, const QByteArray&) { LoopbackHttpServer::Answer(socket, body_); }),
          check_(&mainWindow_, opener_.opener()) {
        net::DownloadTextRequest request;
        request.address = server_.Url();
        // Two seconds bound each check if the loopback answer never comes.
        request.timeLimit = 2s;
        check_.setRequest(request);
    }

    // Runs one check to its end and returns the update window.
    Dialog* RunCheck(const QByteArray& body) {
        // The script reads body_ when the request arrives, so setting it just before run() decides
        // this check's answer.
        body_ = body;
        // The spy must exist before run(), so the shown emission is recorded and wait() can return
        // on it.
        QSignalSpy shown(&check_, &UpdateCheck::shown);
        EXPECT_TRUE(check_.run());
        EXPECT_TRUE(shown.wait(10'000));
        return check_.window();
    }

    QByteArray body_;
    LoopbackHttpServer server_;
    QWidget mainWindow_;
    RecordingOpener opener_;
    UpdateCheck check_;
};

TEST_F(UpdateCheckTest, LabelShowsThePrefixAndTheTextUnchanged) {
    struct Case {
        QByteArray body;
        QString label;
    };
    const Case cases[] = {
        {"1.0", QStringLiteral("Lastet Version : 1.0")},
        {"", QStringLiteral("Lastet Version : ")},
        {"1.0\r\n", QStringLiteral("Lastet Version : 1.0\r\n")},
        {"0.9 beta\r\nfixes", QStringLiteral("Lastet Version : 0.9 beta\r\nfixes")},
        {"caf\xE9", QStringLiteral("Lastet Version : caf\u00E9")},
        {"<b>2.0</b> <img src=x>", QStringLiteral("Lastet Version : <b>2.0</b> <img src=x>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        Dialog* window = RunCheck(c.body);
        ASSERT_NE(window, nullptr);
        // The label is the fixed prefix followed by the body as text, with line breaks and markup
        // kept as they came.
        EXPECT_EQ(window->label1()->text(), c.label);
        // Whatever the server sends stays text: no markup, no links.
        EXPECT_EQ(window->label1()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(UpdateCheckTest, WindowIsTheLaidOutNonModalUpdateWindow) {
    Dialog* window = RunCheck("1.0");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vardolin by Ostrevik"));
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->parentWidget(), &mainWindow_);
    // Equal minimum and maximum sizes hold the window at 330 by 73.
    EXPECT_EQ(window->size(), QSize(330, 73));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->label1()->geometry(), QRect(8, 8, 201, 57));
    EXPECT_EQ(window->pushButton1()->text(), QStringLiteral("Download"));
    EXPECT_EQ(window->pushButton1()->geometry(), QRect(216, 8, 105, 25));
    EXPECT_EQ(window->pushButton2()->text(), QStringLiteral("Close"));
    EXPECT_EQ(window->pushButton2()->geometry(), QRect(216, 40, 105, 25));
    EXPECT_EQ(window->pushButton1()->nextInFocusChain(), window->pushButton2());
}

TEST_F(UpdateCheckTest, CloseHidesAndTheNextCheckShowsTheSameWindow) {
    QPointer<Dialog> first = RunCheck("1.0");
    ASSERT_TRUE(first);
    // Clicking Close and then running deferred deletes shows whether Close destroyed the window or
    // only hid it. The QPointer turns null only if the window was destroyed.
    QTest::mouseClick(first->pushButton2(), Qt::LeftButton);
    DeleteClosedWindows();
    ASSERT_TRUE(first) << "Close must only hide";
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->label1()->text(), QStringLiteral("Lastet Version : 1.0"));

    // The second check reuses the hidden window and replaces its text rather than making another
    // Dialog.
    Dialog* again = RunCheck("1.1");
    EXPECT_EQ(again, first.data());
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->label1()->text(), QStringLiteral("Lastet Version : 1.1"));

    // Escape hides like Close.
    QTest::keyClick(again, Qt::Key_Escape);
    DeleteClosedWindows();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());

    // A check while the window is open keeps it open with the new text.
    RunCheck("1.1");
    EXPECT_EQ(RunCheck("1.2"), first.data());
    EXPECT_EQ(first->label1()->text(), QStringLiteral("Lastet Version : 1.2"));
}

TEST_F(UpdateCheckTest, WindowCloseButtonDestroysAndTheNextCheckBuildsAnew) {
    QPointer<Dialog> first = RunCheck("1.0");
    ASSERT_TRUE(first);
    // close() acts like the title-bar close button. Unlike the Close push button, it ends the
    // window, and check_ drops its pointer to it.
    EXPECT_TRUE(first->close());
    DeleteClosedWindows();
    EXPECT_FALSE(first) << "the window's own close button ends it";
    EXPECT_EQ(check_.window(), nullptr);

    Dialog* second = RunCheck("1.1");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->label1()->text(), QStringLiteral("Lastet Version : 1.1"));
}

// run() shows the window at once with the kChecking text, before any answer. Hidden and asked
// again while the download runs, run() returns false, shows the same window again and sends no
// second request. The one answer then fills the label, and shown fires once.
TEST_F(UpdateCheckTest, SecondCheckWhileOneRunsShowsTheWaitingWindowAndStartsNothing) {
    body_ = "1.0";
    QSignalSpy shown(&check_, &UpdateCheck::shown);
    ASSERT_TRUE(check_.run());
    QPointer<Dialog> window = check_.window();
    ASSERT_TRUE(window) << "the window says at once that the check runs";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->label1()->text(), Dialog::kChecking);
    window->hide();
    EXPECT_FALSE(check_.run());
    EXPECT_EQ(check_.window(), window.data());
    EXPECT_TRUE(window->isVisible()) << "asking again shows the waiting window again";
    EXPECT_EQ(window->label1()->text(), Dialog::kChecking);
    ASSERT_TRUE(shown.wait(10'000));
    EXPECT_EQ(window->label1()->text(), QStringLiteral("Lastet Version : 1.0"));
    // The pause leaves time for a second shown emission to arrive, had one been started.
    QTest::qWait(100);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(server_.requestHeads().size(), 1);
}

TEST_F(UpdateCheckTest, DownloadOpensTheUpdatePageAndKeepsTheWindow) {
    Dialog* window = RunCheck("1.0");
    ASSERT_NE(window, nullptr);
    // Download passes the update-page address to the opener and leaves the window open.
    QTest::mouseClick(window->pushButton1(), Qt::LeftButton);
    EXPECT_EQ(opener_.texts(), QStringList{QStringLiteral(VARDOLIN_UPDATE_SERVER "/Apps/Vardolin%20Update.html")});
    EXPECT_TRUE(window->isVisible());
}

TEST(UpdateCheck, UnreachableServerShowsThePrefixAlone) {
    // A port taken by listening and then closed has nothing listening on it, so the connection is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    QWidget mainWindow;
    UpdateCheck check(&mainWindow, [](const QUrl&) { return true; });
    net::DownloadTextRequest request;
    request.address = QUrl(QStringLiteral("http://127.0.0.1:%1/Apps/Vardolin.txt").arg(port));
    check.setRequest(request);
    QSignalSpy shown(&check, &UpdateCheck::shown);
    ASSERT_TRUE(check.run());
    ASSERT_TRUE(shown.wait(10'000));
    ASSERT_NE(check.window(), nullptr);
    // A failed download still ends in shown, with the prefix and no text.
    EXPECT_EQ(check.window()->label1()->text(), QStringLiteral("Lastet Version : "));
}

TEST(UpdateCheck, AsksTheUpdateServerByDefault) {
    QWidget mainWindow;
    // Built without a request or an opener, the check asks VARDOLIN_UPDATE_SERVER for the update
    // text.
    UpdateCheck check(&mainWindow);
    EXPECT_EQ(check.request().address.toString(QUrl::FullyEncoded),
              QStringLiteral(VARDOLIN_UPDATE_SERVER "/Apps/Vardolin.txt"));
}

// The update check as the user runs it: Ctrl+U in the editor.
class UpdateJourney : public ::testing::Test {
protected:
    void SetUp() override {
        form_.setUrlOpener(opener_.opener());
        form_.show();
        // Key clicks in PressCtrlU go to the active window, so the editor must be active before
        // the first one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
    }

    void Ask(const QUrl& address, std::chrono::milliseconds timeLimit = 5s, qint64 sizeLimit = 1024 * 1024) {
        net::DownloadTextRequest request;
        request.address = address;
        request.timeLimit = timeLimit;
        request.sizeLimit = sizeLimit;
        // The request is set on the editor's own check, so Ctrl+U asks the loopback server.
        form_.updateCheck().setRequest(request);
    }

    // Back in the editor (the update window took the focus), Ctrl+U.
    void PressCtrlU() {
        // A shown update window takes the focus, so the editor is activated again, and the test
        // waits for that before sending the shortcut.
        form_.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form_; }, 5'000));
        QTest::keyClick(&form_, Qt::Key_U, Qt::ControlModifier);
    }

    Dialog* RunToTheEnd(const QUrl& address, std::chrono::milliseconds timeLimit = 5s, qint64 sizeLimit = 1024 * 1024) {
        Ask(address, timeLimit, sizeLimit);
        // The spy is made before the key press, so the shown emission it waits for cannot be
        // missed.
        QSignalSpy shown(&form_.updateCheck(), &UpdateCheck::shown);
        PressCtrlU();
        EXPECT_TRUE(shown.wait(10'000));
        return form_.updateCheck().window();
    }

    RecordingOpener opener_;
    Form1 form_;
};

TEST_F(UpdateJourney, WindowSaysAtOnceThatTheCheckRunsAndCtrlUAgainShowsIt) {
    QPointer<QTcpSocket> waiting;
    // The script only keeps the socket and answers nothing, so the check keeps waiting until the
    // test answers by hand. The QPointer turns null if the socket goes away.
    LoopbackHttpServer server([&](QTcpSocket& socket, const QByteArray&) { waiting = &socket; });
    Ask(server.Url());
    QSignalSpy shown(&form_.updateCheck(), &UpdateCheck::shown);

    PressCtrlU();
    QPointer<Dialog> window = form_.updateCheck().window();
    ASSERT_TRUE(window) << "nothing shows that a check runs";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->label1()->text(), Dialog::kChecking);
    // Waiting for the socket ensures the request has reached the server before the window is
    // closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waiting.isNull(); }, 10'000));

    // Closed while waiting, the window comes back with the next Ctrl+U; no second request.
    QTest::mouseClick(window->pushButton2(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    PressCtrlU();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->label1()->text(), Dialog::kChecking);
    EXPECT_EQ(server.requestHeads().size(), 1);
    EXPECT_TRUE(shown.isEmpty());

    // Answering the kept socket ends the one request. shown stayed empty until now, so only this
    // answer fills the waiting window, and the editor was never disabled meanwhile.
    LoopbackHttpServer::Answer(*waiting, "1.0");
    ASSERT_TRUE(shown.wait(10'000));
    EXPECT_EQ(window->label1()->text(), QStringLiteral("Lastet Version : 1.0"));
    EXPECT_TRUE(form_.isEnabled());
}

// An answer stopped by the time limit or the size limit is no version to show:
// its beginning ("0.9" of "0.9.2") would pass for one.
TEST_F(UpdateJourney, AnswerCutShortSaysTheCheckDidNotComplete) {
    struct Case {
        const char* name;
        LoopbackHttpServer::Script script;
        std::chrono::milliseconds timeLimit;
        qint64 sizeLimit;
    };
    const Case cases[] = {
        {"15 of 209 bytes, then silence until the time limit",
         [](QTcpSocket& socket, const QByteArray&) {
             // 209 bytes are announced and 15 are sent, then nothing, so only the 300 ms time
             // limit ends the download.
             LoopbackHttpServer::AnswerInPart(socket, "0.9-drip-xxxxxx", 209);
         },
         300ms, 1024 * 1024},
        {"a body beyond the size limit",
         [](QTcpSocket& socket, const QByteArray&) { LoopbackHttpServer::Answer(socket, QByteArray(2'000, '9')); }, 5s,
         1'000},
    };
    // The second case sends 2,000 bytes against a 1,000-byte size limit. Both cut answers must
    // show kNotCompleted and put the reason in the tooltip, instead of showing the part that
    // arrived.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(c.script);
        Dialog* window = RunToTheEnd(server.Url(), c.timeLimit, c.sizeLimit);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->label1()->text(), Dialog::kNotCompleted);
        EXPECT_FALSE(window->label1()->toolTip().isEmpty()) << "the reason is there for whoever looks";
    }
    // A whole answer afterwards shows as a version again.
    LoopbackHttpServer whole([](QTcpSocket& socket, const QByteArray&) { LoopbackHttpServer::Answer(socket, "1.1"); });
    // The same form's check runs again, so the label must lose the earlier tooltip as well as take
    // the new text.
    Dialog* window = RunToTheEnd(whole.Url());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->label1()->text(), QStringLiteral("Lastet Version : 1.1"));
    EXPECT_TRUE(window->label1()->toolTip().isEmpty());
}

// The update text is read by the same rule as the kit files: a euro sign or a
// dash from a Western Windows server is that character, not an invisible control.
TEST_F(UpdateJourney, TextIsReadAsTheFilesAre) {
    // Decoding C3 A9 as é with the local 8-bit codec marks a UTF-8 system. Otherwise 80 must
    // decode as the euro sign, as Windows-1252 reads it, or the test is skipped.
    const bool utf8System = QString::fromLocal8Bit("\xC3\xA9") == QStringLiteral("\u00E9");
    if (!utf8System && QString::fromLocal8Bit("\x80") != QStringLiteral("\u20AC")) {
        GTEST_SKIP() << "this system's code page is neither UTF-8 nor Windows-1252";
    }
    struct Case {
        QByteArray body;
        QString shown;
        bool needsUtf8System;
    };
    const Case cases[] = {
        {"2.0 \x80 5", QStringLiteral("Lastet Version : 2.0 \u20AC 5"), false},
        {"2.0 \x96 \x93new\x94", QStringLiteral("Lastet Version : 2.0 \u2013 \u201Cnew\u201D"), false},
        {"2.0 \xE2\x80\x94 caf\xC3\xA9", QStringLiteral("Lastet Version : 2.0 \u2014 caf\u00E9"), true},
    };
    for (const Case& c : cases) {
        // The case whose body is UTF-8 bytes runs only on a UTF-8 system.
        if (c.needsUtf8System && !utf8System) continue;
        SCOPED_TRACE(c.body.toStdString());
        LoopbackHttpServer server(
            [&](QTcpSocket& socket, const QByteArray&) { LoopbackHttpServer::Answer(socket, c.body); });
        Dialog* window = RunToTheEnd(server.Url());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->label1()->text(), c.shown);
    }
}

class AboutWindowTest : public ::testing::Test {
protected:
    RecordingOpener opener_;
    QWidget mainWindow_;
    // window_ is built from mainWindow_ and opener_ in its member initializer, so both are
    // declared before it.
    Dialog1 window_{&mainWindow_, opener_.opener()};
};

TEST_F(AboutWindowTest, LinesAreLaidOutAndFitTheirWidth) {
    struct Line {
        int number;
        QString text;
        QRect geometry;
    };
    const Line lines[] = {
        {5, QStringLiteral("Vardolin"), QRect(8, 16, 153, 25)},
        {1, QStringLiteral("\u00A9 Ostrevik"), QRect(8, 57, 153, 25)},
        {2, QStringLiteral(" Email: ostrevik@vardolin.test"), QRect(8, 98, 249, 25)},
        {3, QStringLiteral("Website: vardolin.test"), QRect(8, 139, 177, 25)},
        {4, QStringLiteral("Version: 0.8"), QRect(8, 180, 153, 25)},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.number);
        // label(n) takes the label's number, so the table lists the labels top to bottom as 5, 1,
        // 2, 3, 4, with y growing by 41 each time.
        QLabel* label = window_.label(line.number);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->objectName(), QStringLiteral("Label%1").arg(line.number));
        EXPECT_EQ(label->text(), line.text);
        EXPECT_EQ(label->geometry(), line.geometry);
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
            << "the line is cut off at the label's edge";
        // The links look like the other lines.
        EXPECT_EQ(label->font(), window_.font());
        EXPECT_FALSE(label->font().underline());
    }
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("Vardolin by Ostrevik"));
    EXPECT_EQ(window_.size(), QSize(451, 232));
    EXPECT_EQ(window_.minimumSize(), window_.maximumSize());
    EXPECT_FALSE(window_.windowIcon().isNull());
}

TEST_F(AboutWindowTest, MailAndWebsiteLinesOpenTheMakersLinks) {
    window_.show();
    QTest::mouseClick(window_.label(2), Qt::LeftButton);
    // Each click opens its link again, so two clicks on the mail line give two mailto entries.
    QTest::mouseClick(window_.label(2), Qt::LeftButton);
    QTest::mouseClick(window_.label(3), Qt::LeftButton);
    EXPECT_EQ(opener_.texts(),
              (QStringList{QStringLiteral("mailto:ostrevik@vardolin.test"),
                           QStringLiteral("mailto:ostrevik@vardolin.test"), QStringLiteral("http://vardolin.test")}));
}

TEST_F(AboutWindowTest, OtherLinesLogosAndDragsOpenNothing) {
    window_.show();
    for (int number : {1, 4, 5}) QTest::mouseClick(window_.label(number), Qt::LeftButton);
    for (int number : {1, 2}) QTest::mouseClick(window_.logo(number), Qt::LeftButton);
    // Opening needs a left press and release on the mail or website line. A right click, a release
    // outside the label and clicks on any other line or on a logo record nothing.
    QTest::mouseClick(window_.label(2), Qt::RightButton);
    // Pressed on the mail line, released outside it.
    QTest::mousePress(window_.label(2), Qt::LeftButton);
    QTest::mouseRelease(window_.label(2), Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_TRUE(opener_.opened->isEmpty()) << opener_.texts().join(u' ').toStdString();
}

TEST_F(AboutWindowTest, LogosHaveTheirSizesAndTransparency) {
    struct Logo {
        int number;
        QSize pictureSize;
        QRect geometry;
    };
    for (const Logo& logo :
         {Logo{1, QSize(150, 107), QRect(296, 8, 130, 93)}, Logo{2, QSize(236, 122), QRect(272, 120, 172, 89)}}) {
        SCOPED_TRACE(logo.number);
        ImageView* view = window_.logo(logo.number);
        ASSERT_NE(view, nullptr);
        // The picture's own size differs from the view's geometry, e.g. 150 by 107 for logo 1 in a
        // 130 by 93 view, so both are checked.
        const QImage picture = view->picture();
        EXPECT_EQ(picture.size(), logo.pictureSize);
        EXPECT_EQ(view->geometry(), logo.geometry);
        ASSERT_TRUE(picture.hasAlphaChannel());
        EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "the corner shows the window behind";
        EXPECT_EQ(picture.pixelColor(picture.width() / 2 - 20, picture.height() / 2).alpha(), 255)
            << "the logo has a body";
    }
}

// The Help menu of the editor window drives the same windows.
class HelpMenuTest : public ::testing::Test {
protected:
    RecordingOpener opener_;
    Form1 form_;
};

TEST_F(HelpMenuTest, CheckForUpdateShowsTheUpdateWindowBesideTheEditor) {
    LoopbackHttpServer server([](QTcpSocket& socket, const QByteArray&) { LoopbackHttpServer::Answer(socket, "1.0"); });
    form_.setUrlOpener(opener_.opener());
    net::DownloadTextRequest request;
    request.address = server.Url();
    form_.updateCheck().setRequest(request);
    form_.show();

    QSignalSpy shown(&form_.updateCheck(), &UpdateCheck::shown);
    ClickMenuItem(form_, test::UpdateAction(form_));
    // The second click comes while the first check runs and must send nothing. The server later
    // counts one request head.
    ClickMenuItem(form_, test::UpdateAction(form_));  // while the first runs: nothing more
    ASSERT_TRUE(shown.wait(10'000));
    // findChild finds the update window among the editor's children, so it is parented to the
    // editor and is the check's window.
    auto* window = form_.findChild<Dialog*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, form_.updateCheck().window());
    EXPECT_EQ(window->label1()->text(), QStringLiteral("Lastet Version : 1.0"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(form_.isEnabled());
    EXPECT_EQ(server.requestHeads().size(), 1);
    // Comparing the available sizes checks that the update window carries the editor's icon.
    EXPECT_EQ(window->windowIcon().availableSizes(), form_.windowIcon().availableSizes());

    QTest::mouseClick(window->pushButton1(), Qt::LeftButton);
    EXPECT_EQ(opener_.texts(), QStringList{QStringLiteral(VARDOLIN_UPDATE_SERVER "/Apps/Vardolin%20Update.html")});
}

TEST_F(HelpMenuTest, AboutShowsOneWindowUntilTheUserClosesIt) {
    form_.show();
    ClickMenuItem(form_, test::AboutAction(form_));
    QPointer<Dialog1> first = form_.aboutWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->parentWidget(), &form_);

    ClickMenuItem(form_, test::AboutAction(form_));
    // A second About click brings back the same window, and findChildren confirms that only one
    // Dialog1 exists.
    EXPECT_EQ(form_.aboutWindow(), first.data());
    EXPECT_EQ(form_.findChildren<Dialog1*>().size(), 1);

    // The opener set after the window was made still receives its links.
    form_.setUrlOpener(opener_.opener());
    QTest::mouseClick(first->label(3), Qt::LeftButton);
    EXPECT_EQ(opener_.texts(), QStringList{QStringLiteral("http://vardolin.test")});

    // close() destroys the About window once deferred deletes run, and the editor forgets it. The
    // next About click builds a new, visible one.
    first->close();
    DeleteClosedWindows();
    EXPECT_FALSE(first);
    EXPECT_EQ(form_.aboutWindow(), nullptr);
    ClickMenuItem(form_, test::AboutAction(form_));
    ASSERT_NE(form_.aboutWindow(), nullptr);
    EXPECT_TRUE(form_.aboutWindow()->isVisible());
}

}  // namespace
}  // namespace vardolin::ui
