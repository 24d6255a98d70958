/*
 * Runs the folder search field above the tree. A FolderWalker walks below the tree's root folder,
 * and a FolderResults matches the text against the walker's index. Text changes and the walker's
 * grown and finished signals all lead to showMatches, which hands the results to the tree and
 * refreshes the marks. Three labels laid over the field's right end (searching, count, unreadable)
 * are placed by placeMarks, which also sets the text margins. walked_ records that this search's
 * walk has started; forget cancels the walk and clears walked_, so the next non-empty text walks
 * again.
 */
#include "ui/FolderFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

#include "ui/FolderSearch.h"
#include "ui/FolderTree.h"

namespace vardolin::ui {

FolderFilter::FolderFilter(FolderTree* tree, QWidget* parent)
    : QLineEdit(parent),
      tree_(tree),
      walker_(new FolderWalker(this)),
      results_(new FolderResults(this)),
      searching_(new QLabel(QStringLiteral("Searching\u2026"), this)),
      count_(new QLabel(this)),
      unreadable_(new QLabel(this)) {
    setPlaceholderText(QStringLiteral("Find a folder (Ctrl+F)"));
    setClearButtonEnabled(true);
    searching_->setObjectName(QStringLiteral("FolderFilterSearching"));
    searching_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The marks let clicks through to the field under them and take the placeholder colour, so
    // they read as hints rather than typed text.
    searching_->setAttribute(Qt::WA_TransparentForMouseEvents);
    searching_->setForegroundRole(QPalette::PlaceholderText);
    searching_->hide();
    count_->setObjectName(QStringLiteral("FolderFilterCount"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count_->setAttribute(Qt::WA_TransparentForMouseEvents);
    count_->setForegroundRole(QPalette::PlaceholderText);
    count_->hide();
    unreadable_->setObjectName(QStringLiteral("FolderFilterUnreadable"));
    unreadable_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unreadable_->setAttribute(Qt::WA_TransparentForMouseEvents);
    unreadable_->setForegroundRole(QPalette::PlaceholderText);
    unreadable_->hide();
    // The results read the walker's index through this pointer; start and forget set it again
    // after the walk changes.
    results_->setIndex(&walker_->index());

    connect(this, &QLineEdit::textChanged, this, &FolderFilter::onTextChanged);
    connect(walker_, &FolderWalker::grown, this, [this] {
        // With empty text the tree shows folders, not results, so a growing walk is not matched.
        if (!text().isEmpty()) showMatches();
    });
    connect(walker_, &FolderWalker::finished, this, [this] {
        // showMark runs even for empty text, so the searching mark goes when the walk ends;
        // resultsComplete is emitted only when there is text.
        showMark();
        if (!text().isEmpty()) {
            showMatches();
            emit resultsComplete();
        }
    });
    // A new root is a new search: what was found below the old one is no answer.
    connect(tree_, &FolderTree::rootChanging, this, [this] {
        // With signals blocked, clearing the text does not reach onTextChanged, and so does not
        // ask the tree to show its folders while the root is changing. forget cancels the walk and
        // clears walked_, so the next text walks the new root.
        const QSignalBlocker quiet(this);
        clear();
        forget();
    });
    tree_->installEventFilter(this);
    // The field is shown only while the tree is; eventFilter keeps this true as the tree is shown
    // or hidden.
    setVisible(!tree_->isHidden());
}

FolderFilter::~FolderFilter() {
    // tree_ is null if the tree was destroyed first, and then there is no filter to remove. The
    // walk is cancelled before the walker, a child of the field, goes with it.
    if (tree_ != nullptr) tree_->removeEventFilter(this);
    walker_->cancel();
}

bool FolderFilter::isSearching() const { return walker_->isWalking(); }

void FolderFilter::forget() {
    walker_->cancel();
    // With walked_ false, the next non-empty text starts a new walk.
    walked_ = false;
    results_->setIndex(&walker_->index());
    showMark();
}

void FolderFilter::showMark() {
    // While the walk runs the count would only grow: the field says it is searching until the count is final.
    const bool searching = walker_->isWalking();
    // The count shows only once the walk has ended, a walk was made for this search, and there is
    // text. After Escape the text is empty, so the count is hidden even though the walk finished.
    const bool counted = !searching && walked_ && !text().isEmpty();
    const int unread = counted ? walker_->unreadableCount() : 0;
    if (counted) count_->setText(results_->summary());
    unreadableNote_.clear();
    if (unread > 0) {
        unreadableNote_ = unread == 1 ? QStringLiteral("1 folder could not be read")
                                      : QStringLiteral("%1 folders could not be read").arg(unread);
    }
    searching_->setVisible(searching);
    count_->setVisible(counted);
    QString description = counted ? count_->text() : QString();
    // For example "40 kits in 40 teams; 3 folders could not be read", so a screen reader hears
    // what the marks show.
    if (unread > 0) description += QStringLiteral("; ") + unreadableNote_;
    setAccessibleDescription(description);
    placeMarks();
}

void FolderFilter::placeMarks() {
    // Left of the clear button, which shows as soon as there is text; the count
    // at the right end, what could not be read left of it.
    const int right = height();
    const int gap = fontMetrics().horizontalAdvance(QStringLiteral("  "));
    searching_->setGeometry(0, 0, width() - right, height());
    count_->setGeometry(0, 0, width() - right, height());
    // isVisibleTo reads the visibility showMark has just set, even while the field itself is
    // hidden.
    const int countWidth = count_->isVisibleTo(this) ? count_->sizeHint().width() : 0;
    // With width 300, right 24, a count 110 wide and a gap of 8, the note must end by 158; max
    // keeps a very narrow field from giving a negative width.
    const int noteRight = std::max(0, width() - right - countWidth - gap);
    unreadable_->setGeometry(0, 0, noteRight, height());
    // The count always shows whole and the text typed keeps room for a few
    // letters (it scrolls to the cursor); the note takes the rest, cut short
    // where it must be, and the field's tip then says it whole.
    QString note;
    if (countWidth > 0 && !unreadableNote_.isEmpty()) {
        // The room kept for typing is capped at three average characters: 200 pixels of text with
        // a 7-pixel average keeps 21.
        const int typed = std::min(fontMetrics().horizontalAdvance(text()), 3 * fontMetrics().averageCharWidth());
        note = fontMetrics().elidedText(unreadableNote_, Qt::ElideRight, std::max(0, noteRight - typed));
    }
    unreadable_->setText(note);
    unreadable_->setVisible(!note.isEmpty());
    // The tip is set only when the note was cut, and is cleared otherwise.
    setToolTip(!note.isEmpty() && note != unreadableNote_ ? unreadableNote_ : QString());
    // The text stops short of the marks rather than run under them.
    int marks = 0;
    if (searching_->isVisibleTo(this)) {
        marks = searching_->sizeHint().width();
    } else if (countWidth > 0) {
        // The margin covers the count and, when the note shows, the gap and the note.
        marks = countWidth + (note.isEmpty() ? 0 : gap + unreadable_->sizeHint().width());
    }
    // right is added so that the text also stops short of the clear button; with no marks, the
    // margin is 0.
    setTextMargins(0, 0, marks > 0 ? marks + right : 0, 0);
}

void FolderFilter::onTextChanged(const QString& text) {
    if (text.isEmpty()) {
        // Empty text gives the walk up, and the tree goes back to the folders with the loaded one
        // highlighted.
        forget();
        tree_->showFolders(loaded());
        return;
    }
    // Only the first non-empty text of a search starts a walk; typing on matches again against the
    // same index.
    if (!walked_) {
        walked_ = true;
        walker_->start(tree_->folderModel()->rootFolder());
        results_->setIndex(&walker_->index());
    }
    showMatches();
    // When the walk has already ended, the results are complete now; otherwise the finished
    // handler emits the signal.
    if (!walker_->isWalking()) emit resultsComplete();
}

void FolderFilter::showMatches() {
    results_->match(text());
    tree_->showResults(results_);
    // After each match, the loaded folder is highlighted among the results.
    if (const auto folder = loaded()) tree_->showLoaded(*folder);
    showMark();
}

void FolderFilter::keyPressEvent(QKeyEvent* event) {
    // With empty text, Escape goes on to QLineEdit's own handling.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    // Down acts only while the tree shows results. The first match becomes current without
    // changing the selection.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Down && tree_->showsResults()) {
        const QModelIndex first = results_->firstMatch();
        if (first.isValid()) {
            tree_->setFocus(Qt::TabFocusReason);
            tree_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
            tree_->scrollTo(first);
        }
        // Down is accepted even when nothing matches, so the key goes no further.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool FolderFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_) {
        switch (event->type()) {
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                // ShowToParent and HideToParent come with an explicit show or hide of the tree;
                // isHidden reads that state, not an ancestor's visibility.
                setVisible(!tree_->isHidden());
                break;
            case QEvent::KeyPress: {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !text().isEmpty()) {
                    clear();
                    // Returning true consumes Escape, so the tree does not act on it as well.
                    return true;
                }
                // A team is no kit to load: Enter opens it to show its kits, as the tree's arrow does.
                const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                                   (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
                if (enter && tree_->showsResults()) {
                    const QModelIndex row = tree_->currentIndex();
                    // Only a row that is not a kit and has children is expanded here; a kit row,
                    // or Enter outside the results, goes on to the tree.
                    if (row.isValid() && !results_->isKit(row) && results_->hasChildren(row)) {
                        tree_->expand(row);
                        return true;
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void FolderFilter::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // placeMarks runs after the base resize because its geometry uses the new width and height.
    placeMarks();
}

}  // namespace vardolin::ui
