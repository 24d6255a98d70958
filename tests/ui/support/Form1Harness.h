#pragma once
// The real editor window on a fixture, with its message boxes and folder chooser
// replaced by recorders.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

#include "tests/ui/support/KitFixture.h"
#include "ui/Form1.h"
#include "ui/KitSession.h"

namespace vardolin::test {

// Copies a shipped folder (Temp/, a sample kit) into a fixture, writable, so the
// original stays untouched. Returns false when a file could not be copied.
inline bool CopyShippedTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            QFile::remove(target);
            if (!QFile::copy(source, target)) return false;
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    return true;
}

struct Notice {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class Form1Harness {
public:
    explicit Form1Harness(bool withGdb = true) {
        if (withGdb) {
            fixture.PointSettingsAtGdb();
        }
        window = std::make_unique<ui::Form1>(UnpackedLocations(ToPath(fixture.TempFolder())));
        window->setNotifier([this](QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text) {
            notices.push_back({icon, title, text});
        });
        window->setFolderChooser([this](QWidget*, const QString& title, const QString&) {
            chooserTitles.push_back(title);
            return chosenFolder;
        });
        window->setAsker([this](QWidget*, const QString& title, const QString& text, const std::vector<ui::Answer>&) {
            questions.push_back({QMessageBox::Question, title, text});
            if (answers.empty()) return ui::Answer::Cancel;
            const ui::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
        window->setShutdown([this] { ++shutdowns; });
        window->ReadSettings();
        window->FillValueLists();
    }

    // Reads the settings file again, as the next start would.
    static void readAgain(ui::Form1& window) { window.ReadSettings(); }

    bool HasNotice(QMessageBox::Icon icon, const QString& title) const {
        for (const Notice& notice : notices) {
            if (notice.icon == icon && notice.title == title) {
                return true;
            }
        }
        return false;
    }

    KitFixture fixture;
    std::unique_ptr<ui::Form1> window;
    std::vector<Notice> notices;
    std::vector<Notice> questions;   // asked of the user, in order
    std::deque<ui::Answer> answers;  // the user's answers, in order; Cancel once they run out
    std::vector<QString> chooserTitles;
    QString chosenFolder;
    int shutdowns = 0;
};

}  // namespace vardolin::test
