#include "ui/Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include <algorithm>
#include <cstdint>

#include "ui/ArialFont.h"
#include "ui/ClientArea.h"
#include "ui/FileText.h"
#include "ui/FolderFilter.h"
#include "ui/FolderTree.h"
#include "ui/ImageView.h"
#include "ui/NumberSamples.h"
#include "ui/PathText.h"
#include "ui/Pictures.h"
#include "ui/SettingGroups.h"
#include "ui/Twips.h"
#include "core/colourtext.h"
#include "core/keytable.h"
#include "core/kitfolder.h"
#include "core/settings.h"
#include "core/version.h"

namespace vardolin::ui {

namespace {

// The GDB root as the settings file holds it. A POSIX path is its bytes, so a root
// that is not UTF-8 names its own folder; on Windows the code page's characters do.
std::filesystem::path RootFolderPath(const std::string& root) {
#ifdef _WIN32
    return textPath(fromFileText(root));
#else
    return std::filesystem::path(root);
#endif
}

// The picker reports a colour as 0x00BBGGRR: red in the lowest byte.
std::int32_t PickedValue(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                     (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                     (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

template <std::size_t N>
std::array<std::string, N> Fixed(const std::vector<std::string>& texts) {
    std::array<std::string, N> fixed;
    std::copy_n(texts.begin(), std::min(N, texts.size()), fixed.begin());
    return fixed;
}

template <std::size_t N>
std::vector<std::string> Loose(const std::array<std::string, N>& texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

}  // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent), questions_(this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kWindowTitle.data(), static_cast<qsizetype>(kWindowTitle.size())));
    setWindowIcon(WindowIcon());
    setFont(windowFont());
    session_ = new KitSession(this);

    buildMenus();

    auto* client = new ClientArea(this);
    setCentralWidget(client);
    buildLeftColumn(client);
    groups_ = new SettingGroups(client);
    buildStatusStrip(client);

    // A fixed single border: the window takes exactly the client area and the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    connect(groups_, &SettingGroups::listPicked, this, &Form1::onListPicked);
    connect(groups_, &SettingGroups::colourPickerClicked, this, &Form1::onColourPickedByUser);
    connect(groups_, &SettingGroups::colourTyped, this, &Form1::onColourTyped);
    connect(groups_, &SettingGroups::colourFieldLeft, session_, &KitSession::closeTyping);

    session_->setShowValues([this](const KitConfig& values) {
        groups_->Show(values);
        return groups_->Values();
    });
    session_->setReadValues([this] { return groups_->Values(); });
    session_->setPlaceSamples([this](const auto& samples) { samples_->Place(samples); });
    connect(session_, &KitSession::changed, this, &Form1::showKitState);
    showKitState();
}

Form1::~Form1() = default;

void Form1::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File"));
    open_ = file->addAction(QStringLiteral("Open GDB"));
    open_->setObjectName(QStringLiteral("Open"));
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    save_ = file->addAction(QStringLiteral("Save Changed"));
    save_->setObjectName(QStringLiteral("Save"));
    save_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save_->setEnabled(false);
    exit_ = file->addAction(QStringLiteral("Exit"));
    exit_->setObjectName(QStringLiteral("Exit"));
    exit_->setShortcut(QKeySequence(Qt::Key_F4));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("Edit"));
    undo_ = edit->addAction(QStringLiteral("Undo"));
    undo_->setObjectName(QStringLiteral("Undo"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = edit->addAction(QStringLiteral("Redo"));
    redo_->setObjectName(QStringLiteral("Redo"));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("Help"));
    update_ = help->addAction(QStringLiteral("Check for update"));
    update_->setObjectName(QStringLiteral("Update"));
    update_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    about_ = help->addAction(QStringLiteral("About"));
    about_->setObjectName(QStringLiteral("About"));

    connect(open_, &QAction::triggered, this, &Form1::ChooseGdbRoot);
    connect(save_, &QAction::triggered, this, &Form1::SaveKitConfig);
    connect(exit_, &QAction::triggered, this, [this] {
        if (mayLeaveKit()) {
            runShutdown();
        }
    });
    connect(undo_, &QAction::triggered, this, [this] { session_->Undo(); });
    connect(redo_, &QAction::triggered, this, [this] { session_->Redo(); });
    connect(update_, &QAction::triggered, this, &Form1::checkForUpdate);
    connect(about_, &QAction::triggered, this, &Form1::showAbout);
}

void Form1::buildLeftColumn(QWidget* client) {
    tree_ = new FolderTree(client);
    tree_->setObjectName(QStringLiteral("FolderTreeview1"));
    // The find field takes the top of the tree's place: the tree keeps its left,
    // right and bottom edges, and nothing else of the window moves.
    tree_->setGeometry(twipRect(0, kFolderFilterHeight, 5055, 4620 - kFolderFilterHeight));
    connect(tree_, &FolderTree::folderSelected, this, &Form1::loadFolder);
    connect(tree_, &FolderTree::selectedFolderGone, this, &Form1::onLoadedFolderGone);
    tree_->setLeaveGuard([this] { return mayLeaveKit(); });

    filter_ = new FolderFilter(tree_, client);
    filter_->setObjectName(QStringLiteral("FolderFilter"));
    filter_->setGeometry(twipRect(0, 0, 5055, kFolderFilterHeight));
    filter_->setLoadedFolder([this] { return session_->Folder(); });
    setTabOrder(filter_, tree_);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        if (!filter_->isVisible()) return;
        filter_->setFocus(Qt::ShortcutFocusReason);
        filter_->selectAll();
    });

