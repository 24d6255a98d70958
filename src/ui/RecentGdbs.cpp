#include "ui/RecentGdbs.h"

#include <QDir>
#include <QMenu>
#include <QStringList>

#include "ui/FileText.h"
#include "ui/PathText.h"
#include "ui/Questions.h"

namespace vardolin::ui {

namespace {

// A recent GDB as a menu entry or a message names it: a path longer than a
// line shows its start and its end.
QString recentText(const std::filesystem::path& root) {
    constexpr qsizetype kShownEnds = 80;
    const QString text = QDir::toNativeSeparators(pathText(root));
    if (text.size() <= 2 * kShownEnds + 1) return isolated(text);
    return isolated(text.left(kShownEnds) + QChar(0x2026) + text.right(kShownEnds));
}

const QString kTitle = QStringLiteral("Recent GDBs");

}  // namespace

RecentGdbs::RecentGdbs(QMenu* menu, const Questions& questions, std::filesystem::path folder, Open open)
    : QObject(menu), menu_(menu), questions_(questions), folder_(std::move(folder)), open_(std::move(open)) {
    showMenu();
}

void RecentGdbs::read(const std::optional<std::filesystem::path>& startRoot) {
    RecentRead kept = ReadRecent(folder_);
    recent_ = std::move(kept.recent);
    refused_ = kept.refusedFile;
    // Entries no folder could be opened by are not offered at all: a relative
    // one would open wherever the editor was started.
    const auto misnamed = DropMisnamedRecentGdbs(recent_);
    if (startRoot && !CheckRecentGdbName(*startRoot)) {
        AddRecentGdb(recent_, *startRoot);
    }
    showMenu();
    if (kept.problem) {
        const QString asItIs = refused_.empty() ? QString()
                                                : QStringLiteral(
                                                      " The file is kept as it is: GDB folders opened now are listed, "
                                                      "but not kept for the next start.");
        questions_.notify(QMessageBox::Warning, kTitle,
                          QStringLiteral("The list of recent GDBs could not be read, so it starts empty.%1\n\n%2")
                              .arg(asItIs, errorText(*kept.problem)));
    }
    if (!misnamed.empty()) {
        QStringList told;
        for (const auto& [root, refusal] : misnamed) told << leaves(root, refusal);
        questions_.notify(QMessageBox::Warning, kTitle, told.join(QStringLiteral("\n\n")));
    }
}

void RecentGdbs::opened(const std::filesystem::path& root) {
    AddRecentGdb(recent_, root);
    recent_.lastKit.reset();
    showMenu();
}

void RecentGdbs::choose(const std::filesystem::path& root) {
    if (const std::optional<RecentRefusal> refusal = CheckRecentGdb(root)) {
        RemoveRecentGdb(recent_, root);
        showMenu();
        QString told = leaves(root, *refusal);
        if (const std::optional<Error> problem = keep()) {
            told += QStringLiteral("\n\nIt leaves the list shown here, but %1").arg(notKept(*problem));
        }
        questions_.notify(QMessageBox::Warning, kTitle, told);
        return;
    }
    open_(root);
}

QString RecentGdbs::leaves(const std::filesystem::path& root, const RecentRefusal& refusal) {
    QString why;
    switch (refusal.fault) {
        case RecentFault::Relative:
            why = QStringLiteral("is not a full path");
            break;
        case RecentFault::TooLong:
            why = QStringLiteral("is longer than the system can open");
            break;
        case RecentFault::NotGdbName:
            why = QStringLiteral("is not a GDB folder: its name does not end in GDB or gdb");
            break;
        case RecentFault::Gone:
            why = QStringLiteral("is no longer there");
            break;
        case RecentFault::NotFolder:
            why = QStringLiteral("is a file, not a folder");
            break;
        case RecentFault::BelowFile:
            why = QStringLiteral("lies below a file, not a folder");
            break;
        case RecentFault::Loop:
            why = QStringLiteral("leads round a loop of links");
            break;
        case RecentFault::Unreachable:
            why = QStringLiteral("cannot be looked at (%1)").arg(QString::fromStdString(refusal.cause));
            break;
    }
    return QStringLiteral("%1 %2, so it leaves the list of recent GDBs.").arg(recentText(root), why);
}

void RecentGdbs::showMenu() {
    menu_->clear();
    int number = 0;
    for (const std::filesystem::path& root : recent_.gdbs) {
        ++number;
        QString shown = recentText(root);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a name's own & is no mnemonic
        QAction* entry = menu_->addAction(QStringLiteral("&%1 %2").arg(number).arg(shown));
        connect(entry, &QAction::triggered, this, [this, root] { choose(root); });
    }
    menu_->setEnabled(!recent_.gdbs.empty());
}

QString RecentGdbs::notKept(const Error& problem) {
    return QStringLiteral("the list of recent GDBs could not be kept for the next start.\n\n%1")
        .arg(errorText(problem));
}

std::optional<Error> RecentGdbs::keep() {
    if (folder_.empty()) {
        return std::nullopt;  // no settings are kept either
    }
    // Refused at start, the file holds what this program did not write, and the
    // start said that it stays as it is.
    if (!refused_.empty() && refused_ == folder_ / std::string(kRecentFileName)) {
        return std::nullopt;
    }
    // What the file holds already is not written again: a start that opened no
    // GDB and loaded no kit leaves the user's settings folder as it found it.
    if (const RecentRead onDisk = ReadRecent(folder_); !onDisk.problem && onDisk.recent == recent_) {
        return std::nullopt;
    }
    const Status kept = WriteRecent(folder_, recent_);
    if (!kept) {
        return kept.error();
    }
    return std::nullopt;
}

}  // namespace vardolin::ui
