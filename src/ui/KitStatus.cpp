/*
 * Builds the status strip's labels and keeps them in step with the session: showFolderPath elides
 * the loaded folder's path to leave room for the marks, and showKitState sets the unsaved mark,
 * asks the session for every row's mark, hands each row's text to the setting groups and counts
 * them. Both end by placing the two marks after the path's drawn text and rebuilding the strip's
 * accessible name. The marks are placed from the label texts and visibility, so placeMarks runs
 * only after those are set, and the name reads the count label, so it comes last.
 */
#include "ui/KitStatus.h"

#include <QLabel>

#include <optional>

#include "core/keytable.h"
#include "core/version.h"
#include "ui/FileText.h"
#include "ui/KitEditor.h"
#include "ui/KitSession.h"
#include "ui/PathText.h"
#include "ui/SettingGroups.h"
#include "ui/Twips.h"

namespace vardolin::ui {

// The labels are children of STRIP and this object is parented to it too, so all of them live as
// long as the strip.
KitStatus::KitStatus(QWidget* strip, const KitSession& session, SettingGroups& groups, FolderText plainText,
                     FolderText isolatedText)
    : QObject(strip),
      session_(session),
      groups_(groups),
      plainText_(std::move(plainText)),
      isolatedText_(std::move(isolatedText)) {
    // The text is converted with its explicit size, so it does not rely on a terminating null.
    auto* version =
        new QLabel(QString::fromUtf8(kVersionLabel.data(), static_cast<qsizetype>(kVersionLabel.size())), strip);
    version->setObjectName(QStringLiteral("Version"));
    version->setGeometry(twipRect(0, 0, 975, 375));
    version->setAlignment(Qt::AlignCenter);
    auto* copyright =
        new QLabel(QString::fromUtf8(kCopyrightLine.data(), static_cast<qsizetype>(kCopyrightLine.size())), strip);
    copyright->setObjectName(QStringLiteral("Copyright"));
    copyright->setGeometry(twipRect(9000, 0, 3735, 375));
    copyright->setAlignment(Qt::AlignCenter);

    // The loaded folder, in the free part of the status strip between Line2 and Line3.
    folderPath_ = new QLabel(strip);
    folderPath_->setObjectName(QStringLiteral("FolderPath"));
    folderPath_->setGeometry(twipRect(1035, 0, 7905, 375));
    folderPath_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Beside the path while the kit has unsaved edits.
    unsavedMark_ = new QLabel(QStringLiteral("(unsaved)"), strip);
    unsavedMark_->setObjectName(QStringLiteral("UnsavedMark"));
    unsavedMark_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    unsavedMark_->setToolTip(QStringLiteral("The kit has changes that are not saved."));
    // No geometry yet: placeMarks sets it once the path text is known.
    unsavedMark_->hide();

    // After it, how many fields show a value that is not the kit's own.
    markedCount_ = new QLabel(strip);
    markedCount_->setObjectName(QStringLiteral("MarkedCount"));
    markedCount_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    markedCount_->setToolTip(
        QStringLiteral("Fields framed in amber show a value that is not this kit's config.txt's own; each says why."));
    markedCount_->hide();
}

void KitStatus::showFolderPath() {
    // With no folder loaded the path text is empty, so the label shows nothing and only the name
    // says no folder is loaded.
    const QString text = session_.folder() ? plainText_(*session_.folder()) : QString();
    // The path gives way to the marks, which always show whole.
    const int markRoom = unsavedMark_->sizeHint().width() + twipsToPixels(120) +
                         markedCount_->fontMetrics().horizontalAdvance(QStringLiteral("33 settings marked")) +
                         twipsToPixels(120);
    // The room left for the path, for example a 500-pixel contents width with no margin and 200
    // pixels of marks, leaves 300 pixels for the elided path.
    const int room = folderPath_->contentsRect().width() - 2 * folderPath_->margin() - markRoom;
    // Eliding in the middle keeps both the start of the path and the kit folder's own name at its
    // end.
    const QString shown = folderPath_->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    folderPath_->setText(isolated(shown));
    folderPath_->setToolTip(isolated(text));
    // The marks follow the text just set, so they are placed after it.
    placeMarks();
    showStatusName();
}

void KitStatus::placeMarks() {
    const QRect strip = folderPath_->geometry();
    const int gap = twipsToPixels(120);
    // The marks start one gap after the drawn path text, not after the label's full width, so they
    // sit right beside a short path.
    int left =
        strip.left() + folderPath_->margin() + folderPath_->fontMetrics().horizontalAdvance(folderPath_->text()) + gap;
    unsavedMark_->setGeometry(left, strip.top(), unsavedMark_->sizeHint().width(), strip.height());
    // isHidden reflects the label's own state; isVisible would also be false while the strip
    // itself is not shown.
    if (!unsavedMark_->isHidden()) {
        left += unsavedMark_->width() + gap;
    }
    // The count is placed even while hidden, so it already stands in the right place when shown.
    markedCount_->setGeometry(left, strip.top(), markedCount_->sizeHint().width(), strip.height());
}

// A screen reader cannot see the path and the mark side by side: the strip's
// name says both, and its change is announced as a name change.
void KitStatus::showStatusName() {
    QString name = session_.folder() ? QStringLiteral("Kit folder %1").arg(isolatedText_(*session_.folder()))
                                     : QStringLiteral("No kit folder loaded");
    // The count first: an edit that adds the unsaved mark then only adds to the name.
    if (!markedCount_->isHidden()) {
        name += QStringLiteral(", ") + markedCount_->text();
    }
    if (session_.hasUnsavedEdits()) {
        name += QStringLiteral(", unsaved changes");
    }
    // Setting the name sends the name-change event.
    if (folderPath_->accessibleName() != name) {
        folderPath_->setAccessibleName(name);
    }
}

void KitStatus::showKitState() {
    // The visibility is set before placeMarks, which moves the count past the unsaved mark only
    // when that mark is shown.
    unsavedMark_->setVisible(session_.hasUnsavedEdits());
    showValueMarks();
    placeMarks();
    showStatusName();
}

void KitStatus::showValueMarks() {
    int marked = 0;
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const std::optional<RowMark> mark = session_.mark(row);
        // An unmarked row gets an empty text, so each call sets every row afresh.
        groups_.markRow(row, mark ? markText(row, *mark) : QString());
        marked += mark ? 1 : 0;
    }
    // Only a count of exactly 1 takes the singular; 0 still gets a text but the label is hidden.
    markedCount_->setText(marked == 1 ? QStringLiteral("1 setting marked")
                                      : QStringLiteral("%1 settings marked").arg(marked));
    markedCount_->setVisible(marked > 0);
}

