#pragma once
// "History of This Kit": the versions of the loaded kit's config.txt that saves
// replaced, newest first, with when, by which program and what that save
// changed. Choosing one says what restoring it would change in the file as it
// is now; Restore closes the window with that version chosen, and the main
// window restores it as it saves (asking about unsaved edits first, under the
// kit folder's lock, only over the file shown here).

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace vardolin::ui {

// One version as the window lists it.
struct ShownVersion {
    std::int64_t time = 0;               // seconds since the epoch, when the save replaced it
    std::string program;                 // what saved over it: "vardolin", "vardolin-kit set ..."
    std::string what;                    // what that save changed, in one line
    std::optional<std::string> content;  // the config.txt it was; none: there was no config.txt
};

class KitHistoryWindow : public QDialog {
    Q_OBJECT
public:
    // VERSIONS newest first; CURRENT is the kit's config.txt now (none: there is none).
    KitHistoryWindow(QWidget* parent, const QString& kitName, std::vector<ShownVersion> versions,
                     std::optional<std::string> current);

    // A line under the list: what the window could not show.
    void setNote(const QString& note);
    // The version chosen when the window closed with Restore.
    std::optional<std::size_t> chosen() const { return chosen_; }

private:
    void showChoice();

    std::vector<ShownVersion> versions_;
    std::optional<std::string> current_;
    QTreeView* list_ = nullptr;
    QStandardItemModel* rows_ = nullptr;
    QLabel* change_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* restore_ = nullptr;
    std::optional<std::size_t> chosen_;
};

}  // namespace vardolin::ui
