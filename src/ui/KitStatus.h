#pragma once
// The status strip under the window's client area: the version, the copyright
// line, the kit folder loaded with a mark while it has unsaved edits and the
// count of settings marked; and the marks themselves, on each field whose value
// is not the kit's own file's, saying where it came from. A screen reader hears
// the strip as one name that says all of it.

#include <QObject>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>

class QLabel;
class QWidget;

namespace vardolin::ui {

class KitSession;
class SettingGroups;
struct RowMark;
struct RowOrigin;

class KitStatus : public QObject {
    Q_OBJECT
public:
    // How a folder is named in the strip and the marks: plain, and isolated to
    // stand inside a sentence.
    using FolderText = std::function<QString(const std::filesystem::path& folder)>;

    // Builds the strip's labels on STRIP, whose top is the client area's y 9720.
    KitStatus(QWidget* strip, const KitSession& session, SettingGroups& groups, FolderText plainText,
              FolderText isolatedText);

    // The folder loaded, or none, as the strip names it.
    void showFolderPath();
    // The unsaved mark, the field marks and their count, as the kit's state is now.
    void showKitState();

private:
    void showValueMarks();
    // Places the unsaved mark and the marked count after the folder path.
    void placeMarks();
    void showStatusName();
    // Where the value a row shows came from, as its mark says it.
    QString originText(const RowOrigin& origin) const;
    QString markText(std::size_t row, const RowMark& mark) const;

    const KitSession& session_;
    SettingGroups& groups_;
    FolderText plainText_;
    FolderText isolatedText_;
    QLabel* folderPath_ = nullptr;
    QLabel* unsavedMark_ = nullptr;
    QLabel* markedCount_ = nullptr;
};

}  // namespace vardolin::ui
