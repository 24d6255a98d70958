#pragma once
// Reaching a folder's row in the folder tree as the user does.

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/FolderTree.h"

namespace vardolin::test {

// The folder's row, scrolled into view (its parents opened, as the user would).
inline QModelIndex ShowRow(ui::FolderTree& tree, const QString& folder) {
    const QModelIndex index = tree.folderModel()->index(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
    if (index.isValid()) tree.scrollTo(index);
    return index;
}

// Selects the folder's row with the arrow keys, from wherever the tree's cursor is;
// arriving on a row with a key selects it, which loads it. A row that is the
// cursor's already is left and come back to.
inline void SelectRowWithKeys(ui::FolderTree& tree, const QString& folder) {
    const QModelIndex index = ShowRow(tree, folder);
    ASSERT_TRUE(index.isValid()) << folder.toStdString() << " is not in the tree";
    tree.setFocus();
    if (tree.currentIndex() == index) {
        QTest::keyClick(&tree, tree.indexBelow(index).isValid() ? Qt::Key_Down : Qt::Key_Up);
    }
    for (int presses = 0; presses < 1000 && tree.currentIndex() != index; ++presses) {
        const bool below =
            !tree.currentIndex().isValid() || tree.visualRect(tree.currentIndex()).top() < tree.visualRect(index).top();
        QTest::keyClick(&tree, below ? Qt::Key_Down : Qt::Key_Up);
    }
    ASSERT_EQ(tree.currentIndex(), index) << "could not reach " << folder.toStdString();
}

}  // namespace vardolin::test
