#pragma once
// The update window and the update check that fills it.
//
// The check downloads the update text in the background: the editor stays usable,
// the update window appears at once saying that the check runs, and when the
// download ends it shows "Lastet Version : " followed by the text, exactly as the
// server sent it. An answer cut short by the time or size limit is not shown as if
// it were the version: the window says the check did not complete. "Download" opens
// the update page in the web browser; "Close" hides the window; its own close
// button destroys it, and the next check builds it anew.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "net/DownloadText.h"
#include "ui/UrlOpener.h"

class QLabel;
class QPushButton;

namespace vardolin::ui {

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr, UrlOpener opener = openUrlOnDesktop);

    // Label1 becomes "Lastet Version : " followed by TEXT, unchanged.
    void showLatestVersion(const QString& text);
    // While the answer is awaited.
    void showChecking();
    // The answer stopped at a limit; WHY is shown when the pointer rests on the text.
    void showCheckNotCompleted(const QString& why);

    QLabel* label1() const { return label1_; }
    QPushButton* pushButton1() const { return pushButton1_; }  // "Download"
    QPushButton* pushButton2() const { return pushButton2_; }  // "Close"

    static inline const QString kVersionPrefix = QStringLiteral("Lastet Version : ");
    static inline const QString kChecking = QStringLiteral("Checking for update\u2026");
    static inline const QString kNotCompleted = kVersionPrefix + QStringLiteral("? (check not completed)");

    // Escape does what "Close" does: the window is hidden and kept.
    void reject() override;

private:
    UrlOpener opener_;
    QLabel* label1_ = nullptr;
    QPushButton* pushButton1_ = nullptr;
    QPushButton* pushButton2_ = nullptr;
};

// Runs update checks for the main window, one at a time, and owns the update window
// between them.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // MAIN_WINDOW is the update window's parent: the window stays beside it and ends with it.
    explicit UpdateCheck(QWidget* mainWindow, UrlOpener opener = openUrlOnDesktop);

    // The address and bounds of the check; the update server's text address by default.
    void setRequest(const net::DownloadTextRequest& request) { request_ = request; }
    const net::DownloadTextRequest& request() const { return request_; }

    // Starts a check and shows the update window saying so. While one is running,
    // starts nothing and returns false; the window is shown again, still waiting.
    bool run();
    bool isRunning() const { return downloader_->isRunning(); }

    // The update window, or nullptr before the first check and after the user closed it.
    Dialog* window() const { return window_.data(); }

signals:
    // The check has ended and the update window shows its result.
    void shown(const vardolin::net::DownloadTextResult& result);

private:
    void show(const net::DownloadTextResult& result);
    // The update window, made when missing, shown beside the main window and raised.
    Dialog* present();

    QWidget* mainWindow_;
    UrlOpener opener_;
    net::DownloadTextRequest request_;
    net::TextDownloader* downloader_;
    QPointer<Dialog> window_;
};

}  // namespace vardolin::ui
