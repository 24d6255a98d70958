/*
 * Builds the history dialog: one read-only row for each replaced version, showing its local time,
 * program and change, and a label saying what restoring the selected version would do to the
 * current config.txt. Changing the current row updates that label and enables Restore. Restore
 * stores the row in chosen_ and accepts; Close rejects with nothing chosen.
 */
#include "ui/KitHistoryWindow.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/kitsave.h"
#include "ui/FileText.h"

namespace vardolin::ui {

namespace {

// Enough parts to see what a restore brings back, never a window taller than the screen.
constexpr std::size_t kShownParts = 8;

// The cases are checked in order. With no version file, restoring either removes config.txt or
// changes nothing. Identical contents change nothing. Otherwise the comparison's parts are listed,
// and an empty list means only the line order differs. Example: 11 parts show the first 8,
// indented, then "and 3 more".
QString describeRestore(const std::optional<std::string>& current, const std::optional<std::string>& version) {
    if (!version) {
        return current ? QStringLiteral("Restoring it removes config.txt: the kit had none then.")
                       : QStringLiteral("The kit has no config.txt now either: restoring it changes nothing.");
    }
    if (current == version) {
        return QStringLiteral("The kit's config.txt holds this version now: restoring it changes nothing.");
    }
    const std::vector<std::string> parts = DescribeRewriteParts(CompareRewrite(current, *version));
    if (parts.empty()) {
        return QStringLiteral("Restoring it puts config.txt's lines back in their old order.");
    }
    QStringList lines;
    for (std::size_t i = 0; i < parts.size() && i < kShownParts; ++i) {
        lines << QStringLiteral("    ") + fromCoreText(parts[i]);
    }
    if (parts.size() > kShownParts) {
        lines << QStringLiteral("    and %1 more").arg(parts.size() - kShownParts);
    }
    return QStringLiteral("Restoring it changes config.txt:\n%1").arg(lines.join(QLatin1Char('\n')));
}

}  // namespace

KitHistoryWindow::KitHistoryWindow(QWidget* parent, const QString& kitName, std::vector<ShownVersion> versions,
                                   std::optional<std::string> current)
    : QDialog(parent), versions_(std::move(versions)), current_(std::move(current)) {
    setObjectName(QStringLiteral("KitHistoryWindow"));
    setWindowTitle(QStringLiteral("History of %1").arg(kitName));

    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(versions_.empty() ? QStringLiteral("No save has replaced this kit's config.txt yet.")
                                     : QStringLiteral("The versions of config.txt that saves replaced, newest first:"),
                   this);
    layout->addWidget(intro);

    // A view over a model of its own: the widget-based list is not in every Qt this builds with.
    rows_ = new QStandardItemModel(0, 3, this);
    rows_->setHorizontalHeaderLabels(
        {QStringLiteral("Replaced"), QStringLiteral("By"), QStringLiteral("That save changed")});
    for (const ShownVersion& version : versions_) {
        // Times are converted to local time and formatted in the user's locale, short format.
        const QString when = QLocale().toString(QDateTime::fromSecsSinceEpoch(version.time), QLocale::ShortFormat);
        QList<QStandardItem*> row{new QStandardItem(when), new QStandardItem(fromCoreText(version.program)),
                                  new QStandardItem(fromCoreText(version.what))};
        row[2]->setToolTip(fromCoreText(version.what));
        // Cells are read-only; the list is only for choosing a row.
        for (QStandardItem* cell : row) cell->setEditable(false);
        rows_->appendRow(row);
    }
    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("Versions"));
    list_->setAccessibleName(QStringLiteral("Saved versions"));
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setModel(rows_);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_);

    change_ = new QLabel(this);
    change_->setObjectName(QStringLiteral("RestoreChanges"));
    change_->setWordWrap(true);
    change_->setTextFormat(Qt::PlainText);
    layout->addWidget(change_);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("HistoryNote"));
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);
    note_->hide();
    layout->addWidget(note_);

    auto* buttons = new QDialogButtonBox(this);
    // AcceptRole makes this button emit accepted, which the lambda below handles; the standard
    // Close button emits rejected.
    restore_ = buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::AcceptRole);
    restore_->setObjectName(QStringLiteral("Restore"));
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);

    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, &KitHistoryWindow::showChoice);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // With no current row, Restore does nothing and the dialog stays open.
        const int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
        if (row < 0) return;
        chosen_ = static_cast<std::size_t>(row);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Making the first (newest) row current fires showChoice through the connection above. The
    // direct call after it also covers an empty list, where the current row never changes: Restore
    // stays disabled and the description stays blank.
    if (rows_->rowCount() > 0) {
        list_->setCurrentIndex(rows_->index(0, 0));
    }
    showChoice();
    resize(720, 420);
}

// An empty note hides the label, so it takes no room.
void KitHistoryWindow::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

// Row -1 stands for no current row: Restore is disabled and the description is cleared.
void KitHistoryWindow::showChoice() {
    const int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
    restore_->setEnabled(row >= 0);
    change_->setText(row < 0 ? QString() : describeRestore(current_, versions_[static_cast<std::size_t>(row)].content));
}

}  // namespace vardolin::ui
