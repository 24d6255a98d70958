#pragma once
// The field above the folder tree that finds a kit by name. Typing shows, in the
// tree, only the folders whose path below the GDB holds every word of the text
// (ignoring accents and case, in any order, '/' across folders) with the folders
// above and below them, found below the whole GDB whether the tree has listed
// them or not; the field says how many kits that is, or that nothing matches.
// Down moves into those results; Enter or a click loads a kit there as anywhere
// in the tree, while Enter on a team opens it; Escape, in the field or the tree,
// clears the text and shows the folders again with the loaded one highlighted.
//
// The folders are walked once per search, off the window's thread, while the
// field says that it is searching; a text typed on meanwhile replaces the one
// searched for (nothing found for the old text is shown), and clearing the text,
// a new root or closing the window gives the walk up. Folders the walk could not
// read are counted beside what it found: a search that missed them says so.

#include <QLineEdit>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>

class QLabel;

namespace vardolin::ui {

class FolderTree;
class FolderResults;
class FolderWalker;

class FolderFilter : public QLineEdit {
    Q_OBJECT
public:
    FolderFilter(FolderTree* tree, QWidget* parent = nullptr);
    ~FolderFilter() override;

    // The folder the window has loaded, to highlight among the results and after Escape.
    void setLoadedFolder(std::function<std::optional<std::filesystem::path>()> loaded) { loaded_ = std::move(loaded); }
    bool isSearching() const;
    // Shown inside the field's right end while the folders are walked.
    QLabel* searchingMark() const { return searching_; }
    // Shown there once the results are complete: "40 kits in 40 teams", "No folder matches".
    QLabel* countMark() const { return count_; }
    // Shown left of the count once the results are complete, when folders could
    // not be read: "3 folders could not be read" (cut short when the field is
    // too narrow for it, the text typed and the count).
    QLabel* unreadableMark() const { return unreadable_; }
    FolderResults* results() const { return results_; }

signals:
    // The results shown now are complete for the text: the walk has ended and they are matched.
    void resultsComplete();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void showMatches();
    void forget();
    void showMark();
    void placeMarks();
    std::optional<std::filesystem::path> loaded() const { return loaded_ ? loaded_() : std::nullopt; }

    QPointer<FolderTree> tree_;  // the window may take the tree down first
    FolderWalker* walker_;
    FolderResults* results_;
    QLabel* searching_;
    QLabel* count_;
    QLabel* unreadable_;
    QString unreadableNote_;  // what unreadable_ says when there is room for all of it
    bool walked_ = false;     // the folders of this search are walked, or being walked
    std::function<std::optional<std::filesystem::path>()> loaded_;
};

}  // namespace vardolin::ui
