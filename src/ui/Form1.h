#pragma once
// The editor's main window: the folder tree of the GDB, the kit preview with its
// sample digits, and the six setting groups that show one kit's values.
//
// The kit being edited is a KitSession: this window shows its values, hands the
// user's edits to it as steps of its history, and asks it whether anything is
// unsaved. Loading, saving and the settings file are the core's business.
//
// Source files: Form1.cpp (layout, start-up state, loading, saving, Open GDB,
// shutdown), Form1Behaviours.cpp (colour picks, number samples, paging),
// Form1Help.cpp (update check, About).

#include <QColor>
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

#include "KitSession.h"
#include "kitconfig.h"
#include "settings.h"
#include "UrlOpener.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QWidget;

namespace vardolin::ui {

class Dialog1;
class FolderTree;
class ImageView;
class UpdateCheck;

// Tells the user something: a message box by default, a recorder in tests.
using Notifier = std::function<void(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text)>;
// Asks the user for a folder; returns "" when the user cancels.
using FolderChooser = std::function<QString(QWidget* parent, const QString& title, const QString& startFolder)>;
// What the editor's questions offer the user.
enum class Answer { Save, Discard, Cancel, Overwrite, Reload };
// Asks the user a question offering ANSWERS (the first is what Enter gives, Cancel
// what Escape gives): a message box by default, scripted answers in tests.
using Asker = std::function<Answer(QWidget* parent, const QString& title, const QString& text,
                                   const std::vector<Answer>& answers)>;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // ---- Start-up (the application shell calls these once, in this order) ----
    // The Temp folder: template and placeholder pictures, and Setting.ini unless
    // SetSettingsFolders names other folders for it afterwards.
    void SetTempFolder(const std::filesystem::path& tempFolder);
    const std::filesystem::path& TempFolder() const { return tempFolder_; }
    // Where Setting.ini is read at start and where "Open GDB" rewrites it.
    void SetSettingsFolders(const std::filesystem::path& readFolder, const std::filesystem::path& writeFolder);
    // Reads Setting.ini and roots or hides the folder tree.
    // A problem with the file is told to the user; the editor still starts.
    void ReadSettings();
    // Appends the entries of all 26 list fields; selects nothing.
    void FillValueLists();
    // What closing the window or Exit runs, once per run.
    void SetShutdown(std::function<void()> shutdown) { shutdown_ = std::move(shutdown); }

    // ---- Seams for tests and tools ----
    void SetNotifier(Notifier notifier) { notifier_ = std::move(notifier); }
    void SetFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }
    void SetAsker(Asker asker) { asker_ = std::move(asker); }
    void Notify(QMessageBox::Icon icon, const QString& title, const QString& text);

    // ---- Operations ----
    // Loads FOLDER as a kit folder (what selecting it in the tree does) and
    // highlights it in the tree when the tree shows it. Asks nothing: unsaved
    // edits give way, as when the user chose Discard.
    void LoadKitFolder(const std::filesystem::path& folder);
    void LoadKitFolder(const QString& folder) { LoadKitFolder(std::filesystem::path(folder.toStdU16String())); }
    // "Save Changed": writes the editor's values into the folder loaded and highlighted.
    void SaveKitConfig();
    // "Open GDB": asks for the GDB folder, roots the tree there and remembers it.
    void ChooseGdbRoot();
    // Ends the program: runs the shutdown the first time only. Asks nothing.
    void RunShutdown();
    bool ShutdownDone() const { return shutdownDone_; }
    // Whether the user changed a value of the loaded kit since it was loaded or saved.
    bool HasUnsavedChanges() const;

    // The values the list fields and colour fields show, by key-table row.
    KitConfig EditorValues() const;
    // Shows VALUES: a list value that is no entry of its field leaves the field as
    // it was; "" clears the field's selection. Runs no pick handler.
    void ShowEditorValues(const KitConfig& values);

    const std::string& KitText() const { return session_->KitText(); }
    const Settings& CurrentSettings() const { return settings_; }
    // The folder loaded, as shown (native separators), or "" when none is.
    QString LoadedFolder() const;
    const std::optional<std::filesystem::path>& LoadedFolderPath() const { return session_->Folder(); }
    // The kit being edited.
    KitSession& Session() const { return *session_; }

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
    ImageView* kitPreview() const { return kitPreview_; }
    ImageView* backNumberSample() const { return backSample_; }
    ImageView* frontNumberSample() const { return frontSample_; }
    ImageView* leftShortNumberSample() const { return leftShortSample_; }
    ImageView* rightShortNumberSample() const { return rightShortSample_; }
    QAction* openAction() const { return open_; }
    QAction* saveAction() const { return save_; }
    QAction* exitAction() const { return exit_; }
    QAction* updateAction() const { return update_; }
    QAction* aboutAction() const { return about_; }
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* copyrightLabel() const { return copyright_; }
    QLabel* folderPathLabel() const { return folderPath_; }
    QLabel* unsavedMark() const { return unsavedMark_; }

