/*
 * Supplies the platform dialogs behind each Questions seam and routes every call through the
 * stored function with the stored parent widget. A cleared seam falls back to silence, Cancel or
 * an empty folder, except the colour chooser, which falls back to the platform colour dialog.
 */
#include "ui/Questions.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QPushButton>

#include <utility>

namespace vardolin::ui {

namespace {

void defaultNotifier(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString defaultFolderChooser(QWidget* parent, const QString& title, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

// A message box with one button per answer, named the same on every platform;
// the first answer is the default button.
Answer defaultAsker(QWidget* parent, const QString& title, const QString& text, const std::vector<Answer>& answers) {
    // NoButton starts the box empty, so it offers only the buttons the answers add.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    std::vector<std::pair<QAbstractButton*, Answer>> buttons;
    for (Answer answer : answers) {
        QPushButton* button = nullptr;
        switch (answer) {
            case Answer::Save:
                button = box.addButton(QMessageBox::Save);
                button->setText(QStringLiteral("Save"));
                break;
            case Answer::Discard:
                button = box.addButton(QMessageBox::Discard);
                button->setText(QStringLiteral("Discard"));
                break;
            case Answer::Cancel:
                button = box.addButton(QMessageBox::Cancel);
                button->setText(QStringLiteral("Cancel"));
                box.setEscapeButton(button);
                break;
            case Answer::Overwrite:
                button = box.addButton(QStringLiteral("Overwrite"), QMessageBox::DestructiveRole);
                break;
            case Answer::Reload:
                button = box.addButton(QStringLiteral("Reload"), QMessageBox::ResetRole);
                break;
        }
        buttons.emplace_back(button, answer);
    }
    // With no answers no default is set, the loop below finds no match, and the result is Cancel.
    if (!buttons.empty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front().first));
    }
    box.exec();
    // The clicked button is matched by pointer. A box closed without one of the listed buttons
    // (Escape where Cancel was not offered, say) falls through to Cancel.
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) {
            return answer;
        }
    }
    return Answer::Cancel;
}

std::optional<QColor> defaultColourChooser(QWidget* parent, const QColor& current) {
    const QColor chosen = QColorDialog::getColor(current, parent);
    if (!chosen.isValid()) {
        return std::nullopt;  // the user cancelled
    }
    return chosen;
}

}  // namespace

Questions::Questions(QWidget* parent)
    : parent_(parent),
      notifier_(defaultNotifier),
      folderChooser_(defaultFolderChooser),
      asker_(defaultAsker),
      colourChooser_(defaultColourChooser) {}

void Questions::notify(QMessageBox::Icon icon, const QString& title, const QString& text) const {
    // With the notifier cleared, the message is dropped without being shown.
    if (notifier_) {
        notifier_(parent_, icon, title, text);
    }
}

Answer Questions::ask(const QString& title, const QString& text, const std::vector<Answer>& answers) const {
    return asker_ ? asker_(parent_, title, text, answers) : Answer::Cancel;
}

QString Questions::chooseFolder(const QString& title, const QString& startFolder) const {
    // An empty text means the same as a cancelled choice.
    return folderChooser_ ? folderChooser_(parent_, title, startFolder) : QString();
}

std::optional<QColor> Questions::chooseColour(const QColor& current) const {
    // Unlike the other seams, a cleared colour chooser still shows the platform dialog. The
    // conditional makes a temporary, bound to the reference for the rest of the function.
    const ColourChooser& ask = colourChooser_ ? colourChooser_ : ColourChooser(defaultColourChooser);
    return ask(parent_, current);
}

}  // namespace vardolin::ui
