#pragma once
// What the editor tells and asks its user: messages, questions, the folder
// chooser and the colour chooser. Each is a platform dialog by default and a
// seam that tests and tools replace.

#include <QColor>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vardolin::ui {

// Tells the user something: a message box by default, a recorder in tests.
using Notifier =
    std::function<void(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)>;
// Asks the user for a folder; returns "" when the user cancels.
using FolderChooser = std::function<QString(QWidget* parent, const QString& title, const QString& startFolder)>;
// What the editor's questions offer the user.
enum class Answer { Save, Discard, Cancel, Overwrite, Reload };
// Asks the user a question offering ANSWERS (the first is what Enter gives, Cancel
// what Escape gives): a message box by default, scripted answers in tests.
using Asker = std::function<Answer(QWidget* parent, const QString& title, const QString& text,
                                   const std::vector<Answer>& answers)>;
// Asks the user for a colour, starting from CURRENT; none when the user cancels.
using ColourChooser = std::function<std::optional<QColor>(QWidget* parent, const QColor& current)>;

class Questions {
public:
    explicit Questions(QWidget* parent);

    void setNotifier(Notifier notifier) { notifier_ = std::move(notifier); }
    void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }
    void setAsker(Asker asker) { asker_ = std::move(asker); }
    void setColourChooser(ColourChooser chooser) { colourChooser_ = std::move(chooser); }

    void notify(QMessageBox::Icon icon, const QString& title, const QString& text) const;
    // Cancel when nobody can be asked.
    Answer ask(const QString& title, const QString& text, const std::vector<Answer>& answers) const;
    QString chooseFolder(const QString& title, const QString& startFolder) const;
    std::optional<QColor> chooseColour(const QColor& current) const;

private:
    QWidget* parent_;
    Notifier notifier_;
    FolderChooser folderChooser_;
    Asker asker_;
    ColourChooser colourChooser_;
};

}  // namespace vardolin::ui