public slots:
    // ---- Behaviours of the setting rows (Form1Behaviours.cpp) ----
    // Run on user picks only (never when the program sets a value).
    void OnColourPicked(int index);        // ColorPicker2(index) clicked
    void OnShortNumberPicked(int index);   // ComboBox3(index) picked
    void OnBackNumberPicked(int index);    // ComboBox4(index) picked
    void OnFrontNumberPicked(int index);   // ComboBox5(index) picked
    // FlatEdit2(index) changed, by loading, typing or a pick: six hexadecimal
    // digits become the colour its picker shows; any other text leaves the picker as it is.
    void OnColourTextChanged(int index);
    // scrollBarNumber: 2, 3, 4 or 6; runs on every value change of that bar.
    void OnPagingScrollBarChanged(int scrollBarNumber);

    // ---- Help menu (Form1Help.cpp) ----
    void CheckForUpdate();
    void ShowAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    // F5 reads the folder tree again wherever the focus is: a key the focused
    // control does not use comes here.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenus();
    void KeepOnScreen();
    void BuildLeftColumn(QWidget* client);
    void BuildSettingGroups(QWidget* client);
    void SetEditable(bool editable);
    void ShowTreeRoot(const std::optional<std::string>& root);

    // ---- The loaded kit (Form1.cpp) ----
    void LoadFolder(const std::filesystem::path& folder);
    // Nothing is loaded any more: nothing to edit or save, the title picture shows.
    void UnloadKit();
    void OnLoadedFolderGone();
    // Asks what becomes of unsaved edits before the kit is left; false: stay.
    bool MayLeaveKit();
    // Writes the kit; true when the disk holds what the editor shows afterwards.
    bool SaveLoadedKit();
    // The folder as the status strip and the questions name it: below the GDB root when it is there.
    QString FolderText(const std::filesystem::path& folder) const;
    void ShowFolderPath();
    // Save, Undo, Redo and the unsaved mark, as the kit's state is now.
    void ShowKitState();
    // A user's pick in list ComboBox<array>(index) or in ColorPicker2(index),
    // with its handler, recorded as one step.
    void OnListPicked(int array, int index);
    void OnColourPickedByUser(int index);
    // The step name of a key-table row: its caption, with its group's where the
    // caption alone names several rows.
    static QString StepName(std::size_t row);
    bool eventFilter(QObject* watched, QEvent* event) override;
    Answer Ask(const QString& title, const QString& text, const std::vector<Answer>& answers);

    std::filesystem::path tempFolder_;
    std::filesystem::path settingsReadFolder_;
    std::filesystem::path settingsWriteFolder_;
    Settings settings_;
    KitSession* session_ = nullptr;

    std::function<void()> shutdown_;
    bool shutdownDone_ = false;
    bool placed_ = false;
    Notifier notifier_;
    FolderChooser chooser_;
    Asker asker_;

    QAction* open_ = nullptr;
    QAction* save_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* update_ = nullptr;
    QAction* about_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;

    FolderTree* tree_ = nullptr;
    ImageView* kitPreview_ = nullptr;
    ImageView* backSample_ = nullptr;
    ImageView* frontSample_ = nullptr;
    ImageView* leftShortSample_ = nullptr;
    ImageView* rightShortSample_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* copyright_ = nullptr;
    QLabel* folderPath_ = nullptr;
    QLabel* unsavedMark_ = nullptr;

    std::array<QGroupBox*, 13> groupBoxes_{};           // [1..12]
    std::array<QScrollBar*, 7> scrollBars_{};           // [1..6]
    std::array<std::array<QLabel*, 7>, 7> labels_{};    // [array 1..6][index]
    std::array<std::array<QComboBox*, 6>, 7> combos_{}; // [array 1,3,4,5,6][index]
    std::array<QLineEdit*, 7> flatEdits_{};
    std::array<QPushButton*, 7> colorPickers_{};

    // ---- Members of the row behaviours (Form1Behaviours.cpp) ----
public:
    // Asks the user for a colour, starting from CURRENT; none when the user cancels.
    using ColourChooser = std::function<std::optional<QColor>(QWidget* parent, const QColor& current)>;
    void SetColourChooser(ColourChooser chooser) { colourChooser_ = std::move(chooser); }
    // The colour ColorPicker2(index) shows and its colour dialog opens on: its
    // field's colour while the field holds six hexadecimal digits, otherwise the
    // last such colour (black at start).
    QColor PickerColour(int index) const;

private:
    // Places the number samples for the kit just loaded, from what its lists show;
    // changes no list and no opacity.
    void LayOutNumberSamples();
    SamplePlacement SamplePlaces() const;
    void PlaceSamples(const std::vector<std::pair<Sample, SampleView>>& samples);
    ColourChooser colourChooser_;
    std::array<QColor, 7> pickerColours_{};

    // ---- Members of the Help menu (Form1Help.cpp) ----
    UrlOpener urlOpener_ = OpenUrlOnDesktop;
    UpdateCheck* updateCheck_ = nullptr;  // made by the first check
    QPointer<Dialog1> aboutWindow_;       // made by About, gone when the user closes it
    UrlOpener ForwardToUrlOpener();

public:
    // ---- Seams of the Help menu (Form1Help.cpp) ----
    // Where the update and About windows send their links: the desktop by default.
    void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    // The update check, made on first use; tests point it at their own server.
    UpdateCheck& updateCheck();
    // The About window while it exists.
    Dialog1* aboutWindow() const;
};

}  // namespace vardolin::ui
