#include "ui/FolderFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

#include "ui/FolderSearch.h"
#include "ui/FolderTree.h"

namespace vardolin::ui {

FolderFilter::FolderFilter(FolderTree* tree, QWidget* parent)
    : QLineEdit(parent),
      tree_(tree),
      walker_(new FolderWalker(this)),
      results_(new FolderResults(this)),
      searching_(new QLabel(QStringLiteral("Searching\u2026"), this)),
      count_(new QLabel(this)) {
    setPlaceholderText(QStringLiteral("Find a folder (Ctrl+F)"));
    setClearButtonEnabled(true);
    searching_->setObjectName(QStringLiteral("FolderFilterSearching"));
    searching_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    searching_->setAttribute(Qt::WA_TransparentForMouseEvents);
    searching_->setForegroundRole(QPalette::PlaceholderText);
    searching_->hide();
    count_->setObjectName(QStringLiteral("FolderFilterCount"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count_->setAttribute(Qt::WA_TransparentForMouseEvents);
    count_->setForegroundRole(QPalette::PlaceholderText);
    count_->hide();
    results_->setIndex(&walker_->index());

    connect(this, &QLineEdit::textChanged, this, &FolderFilter::onTextChanged);
    connect(walker_, &FolderWalker::grown, this, [this] {
        if (!text().isEmpty()) showMatches();
    });
    connect(walker_, &FolderWalker::finished, this, [this] {
        showMark();
        if (!text().isEmpty()) {
            showMatches();
            emit resultsComplete();
        }
    });
    // A new root is a new search: what was found below the old one is no answer.
    connect(tree_, &FolderTree::rootChanging, this, [this] {
        const QSignalBlocker quiet(this);
        clear();
        forget();
    });
    tree_->installEventFilter(this);
    setVisible(!tree_->isHidden());
}

FolderFilter::~FolderFilter() {
    if (tree_ != nullptr) tree_->removeEventFilter(this);
    walker_->cancel();
}

bool FolderFilter::isSearching() const { return walker_->isWalking(); }

void FolderFilter::forget() {
    walker_->cancel();
    walked_ = false;
    results_->setIndex(&walker_->index());
    showMark();
}

void FolderFilter::showMark() {
    // While the walk runs the count would only grow: the field says it is searching until the count is final.
    const bool searching = walker_->isWalking();
    const bool counted = !searching && walked_ && !text().isEmpty();
    if (counted) count_->setText(results_->summary());
    searching_->setVisible(searching);
    count_->setVisible(counted);
    setAccessibleDescription(counted ? count_->text() : QString());
    // The text stops short of the mark rather than run under it.
    const QLabel* shown = searching ? searching_ : counted ? count_ : nullptr;
    setTextMargins(0, 0, shown != nullptr ? shown->sizeHint().width() + height() : 0, 0);
}

void FolderFilter::onTextChanged(const QString& text) {
    if (text.isEmpty()) {
        forget();
        tree_->showFolders(loaded());
        return;
    }
    if (!walked_) {
        walked_ = true;
        walker_->start(tree_->folderModel()->rootFolder());
        results_->setIndex(&walker_->index());
    }
    showMatches();
    if (!walker_->isWalking()) emit resultsComplete();
}

void FolderFilter::showMatches() {
    results_->match(text());
    tree_->showResults(results_);
    if (const auto folder = loaded()) tree_->showLoaded(*folder);
    showMark();
}

void FolderFilter::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Down && tree_->showsResults()) {
        const QModelIndex first = results_->firstMatch();
        if (first.isValid()) {
            tree_->setFocus(Qt::TabFocusReason);
            tree_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
            tree_->scrollTo(first);
        }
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
                setVisible(!tree_->isHidden());
                break;
            case QEvent::KeyPress: {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !text().isEmpty()) {
                    clear();
                    return true;
                }
                // A team is no kit to load: Enter opens it to show its kits, as the tree's arrow does.
                const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                                   (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
                if (enter && tree_->showsResults()) {
                    const QModelIndex row = tree_->currentIndex();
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
    // Left of the clear button, which shows as soon as there is text.
    const int right = height();
    searching_->setGeometry(0, 0, width() - right, height());
    count_->setGeometry(0, 0, width() - right, height());
}

}  // namespace vardolin::ui
