#pragma once
// The editor's main window: the folder tree of the GDB, the kit preview with its
// sample digits, the six setting groups that show one kit's values, the menus
// and the status strip.
//
// The window composes its parts and keeps the menus, the left column, the status
// strip, the shutdown and Help:
//   KitSession     the kit: values, saved state, loading and saving, the history
//   SettingGroups  the 33 controls of the right column and their paging
//   NumberSamples  the sample digits' placement
//   Questions      the messages, questions and choosers shown to the user
//   ClientArea     the drawn lines and the frame; the part above the status
//                  strip scrolls where the screen is too small for the window
//   WindowFit      the window's size and place on the screen it stands on
// Source files: Form1.cpp (composition, loading, saving, Open GDB, edits,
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

#include "core/kitconfig.h"
#include "core/recent.h"
#include "core/settings.h"
#include "ui/KitSession.h"
#include "ui/PathText.h"
#include "ui/Questions.h"
#include "ui/UrlOpener.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QScrollBar;

namespace vardolin::ui {

class Dialog1;
class FolderFilter;
class FolderTree;
class ImageView;
class NumberSamples;
class SettingGroups;
class UpdateCheck;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // ---- Start-up (the application shell calls these once, in this order) ----
    // The Temp folder: template and placeholder pictures, and Setting.ini unless
    // setSettingsFolders names other folders for it afterwards.
    void setTempFolder(const std::filesystem::path& tempFolder);
    const std::filesystem::path& tempFolder() const { return tempFolder_; }
    // Where Setting.ini is read at start and where "Open GDB" rewrites it.
    void setSettingsFolders(const std::filesystem::path& readFolder, const std::filesystem::path& writeFolder);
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
    using ColourChooser = ui::ColourChooser;
    void setColourChooser(ColourChooser chooser) { questions_.setColourChooser(std::move(chooser)); }
    void notify(QMessageBox::Icon icon, const QString& title, const QString& text);

    // ---- Operations ----
    // Loads FOLDER as a kit folder (what selecting it in the tree does) and
    // highlights it in the tree when the tree shows it. Asks nothing: unsaved
    // edits give way, as when the user chose Discard.
    void LoadKitFolder(const std::filesystem::path& folder);
    void LoadKitFolder(const QString& folder) { LoadKitFolder(textPath(folder)); }
    // "Save Changed": writes the editor's values into the folder loaded and highlighted.
    void SaveKitConfig();
    // "Open GDB": asks for the GDB folder, then opens it with openGdb.
    void ChooseGdbRoot();
    // Opens the GDB folder ROOT (a path as the user gave it): asks what becomes of
    // unsaved edits first, roots the tree there and remembers it, then highlights
    // and loads KIT when one is given. False when nothing changed: the user
    // stayed, or ROOT is no GDB folder (the user is told why). A root the
    // settings file cannot hold as it is is shown but not remembered: the file
    // keeps the root it names, and the user is told.
    bool openGdb(const std::filesystem::path& root, const std::optional<std::filesystem::path>& kit = std::nullopt);
    // The same for a folder the user typed or chose, as text.
    bool openGdb(const QString& root, const std::optional<std::filesystem::path>& kit = std::nullopt);
    // Opens FOLDER as the command line and a dropped folder do: its GDB, the
    // nearest folder at or above it whose name ends in GDB or gdb, as openGdb
    // opens it, with FOLDER highlighted and loaded when it lies inside. A FOLDER
    // that is not there or inside no GDB is told to the user; false then.
    bool openPath(const std::filesystem::path& folder);
    // The first thing after the window is shown: opens FOLDER when one was given
    // on the command line; otherwise, or when it cannot be opened, highlights and
    // loads the kit loaded when the editor last ended, if it is still below the root.
    void openAtStart(const std::optional<std::filesystem::path>& folder);
    // Opens a GDB of the Recent GDBs menu. One that cannot be opened (gone, not
    // a full path, behind a link loop, ...) is told and leaves the list; the
    // settings file never names it.
    void openRecentGdb(const std::filesystem::path& root);
    const Recent& recentGdbs() const { return recent_; }
    // Ends the program: runs the shutdown the first time only. Asks nothing.
    void runShutdown();
    bool shutdownDone() const { return shutdownDone_; }
    // Whether the user changed a value of the loaded kit since it was loaded or saved.
    bool hasUnsavedChanges() const;