    kitPreview_ = new ImageView(client);
    kitPreview_->setObjectName(QStringLiteral("KitPreview"));
    kitPreview_->setTwipGeometry(0, 4635, 5055, 5015);
    kitPreview_->setDrawnPicture(QSize(1024, 1024), [](QSize size) { return titlePicture(size); });
    kitPreview_->setHighQuality(true);
    samples_ = new NumberSamples(client, kitPreview_);
}

void Form1::buildStatusStrip(QWidget* client) {
    version_ = new QLabel(QString::fromUtf8(kVersionLabel.data(), static_cast<qsizetype>(kVersionLabel.size())), client);
    version_->setObjectName(QStringLiteral("Version"));
    version_->setGeometry(twipRect(0, 9720, 975, 375));
    version_->setAlignment(Qt::AlignCenter);
    copyright_ = new QLabel(QString::fromUtf8(kCopyrightLine.data(), static_cast<qsizetype>(kCopyrightLine.size())), client);
    copyright_->setObjectName(QStringLiteral("Copyright"));
    copyright_->setGeometry(twipRect(9000, 9720, 3735, 375));
    copyright_->setAlignment(Qt::AlignCenter);

    // The loaded folder, in the free part of the status strip between Line2 and Line3.
    folderPath_ = new QLabel(client);
    folderPath_->setObjectName(QStringLiteral("FolderPath"));
    folderPath_->setGeometry(twipRect(1035, 9720, 7905, 375));
    folderPath_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Beside the path while the kit has unsaved edits.
    unsavedMark_ = new QLabel(QStringLiteral("(unsaved)"), client);
    unsavedMark_->setObjectName(QStringLiteral("UnsavedMark"));
    unsavedMark_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    unsavedMark_->setToolTip(QStringLiteral("The kit has changes that are not saved."));
    unsavedMark_->hide();
}

void Form1::FillValueLists() { groups_->FillValueLists(); }

QComboBox* Form1::comboBox(int array, int index) const { return groups_->comboBox(array, index); }
QLabel* Form1::label(int array, int index) const { return groups_->label(array, index); }
QLineEdit* Form1::flatEdit(int index) const { return groups_->flatEdit(index); }
QPushButton* Form1::colorPicker(int index) const { return groups_->colorPicker(index); }
QScrollBar* Form1::scrollBar(int number) const { return groups_->scrollBar(number); }
QGroupBox* Form1::groupBox(int number) const { return groups_->groupBox(number); }
ImageView* Form1::backNumberSample() const { return samples_->View(Sample::Back); }
ImageView* Form1::frontNumberSample() const { return samples_->View(Sample::Front); }
ImageView* Form1::leftShortNumberSample() const { return samples_->View(Sample::LeftShort); }
ImageView* Form1::rightShortNumberSample() const { return samples_->View(Sample::RightShort); }
QColor Form1::pickerColour(int index) const { return groups_->pickerColour(index); }

KitConfig Form1::editorValues() const { return groups_->Values(); }
void Form1::showEditorValues(const KitConfig& values) { groups_->Show(values); }

void Form1::onColourTextChanged(int index) { groups_->onColourTextChanged(index); }
void Form1::onPagingScrollBarChanged(int scrollBarNumber) { groups_->onPagingScrollBarChanged(scrollBarNumber); }

void Form1::onColourPicked(int index) {
    QLineEdit* field = groups_->flatEdit(index);
    if (field == nullptr) {
        return;
    }
    const std::optional<QColor> chosen = questions_.chooseColour(groups_->pickerColour(index));
    if (!chosen || !chosen->isValid()) {
        return;  // a cancelled pick changes nothing
    }
    // The swatch follows the text written, which is the chosen colour.
    field->setText(QString::fromStdString(FormatColourText(PickedValue(*chosen))));
}

void Form1::OnShortNumberPicked(int index) {
    const std::vector<std::string> before = groups_->listTexts(3);
    auto lists = Fixed<5>(before);
    samples_->pickShortNumber(lists, index);
    groups_->showListTexts(3, before, Loose(lists));
}

void Form1::OnBackNumberPicked(int index) {
    const std::vector<std::string> before = groups_->listTexts(4);
    auto lists = Fixed<5>(before);
    samples_->pickBackNumber(lists, index);
    groups_->showListTexts(4, before, Loose(lists));
}

void Form1::OnFrontNumberPicked(int index) {
    const std::vector<std::string> before = groups_->listTexts(5);
    auto lists = Fixed<4>(before);
    samples_->pickFrontNumber(lists, index);
    groups_->showListTexts(5, before, Loose(lists));
}

void Form1::layOutNumberSamples() {
    samples_->layOut(Fixed<5>(groups_->listTexts(3)), Fixed<5>(groups_->listTexts(4)),
                     Fixed<4>(groups_->listTexts(5)));
}

void Form1::SetTempFolder(const std::filesystem::path& tempFolder) {
    tempFolder_ = tempFolder;
    setSettingsFolders(tempFolder, tempFolder);
}

void Form1::setSettingsFolders(const std::filesystem::path& readFolder, const std::filesystem::path& writeFolder) {
    settingsReadFolder_ = readFolder;
    settingsWriteFolder_ = writeFolder;
}

void Form1::showTreeRoot(const std::optional<std::string>& root) {
    if (!root) {
        tree_->hide();
        return;
    }
    const std::filesystem::path folder = RootFolderPath(*root);
    tree_->setRootFolder(folder);
    tree_->show();
    if (const std::optional<Error> problem = CheckGdbRoot(folder)) {
        notify(QMessageBox::Warning, QStringLiteral("GDB folder"),
               QStringLiteral("The GDB folder cannot be shown, so the folder tree is empty. "
                              "Choose the GDB folder with \"Open GDB\".\n\n%1")
                   .arg(QString::fromStdString(problem->Message())));
    }
}

void Form1::ReadSettings() {
    settings_ = vardolin::ReadSettings(settingsReadFolder_);
    showTreeRoot(settings_.root);
    if (settings_.problem) {
        const QString what =
            settings_.unreadFile.empty()
                ? QStringLiteral("The remembered GDB folder could not be read, so no folder tree is shown. "
                                 "Choose the GDB folder with \"Open GDB\".")
                : QStringLiteral("The settings file could not be read, so no folder tree is shown. It is kept as "
                                 "it is: a GDB folder chosen with \"Open GDB\" is shown, but not remembered.");
        notify(QMessageBox::Warning, QStringLiteral("Settings"),
               QStringLiteral("%1\n\n%2").arg(what, fromFileText(settings_.problem->Message())));
    }
}

void Form1::LoadKitFolder(const std::filesystem::path& folder) {
    loadFolder(folder);
    tree_->showLoaded(folder);
}

void Form1::loadFolder(const std::filesystem::path& folder) {
    const LoadResult result = session_->Load(folder, tempFolder_);
    layOutNumberSamples();

    kitPreview_->loadPicture(result.preview);
    samples_->showForKit(result.backSampleOpacity, result.frontSampleOpacity, result.backSampleHighlight);
    groups_->SetEditable(result.editable);
    showFolderPath();

    if (!result.problems.empty()) {
        QStringList lines;
        for (const Error& problem : result.problems) {
            lines << fromFileText(problem.Message());
        }
        notify(QMessageBox::Warning, QStringLiteral("Kit folder"),
               QStringLiteral("The kit folder was loaded, but not everything in it could be used:\n\n%1")
                   .arg(lines.join(QLatin1Char('\n'))));
    }
}

void Form1::unloadKit() {
    if (!session_->isLoaded()) {
        return;
    }
    session_->unload();
    groups_->SetEditable(false);
    kitPreview_->setDrawnPicture(QSize(1024, 1024), [](QSize size) { return titlePicture(size); });
    samples_->showForKit(0, 0, false);
    showFolderPath();
}

void Form1::onLoadedFolderGone() {
    if (session_->hasUnsavedEdits()) {
        notify(QMessageBox::Warning, QStringLiteral("Kit folder"),
               QStringLiteral("%1 is no longer on the disk, so the changes made to it could not be saved.")
                   .arg(folderText(*session_->Folder())));
    }
    unloadKit();
}

bool Form1::hasUnsavedChanges() const { return session_->hasUnsavedEdits(); }

QString Form1::loadedFolder() const {
    return session_->Folder() ? QDir::toNativeSeparators(pathText(*session_->Folder())) : QString();
}

QString Form1::folderText(const std::filesystem::path& folder) const {
    const std::filesystem::path root = tree_->folderModel()->rootFolder();
    const std::filesystem::path below = folder.lexically_normal().lexically_relative(root.lexically_normal());
    if (root.empty() || below.empty() || *below.begin() == "..") {
        return QDir::toNativeSeparators(pathText(folder));
    }
    return QDir::toNativeSeparators(pathText(below));
}

void Form1::showFolderPath() {
    const QString text = session_->Folder() ? folderText(*session_->Folder()) : QString();
    // The path gives way to the mark, which always shows whole.
    const int markRoom = unsavedMark_->sizeHint().width() + TwipsToPixels(120);
    const int room = folderPath_->contentsRect().width() - 2 * folderPath_->margin() - markRoom;
    const QString shown = folderPath_->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    folderPath_->setText(shown);
    folderPath_->setToolTip(text);
    const QRect strip = folderPath_->geometry();
    const int markLeft = strip.left() + folderPath_->margin() + folderPath_->fontMetrics().horizontalAdvance(shown) +
                         TwipsToPixels(120);
    unsavedMark_->setGeometry(markLeft, strip.top(), unsavedMark_->sizeHint().width(), strip.height());
}

void Form1::showKitState() {
    save_->setEnabled(session_->canSave());
    undo_->setEnabled(session_->History().canUndo());
    redo_->setEnabled(session_->History().canRedo());
    auto named = [](const QString& verb, const QString& step) {
        return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
    };
    undo_->setText(named(QStringLiteral("Undo"), session_->History().undoText()));
    redo_->setText(named(QStringLiteral("Redo"), session_->History().redoText()));
    unsavedMark_->setVisible(session_->hasUnsavedEdits());
}

QString Form1::stepName(std::size_t row) {
    const KeySpec& keyInfo = kKeyTable[row];
    const auto shared = std::count_if(kKeyTable.begin(), kKeyTable.end(),
                                      [&](const KeySpec& other) { return other.caption == keyInfo.caption; });
    const QString caption = QString::fromLatin1(keyInfo.caption.data(), static_cast<qsizetype>(keyInfo.caption.size()));
    if (shared == 1) {
        return caption;
    }
    return QString::fromLatin1(keyInfo.group.data(), static_cast<qsizetype>(keyInfo.group.size())) +
           QLatin1Char(' ') + caption;
}

void Form1::onListPicked(int array, int index) {
    const SamplePlacement before = samples_->Placement();
    switch (array) {
    case 3:
        OnShortNumberPicked(index);
        break;
    case 4:
        OnBackNumberPicked(index);
        break;
    case 5:
        OnFrontNumberPicked(index);
        break;
    default:
        break;  // the other lists have no handler
    }
    if (const auto row = SettingGroups::Row(array, index)) {
        session_->recordEdit(stepName(*row), groups_->Values(), before, samples_->Placement());
    }
}

void Form1::onColourPickedByUser(int index) {
    const SamplePlacement before = samples_->Placement();
    onColourPicked(index);
    if (const auto row = SettingGroups::Row(2, index)) {
        session_->recordEdit(stepName(*row), groups_->Values(), before, samples_->Placement());
    }
}

void Form1::onColourTyped(int index) {
    if (const auto row = SettingGroups::Row(2, index)) {
        session_->recordTyping(stepName(*row), *row, groups_->Values());
    }
}

bool Form1::mayLeaveKit() {
    if (!session_->hasUnsavedEdits()) {
        return true;
    }
    switch (questions_.Ask(QStringLiteral("Unsaved changes"),
                QStringLiteral("Save changes to %1?").arg(folderText(*session_->Folder())),
                {Answer::Save, Answer::Discard, Answer::Cancel})) {
    case Answer::Save:
        return saveLoadedKit();
    case Answer::Discard:
        return true;
    default:
        return false;
    }
}

void Form1::SaveKitConfig() { saveLoadedKit(); }

bool Form1::saveLoadedKit() {
    if (!session_->canSave()) {
        return false;
    }
    // The highlighted folder is the one the user sees as loaded: never write another.
    if (const auto highlighted = tree_->selectedFolderPath(); highlighted && *highlighted != *session_->Folder()) {
        session_->stopSaving();
        return false;
    }
    // The file is replaced only if it is still what was loaded (checked under the
    // kit folder's lock); another program's change is the user's to weigh.
    KitSession::SaveOutcome saved = session_->Save(tempFolder_, /*overwrite=*/false);
    if (saved.status == KitSession::SaveStatus::ChangedOnDisk) {
        switch (questions_.Ask(QStringLiteral("Changed on disk"),
                    QStringLiteral("%1\n\nOverwrite: replace it with the values shown here.\n"
                                   "Reload: show what it holds now; the changes made here are dropped.\n"
                                   "Cancel: change nothing.")
                        .arg(fromFileText(saved.error->Message())),
                    {Answer::Cancel, Answer::Overwrite, Answer::Reload})) {
        case Answer::Overwrite:
            saved = session_->Save(tempFolder_, /*overwrite=*/true);
            break;
        case Answer::Reload:
            loadFolder(*session_->Folder());
            return true;
        default:
            return false;
        }
    }
    if (saved.status != KitSession::SaveStatus::Saved) {
        if (saved.error) {
            notify(QMessageBox::Warning, QStringLiteral("Not saved"),
                   QStringLiteral("The kit was not saved; its config.txt is as it was.\n\n%1")
                       .arg(fromFileText(saved.error->Message())));
        }
        return false;
    }
    notify(QMessageBox::Information, QStringLiteral("Saved"), QStringLiteral("Save Successfully"));
    return true;
}

void Form1::ChooseGdbRoot() {
    const QString start = settings_.root ? fromFileText(*settings_.root) : QDir::homePath();
    const QString chosen = questions_.chooseFolder(QStringLiteral("Open GDB"), start);
    if (chosen.isEmpty()) {
        return;  // cancelled
    }
    openGdb(chosen);
}

bool Form1::openGdb(const QString& root, const std::optional<std::filesystem::path>& kit) {
    QString folder = QDir::toNativeSeparators(root);
    while (folder.size() > 1 && folder.endsWith(QDir::separator())) {
        folder.chop(1);
    }
    if (!IsGdbFolderName(toFileText(folder))) {
        notify(QMessageBox::Information, QStringLiteral("Open GDB"),
               QStringLiteral("\"%1\" is not a GDB folder: the folder's name must end in GDB or gdb.\n\n"
                              "Nothing was changed.")
                   .arg(folder));
        return false;
    }
    // The new tree highlights nothing: the kit is left.
    if (!mayLeaveKit()) {
        return false;
    }
    const RootChoice choice = vardolin::ChooseGdbRoot(settings_, settingsWriteFolder_, toFileText(folder));
    if (!choice.accepted) {
        return false;
    }
    unloadKit();
    showTreeRoot(choice.root);
    if (choice.writeError) {
        notify(QMessageBox::Warning, QStringLiteral("Open GDB"),
               QStringLiteral("The GDB folder is shown, but it could not be remembered for the next start.\n\n%1")
                   .arg(fromFileText(choice.writeError->Message())));
    }
    if (kit) {
        LoadKitFolder(*kit);
    }
    return true;
}

void Form1::notify(QMessageBox::Icon icon, const QString& title, const QString& text) {
    questions_.notify(icon, title, text);
}

void Form1::runShutdown() {
    if (shutdownDone_) {
        return;
    }
    shutdownDone_ = true;
    if (shutdown_) {
        shutdown_();
    } else {
        QCoreApplication::quit();
    }
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        keepOnScreen();
    }
}

// The window is 696 pixels high before its title bar, which leaves little room on
// a 768-pixel screen: where the system's default place would put the last rows and
// the status strip below the screen's edge or under the taskbar, the window moves
// up and left just enough. A window that fits stays where the system put it.
void Form1::keepOnScreen() {
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) {
        return;
    }
    const QRect available = shownOn->availableGeometry();
    const QRect frame = frameGeometry();
    QPoint topLeft = frame.topLeft();
    if (frame.right() > available.right()) {
        topLeft.setX(available.right() - frame.width() + 1);
    }
    if (frame.bottom() > available.bottom()) {
        topLeft.setY(available.bottom() - frame.height() + 1);
    }
    topLeft.setX(std::max(topLeft.x(), available.left()));
    topLeft.setY(std::max(topLeft.y(), available.top()));
    if (topLeft != frame.topLeft()) {
        move(topLeft);
    }
}

void Form1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        tree_->refresh();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Cancel keeps the program running; once the shutdown ran, nothing is asked again.
    if (!shutdownDone_ && !mayLeaveKit()) {
        event->ignore();
        return;
    }
    runShutdown();
    event->accept();
}

}  // namespace vardolin::ui
