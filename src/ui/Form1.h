#pragma once
// The editor's main window: the folder tree of the GDB, the kit preview with its
// sample digits, the six setting groups that show one kit's values, the menus
// and the status strip.
//
// The window composes its parts and keeps the menus, the left column, the
// questions, Open GDB, the drop of a folder and the shutdown:
//   KitSession     the kit: its values, saved state, reading and saving, the history
//   KitEditor      what the user's picks, typing, copy and paste do to the kit
//   SettingGroups  the 33 controls of the right column and their paging
//   NumberSamples  the sample digits over the preview
//   KitStatus      the status strip and the marks on the fields
//   RecentGdbs     the Recent GDBs menu and the list kept for the next start
//   Questions      the messages, questions and choosers shown to the user
//   ClientArea     the drawn lines and the frame; the part above the status
//                  strip scrolls where the screen is too small for the window
//   WindowFit      the window's size and place on the screen it stands on
// Source files: Form1.cpp (composition, kit folders, saving, Open GDB,
// shutdown), Form1Help.cpp (update check, About).

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/kitsave.h"
#include "core/locations.h"
#include "core/recent.h"
#include "core/settings.h"
#include "ui/Questions.h"
#include "ui/UrlOpener.h"

class QAction;
class QMimeData;

namespace vardolin::ui {

class Dialog1;
class FolderFilter;
class FolderTree;
class ImageView;
class KitEditor;
class KitSession;
class KitStatus;
class NumberSamples;
class RecentGdbs;
class SettingGroups;
class UpdateCheck;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // PLACES: the Temp folder (template and placeholder pictures) and where
    // Setting.ini is read and written. Default: none, as for a window that
    // shows itself only.
    explicit Form1(Locations places = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // ---- Start-up (the application shell calls these once, in this order) ----
    // Reads Setting.ini and roots or hides the folder tree; reads the recent GDBs
    // kept beside the Setting.ini the editor writes.
    // A problem with a file is told to the user; the editor still starts.
    void ReadSettings();
    // Appends the entries of all 26 list fields; selects nothing.
    void FillValueLists();
    // What closing the window or Exit runs, once per run.
    void setShutdown(std::function<void()> shutdown) { shutdown_ = std::move(shutdown); }

    // ---- Seams for tests and tools ----
    void setNotifier(Notifier notifier) { questions_.setNotifier(std::move(notifier)); }
    void setFolderChooser(FolderChooser chooser) { questions_.setFolderChooser(std::move(chooser)); }
    void setAsker(Asker asker) { questions_.setAsker(std::move(asker)); }
    void setColourChooser(ColourChooser chooser) { questions_.setColourChooser(std::move(chooser)); }
    void notify(QMessageBox::Icon icon, const QString& title, const QString& text);

    // ---- Operations ----
    // Highlights FOLDER in the tree when the tree shows it, and loads it as
    // selecting it does. Asks nothing: unsaved edits give way, as when the user
    // chose Discard.
    void selectKitFolder(const std::filesystem::path& folder);
    // "Save Changed": writes the kit's values into the folder loaded and
    // highlighted; true when the disk holds what the editor shows afterwards.
    bool SaveKitConfig();
    // "Open GDB": asks for the GDB folder, then opens it with openGdb.
    void ChooseGdbRoot();
    // Opens the GDB folder ROOT (a path as the user gave it): asks what becomes of
    // unsaved edits first, roots the tree there and remembers it, then highlights
    // and loads KIT when one is given. False when nothing changed: the user
    // stayed, or ROOT is no GDB folder (the user is told why). A root the
    // settings file cannot hold as it is is shown but not remembered: the file
    // keeps the root it names, and the user is told.
    bool openGdb(const std::filesystem::path& root, const std::optional<std::filesystem::path>& kit = std::nullopt);
    // Opens FOLDER as the command line and a dropped folder do: its GDB, the
    // nearest folder at or above it whose name ends in GDB or gdb, as openGdb
    // opens it, with FOLDER highlighted and loaded when it lies inside. A FOLDER
    // that is not there or inside no GDB is told to the user; false then.
    bool openPath(const std::filesystem::path& folder);
    // The first thing after the window is shown: opens FOLDER when one was given
    // on the command line; otherwise, or when it cannot be opened, highlights and
    // loads the kit loaded when the editor last ended, if it is still below the root.
    void openAtStart(const std::optional<std::filesystem::path>& folder);
    const Recent& recentGdbs() const;
    // Ends the program: runs the shutdown the first time only. Asks nothing.
    void runShutdown();
    bool shutdownDone() const { return shutdownDone_; }

    // Where the window finds its data files and keeps its settings.
    const Locations& places() const { return places_; }

    // ---- The kit ----
    const KitSession& session() const { return *session_; }
    // Whether the user changed a value of the loaded kit since it was loaded or saved.
    bool hasUnsavedChanges() const;
    // The folder loaded, as shown (native separators), or "" when none is.
    QString loadedFolder() const;
    const std::optional<std::filesystem::path>& loadedFolderPath() const;

    // The height of the find field above the folder tree, in twips: the tree starts below it.
    static constexpr int kFolderFilterHeight = 375;

protected:
    void closeEvent(QCloseEvent* event) override;
    // F5 reads the folder tree again wherever the focus is: a key the focused
    // control does not use comes here.
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go in reading order: the tree, then each setting group
    // from top to bottom. A row on a group's other page is paged into view first.
    bool focusNextPrevChild(bool next) override;
    // A folder dragged from a file manager opens as the command line's does.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildLeftColumn(QWidget* client);
    void showTreeRoot(const std::optional<std::string>& root);
    void showTreeFolder(const std::filesystem::path& folder);
    void reopenLastKit();
    // The local folder or file a drag carries, if any, as the system names it.
    static std::optional<std::filesystem::path> droppedPath(const QMimeData* data);

    // ---- The loaded kit ----
    // The tree's selection handler: reads FOLDER into the kit and shows it.
    void LoadKitFolder(const std::filesystem::path& folder);
    void showTitlePicture();
    // Nothing is loaded any more: nothing to edit or save, the title picture shows.
    void unloadKit();
    void onLoadedFolderGone();
    // Asks what becomes of unsaved edits before the kit is left; false: stay.
    bool mayLeaveKit();
    // Asks before a save that changes what the user did not edit; false: the user cancelled.
    bool mayWrite(const SavePlan& plan);
    // The folder as the status strip and the questions name it: below the GDB root when it is there.
    // Isolated, to stand inside a sentence.
    QString folderText(const std::filesystem::path& folder) const;
    QString folderPathText(const std::filesystem::path& folder) const;
    // Save, Undo, Redo, Copy, Paste and the status strip, as the kit's state is now.
    void showKitState();
    // "History of This Kit": lists the versions saves replaced and restores the one chosen.
    void showKitHistory();
    // A history that cannot be kept is told once per run; the saves go on.
    void tellHistoryProblem(const std::optional<Error>& problem);

    Locations places_;
    Settings settings_;

    std::function<void()> shutdown_;
    bool shutdownDone_ = false;
    bool historyProblemTold_ = false;
    Questions questions_;

    KitSession* session_ = nullptr;
    SettingGroups* groups_ = nullptr;
    NumberSamples* samples_ = nullptr;
    KitEditor* editor_ = nullptr;
    KitStatus* status_ = nullptr;
    RecentGdbs* recent_ = nullptr;

    QAction* save_ = nullptr;
    QAction* history_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* copySettings_ = nullptr;
    QAction* pasteSettings_ = nullptr;

    FolderTree* tree_ = nullptr;
    FolderFilter* filter_ = nullptr;
    ImageView* kitPreview_ = nullptr;

    // ---- The Help menu (Form1Help.cpp) ----
    void checkForUpdate();
    void showAbout();
    UrlOpener urlOpener_ = openUrlOnDesktop;
    UpdateCheck* updateCheck_ = nullptr;  // made by the first check
    QPointer<Dialog1> aboutWindow_;       // made by About, gone when the user closes it
    UrlOpener forwardToUrlOpener();

public:
    // ---- Seams of the Help menu (Form1Help.cpp) ----
    // Where the update and About windows send their links: the desktop by default.
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    // The update check, made on first use; tests point it at their own server.
    UpdateCheck& updateCheck();
    // The About window while it exists.
    Dialog1* aboutWindow() const;
};

}  // namespace vardolin::ui