    // The values the list fields and colour fields show, by key-table row.
    KitConfig editorValues() const;
    // Shows VALUES: a list value that is no entry of its field leaves the field as
    // it was; "" clears the field's selection. Runs no pick handler.
    void showEditorValues(const KitConfig& values);

    const std::string& kitText() const { return session_->kitText(); }
    const Settings& currentSettings() const { return settings_; }
    // The folder loaded, as shown (native separators), or "" when none is.
    QString loadedFolder() const;
    const std::optional<std::filesystem::path>& loadedFolderPath() const { return session_->folder(); }
    // The kit being edited.
    KitSession& session() const { return *session_; }
    SettingGroups& groups() const { return *groups_; }

    // ---- Controls, by the names and indexes the editor's design gives them ----
    // array: 1, 3, 4, 5 or 6 (ComboBox1 ... ComboBox6); nullptr when out of range.
    QComboBox* comboBox(int array, int index) const;
    // array: 1 to 6 (Label1 ... Label6).
    QLabel* label(int array, int index) const;
    QLineEdit* flatEdit(int index) const;       // FlatEdit2(0..6)
    QPushButton* colorPicker(int index) const;  // ColorPicker2(0..6)
    QScrollBar* scrollBar(int number) const;    // ScrollBar1 ... ScrollBar6
    QGroupBox* groupBox(int number) const;      // GroupBox1 ... GroupBox12 (even: inner panels)
    FolderTree* folderTree() const { return tree_; }
    FolderFilter* folderFilter() const { return filter_; }
    // The height of the find field above the folder tree, in twips: the tree starts below it.
    static constexpr int kFolderFilterHeight = 375;
    ImageView* kitPreview() const { return kitPreview_; }
    ImageView* backNumberSample() const;
    ImageView* frontNumberSample() const;
    ImageView* leftShortNumberSample() const;
    ImageView* rightShortNumberSample() const;
    QAction* openAction() const { return open_; }
    QAction* saveAction() const { return save_; }
    QMenu* recentMenu() const { return recentMenu_; }
    QAction* exitAction() const { return exit_; }
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    QAction* copySettingsAction() const { return copySettings_; }
    QAction* pasteSettingsAction() const { return pasteSettings_; }
    QAction* updateAction() const { return update_; }
    QAction* aboutAction() const { return about_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* copyrightLabel() const { return copyright_; }
    QLabel* folderPathLabel() const { return folderPath_; }
    QLabel* unsavedMark() const { return unsavedMark_; }
    // "4 settings marked" while fields show values that are not the kit's own.
    QLabel* markedCount() const { return markedCount_; }

    // The colour ColorPicker2(index) shows and its colour dialog opens on: its
    // field's colour while the field holds six hexadecimal digits, otherwise the
    // last such colour (black at start).
    QColor pickerColour(int index) const;

public slots:
    // ---- Behaviours of the setting rows ----
    // The handlers of the user's picks (never of a value the program sets). Each
    // runs inside the step that records the pick.
    void onColourPicked(int index);       // ColorPicker2(index) clicked
    void onShortNumberPicked(int index);  // ComboBox3(index) picked
    void onBackNumberPicked(int index);   // ComboBox4(index) picked
    void onFrontNumberPicked(int index);  // ComboBox5(index) picked
    // FlatEdit2(index) changed, by loading, typing or a pick: six hexadecimal
    // digits become the colour its picker shows; any other text leaves the picker as it is.
    void onColourTextChanged(int index);
    // scrollBarNumber: 2, 3, 4 or 6; runs on every value change of that bar.
    void onPagingScrollBarChanged(int scrollBarNumber);

    // ---- Help menu (Form1Help.cpp) ----
    void checkForUpdate();
    void showAbout();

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
    void buildStatusStrip(QWidget* strip);
    void showTreeRoot(const std::optional<std::string>& root);
    void showTreeFolder(const std::filesystem::path& folder);

    // ---- Recent GDBs ----
    void showRecentGdbs();
    // Keeps the list and the loaded kit for the next start; why not, when it could not.
    [[nodiscard]] std::optional<Error> keepRecentGdbs();
    // The words for a list of recent GDBs that could not be kept: PROBLEM's cause.
    static QString recentNotKept(const Error& problem);
    // The words for ROOT leaving the list, and why.
    static QString recentLeaves(const std::filesystem::path& root, const RecentRefusal& refusal);
    void reopenLastKit();
    // The local folder or file a drag carries, if any, as the system names it.
    static std::optional<std::filesystem::path> droppedPath(const QMimeData* data);

    // ---- The loaded kit ----
    void loadFolder(const std::filesystem::path& folder);
    void showTitlePicture();
    // Nothing is loaded any more: nothing to edit or save, the title picture shows.
    void unloadKit();
    void onLoadedFolderGone();
    // Asks what becomes of unsaved edits before the kit is left; false: stay.
    bool mayLeaveKit();
    // Writes the kit; true when the disk holds what the editor shows afterwards.
    bool saveLoadedKit();
    // The folder as the status strip and the questions name it: below the GDB root when it is there.
    // Isolated, to stand inside a sentence.
    QString folderText(const std::filesystem::path& folder) const;
    QString folderPathText(const std::filesystem::path& folder) const;
    void showFolderPath();
    // Save, Undo, Redo, the unsaved mark and the marked fields, as the kit's state is now.
    void showKitState();
    // Marks each field whose value is not the kit's own file's, saying where it comes from.
    void showValueMarks();
    // Places the unsaved mark and the marked count after the folder path.
    void placeStatusMarks();
    // Where the value a row shows came from, as its mark says it.
    QString originText(const RowOrigin& origin) const;
    QString markText(std::size_t row, const RowMark& mark) const;
    // Asks before a save that changes what the user did not edit; false: the user cancelled.
    bool mayWrite(const SavePlan& plan);
    // The status strip's accessible name: the folder loaded and whether it has unsaved edits.
    void showStatusName();
    // Places the samples for the kit just loaded, from what its lists show.
    void layOutNumberSamples();

    // ---- Edits: each pick with its handler, or a field's typing, is one step ----
    void onListPicked(int array, int index);
    void onColourPickedByUser(int index);
    void onColourTyped(int index);
    // A colour in any form NormaliseColourText accepts is stored in FlatEdit2(index)
    // as the pickers write it, inside the step of that field's typing.
    void settleColourField(int index);
    // FlatEdit2(index) lost the focus: its colour is settled and its typing step ends.
    void onColourFieldLeft(int index);
    // Before a save: every colour field settled, so that the file gets six upper-case digits.
    void settleColourFields();

    // ---- Copy and paste of a kit's settings, as the text vardolin-kit show prints ----
    void copyKitSettings();
    // Applies the clipboard's settings as one step, or changes nothing and says why.
    void pasteKitSettings();
    // The step name of a key-table row: its caption, with its group's where the
    // caption alone names several rows.
    static QString stepName(std::size_t row);

    std::filesystem::path tempFolder_;
    std::filesystem::path settingsReadFolder_;
    std::filesystem::path settingsWriteFolder_;
    Settings settings_;
    Recent recent_;
    // A Recent.ini refused at start: someone else's bytes, never written over.
    std::filesystem::path recentRefused_;

    std::function<void()> shutdown_;
    bool shutdownDone_ = false;
    Questions questions_;

    KitSession* session_ = nullptr;
    SettingGroups* groups_ = nullptr;
    NumberSamples* samples_ = nullptr;

    QAction* open_ = nullptr;
    QAction* save_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* copySettings_ = nullptr;
    QAction* pasteSettings_ = nullptr;
    QAction* update_ = nullptr;
    QAction* about_ = nullptr;

    FolderTree* tree_ = nullptr;
    FolderFilter* filter_ = nullptr;
    ImageView* kitPreview_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* copyright_ = nullptr;
    QLabel* folderPath_ = nullptr;
    QLabel* unsavedMark_ = nullptr;
    QLabel* markedCount_ = nullptr;

    // ---- Members of the Help menu (Form1Help.cpp) ----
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