QString KitStatus::originText(const RowOrigin& origin) const {
    // No folder means the value dates from before any config.txt gave one.
    if (!origin.folder) {
        return QStringLiteral("no earlier kit's config.txt gave this value");
    }
    if (origin.edited) {
        return QStringLiteral("carried over from an edit not saved in %1").arg(isolatedText_(*origin.folder));
    }
    return QStringLiteral("carried over from %1").arg(isolatedText_(*origin.folder));
}

QString KitStatus::markText(std::size_t row, const RowMark& mark) const {
    const KeySpec& keyInfo = kKeyTable[row];
    // An empty said text, as for any standing that stores none, reads "config.txt gives no value".
    const QString said = mark.said.empty() ? QStringLiteral("config.txt gives no value")
                                           : QStringLiteral("config.txt says %1").arg(fromFileText(mark.said));
    switch (mark.standing) {
        case Standing::NotInFile:
            return QStringLiteral("not in this kit's config.txt: ") + originText(mark.origin);
        case Standing::NoFile:
            return QStringLiteral("this folder has no config.txt: ") + originText(mark.origin);
        case Standing::BlankFile:
            return QStringLiteral("this folder's config.txt is empty: ") + originText(mark.origin);
        case Standing::NoSettings:
            return QStringLiteral("this folder's config.txt holds no setting: ") + originText(mark.origin);
        case Standing::Refused:
            return QStringLiteral("this folder's config.txt cannot be read: ") + originText(mark.origin);
        case Standing::NoColour:
            return said + QStringLiteral("; a colour is six hexadecimal digits");
        case Standing::Otherwise:
            if (keyInfo.kind == KeyKind::List) {
                // For example, a list row whose file says 9, with a maximum of 4, reads
                // "config.txt says 9; <step name> holds 0 to 4".
                return QStringLiteral("%1; %2 holds 0 to %3").arg(said, KitEditor::stepName(row)).arg(keyInfo.max);
            }
            // The field's own value is read from the session, so the mark shows what the field
            // holds now.
            return QStringLiteral("%1; the field shows %2").arg(said, fromFileText(session_.values()[row]));
    }
    return QString();
}

}  // namespace vardolin::ui
