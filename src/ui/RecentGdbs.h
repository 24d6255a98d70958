#pragma once
// The "Recent GDBs" menu and the list behind it: the GDB folders opened lately
// and the kit loaded last, kept in Recent.ini beside the Setting.ini the editor
// writes. An entry no folder can be opened by never reaches the menu or the
// file; a Recent.ini that this program did not write is never written over.

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/recent.h"
#include "core/result.h"

class QMenu;

namespace vardolin::ui {

class Questions;

class RecentGdbs : public QObject {
    Q_OBJECT
public:
    // What choosing an entry that can still be opened does.
    using Open = std::function<void(const std::filesystem::path& root)>;

    // Fills MENU; keeps the list in FOLDER (none: nowhere).
    RecentGdbs(QMenu* menu, const Questions& questions, std::filesystem::path folder, Open open);

    // Reads the list kept, at start. STARTROOT, the GDB the tree starts with,
    // is the newest entry whatever the file says. What cannot be used is told.
    void read(const std::optional<std::filesystem::path>& startRoot);
    // ROOT was opened: it comes first, and no kit of it is loaded yet.
    void opened(const std::filesystem::path& root);
    // KIT was loaded: the next start loads it again.
    void loaded(const std::filesystem::path& kit) { recent_.lastKit = kit; }
    const Recent& list() const { return recent_; }

    // Keeps the list for the next start; why not, when it could not.
    [[nodiscard]] std::optional<Error> keep();
    // The words for a list that could not be kept: PROBLEM's cause.
    static QString notKept(const Error& problem);

private:
    void showMenu();
    // An entry was chosen: opened, or told and dropped when it cannot be.
    void choose(const std::filesystem::path& root);
    // The words for ROOT leaving the list, and why.
    static QString leaves(const std::filesystem::path& root, const RecentRefusal& refusal);

    QMenu* menu_;
    const Questions& questions_;
    std::filesystem::path folder_;
    Open open_;
    Recent recent_;
    // A Recent.ini refused at start: someone else's bytes, never written over.
    std::filesystem::path refused_;
};

}  // namespace vardolin::ui
