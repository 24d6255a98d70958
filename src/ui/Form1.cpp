#include "ui/Form1.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <system_error>

#include "core/colourtext.h"
#include "core/fileio.h"
#include "core/gdbplace.h"
#include "core/keytable.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "core/kitsave.h"
#include "core/pathrules.h"
#include "core/printable.h"
#include "core/settings.h"
#include "core/settingstext.h"
#include "core/version.h"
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
#include "ui/WindowFit.h"

namespace vardolin::ui {

namespace {

// The GDB root as the settings file holds it. A POSIX path is its bytes, so a root
// that is not UTF-8 names its own folder; on Windows the code page's characters do.
std::filesystem::path rootFolderPath(const std::string& root) {
#ifdef _WIN32
    return textPath(fromFileText(root));
#else
    return std::filesystem::path(root);
#endif
}

// The GDB root as the settings file can hold it: a POSIX path's own bytes; on
// Windows the code page's characters, and nothing for a name the code page
// cannot spell, which would read back as another folder.
std::optional<std::string> rootFileText(const std::filesystem::path& folder) {
#ifdef _WIN32
    std::string text = toFileText(pathText(folder));
    if (rootFolderPath(text) != folder) return std::nullopt;
    return text;
#else
    return folder.native();
#endif
}

// A recent GDB as a menu entry or a message names it: a path longer than a
// line shows its start and its end.
QString recentText(const std::filesystem::path& root) {
    constexpr qsizetype kShownEnds = 80;
    const QString text = QDir::toNativeSeparators(pathText(root));
    if (text.size() <= 2 * kShownEnds + 1) return isolated(text);
    return isolated(text.left(kShownEnds) + QChar(0x2026) + text.right(kShownEnds));
}

// The picker reports a colour as 0x00BBGGRR: red in the lowest byte.
std::int32_t PickedValue(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                     (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                     (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

template <std::size_t N>
std::array<std::string, N> fixed(const std::vector<std::string>& texts) {
    std::array<std::string, N> fixed;
    std::copy_n(texts.begin(), std::min(N, texts.size()), fixed.begin());
    return fixed;
}

template <std::size_t N>
std::vector<std::string> loose(const std::array<std::string, N>& texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

const QString kNoKitPreview = QStringLiteral("Shows the title picture: no kit folder is loaded");

}  // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent), questions_(this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kWindowTitle.data(), static_cast<qsizetype>(kWindowTitle.size())));
    setWindowIcon(programIcon());
    setFont(windowFont());
    session_ = new KitSession(this);

    buildMenus();
    setAcceptDrops(true);

    auto* client = new ScrolledClient(this);
    setCentralWidget(client);
    buildLeftColumn(client->body());
    groups_ = new SettingGroups(client->body());
    buildStatusStrip(client->statusStrip());

    // A fixed single border: the window takes exactly the client area and the
    // menu bar, or as much of them as its screen has room for.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    new WindowFit(this, client);

    connect(groups_, &SettingGroups::listPicked, this, &Form1::onListPicked);
    connect(groups_, &SettingGroups::colourPickerClicked, this, &Form1::onColourPickedByUser);
    connect(groups_, &SettingGroups::colourTyped, this, &Form1::onColourTyped);
    connect(groups_, &SettingGroups::colourFieldLeft, this, &Form1::onColourFieldLeft);

    session_->setShowValues([this](const KitConfig& values) {
        groups_->show(values);
        return groups_->values();
    });
    session_->setReadValues([this] { return groups_->values(); });
    session_->setPlaceSamples([this](const auto& samples) { samples_->place(samples); });
    connect(session_, &KitSession::changed, this, &Form1::showKitState);
    showKitState();
}

Form1::~Form1() = default;

void Form1::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File"));
    open_ = file->addAction(QStringLiteral("&Open GDB"));
    open_->setObjectName(QStringLiteral("Open"));
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    save_ = file->addAction(QStringLiteral("&Save Changed"));
    save_->setObjectName(QStringLiteral("Save"));
    save_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save_->setEnabled(false);
    recentMenu_ = file->addMenu(QStringLiteral("&Recent GDBs"));
    recentMenu_->setObjectName(QStringLiteral("RecentGdbs"));
    recentMenu_->setEnabled(false);
    exit_ = file->addAction(QStringLiteral("E&xit"));
    exit_->setObjectName(QStringLiteral("Exit"));
    exit_->setShortcut(QKeySequence(Qt::Key_F4));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit"));
    undo_ = edit->addAction(QStringLiteral("&Undo"));
    undo_->setObjectName(QStringLiteral("Undo"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = edit->addAction(QStringLiteral("&Redo"));
    redo_->setObjectName(QStringLiteral("Redo"));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    copySettings_ = edit->addAction(QStringLiteral("&Copy Kit Settings"));
    copySettings_->setObjectName(QStringLiteral("CopyKitSettings"));
    pasteSettings_ = edit->addAction(QStringLiteral("&Paste Kit Settings"));
    pasteSettings_->setObjectName(QStringLiteral("PasteKitSettings"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help"));
    update_ = help->addAction(QStringLiteral("&Check for update"));
    update_->setObjectName(QStringLiteral("Update"));
    update_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    about_ = help->addAction(QStringLiteral("&About"));
    about_->setObjectName(QStringLiteral("About"));

    connect(open_, &QAction::triggered, this, &Form1::ChooseGdbRoot);
    connect(save_, &QAction::triggered, this, &Form1::SaveKitConfig);
    connect(exit_, &QAction::triggered, this, [this] {
        if (mayLeaveKit()) {
            runShutdown();
        }
    });
    connect(undo_, &QAction::triggered, this, [this] { session_->undo(); });
    connect(redo_, &QAction::triggered, this, [this] { session_->redo(); });
    connect(copySettings_, &QAction::triggered, this, &Form1::copyKitSettings);
    connect(pasteSettings_, &QAction::triggered, this, &Form1::pasteKitSettings);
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
    tree_->setAccessibleName(QStringLiteral("Kit folders"));

    filter_ = new FolderFilter(tree_, client);
    filter_->setObjectName(QStringLiteral("FolderFilter"));
    filter_->setGeometry(twipRect(0, 0, 5055, kFolderFilterHeight));
    filter_->setLoadedFolder([this] { return session_->folder(); });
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
    showTitlePicture();
    kitPreview_->setHighQuality(true);
    kitPreview_->setAccessibleName(QStringLiteral("Kit preview"));
    kitPreview_->setAccessibleDescription(kNoKitPreview);
    samples_ = new NumberSamples(client, kitPreview_);
}

// The strip's controls are placed from its top, which is the client area's y 9720.
void Form1::buildStatusStrip(QWidget* strip) {
    version_ = new QLabel(QString::fromUtf8(kVersionLabel.data(), static_cast<qsizetype>(kVersionLabel.size())), strip);
    version_->setObjectName(QStringLiteral("Version"));
    version_->setGeometry(twipRect(0, 0, 975, 375));
    version_->setAlignment(Qt::AlignCenter);
    copyright_ =
        new QLabel(QString::fromUtf8(kCopyrightLine.data(), static_cast<qsizetype>(kCopyrightLine.size())), strip);
    copyright_->setObjectName(QStringLiteral("Copyright"));
    copyright_->setGeometry(twipRect(9000, 0, 3735, 375));
    copyright_->setAlignment(Qt::AlignCenter);

    // The loaded folder, in the free part of the status strip between Line2 and Line3.
    folderPath_ = new QLabel(strip);
    folderPath_->setObjectName(QStringLiteral("FolderPath"));
    folderPath_->setGeometry(twipRect(1035, 0, 7905, 375));
    folderPath_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Beside the path while the kit has unsaved edits.
    unsavedMark_ = new QLabel(QStringLiteral("(unsaved)"), strip);
    unsavedMark_->setObjectName(QStringLiteral("UnsavedMark"));
    unsavedMark_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    unsavedMark_->setToolTip(QStringLiteral("The kit has changes that are not saved."));
    unsavedMark_->hide();

    // After it, how many fields show a value that is not the kit's own.
    markedCount_ = new QLabel(strip);
    markedCount_->setObjectName(QStringLiteral("MarkedCount"));
    markedCount_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    markedCount_->setToolTip(
        QStringLiteral("Fields framed in amber show a value that is not this kit's config.txt's own; each says why."));
    markedCount_->hide();
}

void Form1::FillValueLists() { groups_->FillValueLists(); }

QComboBox* Form1::comboBox(int array, int index) const { return groups_->comboBox(array, index); }
QLabel* Form1::label(int array, int index) const { return groups_->label(array, index); }
QLineEdit* Form1::flatEdit(int index) const { return groups_->flatEdit(index); }
QPushButton* Form1::colorPicker(int index) const { return groups_->colorPicker(index); }
QScrollBar* Form1::scrollBar(int number) const { return groups_->scrollBar(number); }
QGroupBox* Form1::groupBox(int number) const { return groups_->groupBox(number); }
ImageView* Form1::backNumberSample() const { return samples_->sampleView(Sample::Back); }
ImageView* Form1::frontNumberSample() const { return samples_->sampleView(Sample::Front); }
ImageView* Form1::leftShortNumberSample() const { return samples_->sampleView(Sample::LeftShort); }
ImageView* Form1::rightShortNumberSample() const { return samples_->sampleView(Sample::RightShort); }
QColor Form1::pickerColour(int index) const { return groups_->pickerColour(index); }

KitConfig Form1::editorValues() const { return groups_->values(); }
void Form1::showEditorValues(const KitConfig& values) { groups_->show(values); }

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

void Form1::onShortNumberPicked(int index) {
    const std::vector<std::string> before = groups_->listTexts(3);
    auto lists = fixed<5>(before);
    samples_->pickShortNumber(lists, index);
    groups_->showListTexts(3, before, loose(lists));
}

void Form1::onBackNumberPicked(int index) {
    const std::vector<std::string> before = groups_->listTexts(4);
    auto lists = fixed<5>(before);
    samples_->pickBackNumber(lists, index);
    groups_->showListTexts(4, before, loose(lists));
}

void Form1::onFrontNumberPicked(int index) {
    const std::vector<std::string> before = groups_->listTexts(5);
    auto lists = fixed<4>(before);
    samples_->pickFrontNumber(lists, index);
    groups_->showListTexts(5, before, loose(lists));
}

void Form1::layOutNumberSamples() {
    samples_->layOut(fixed<5>(groups_->listTexts(3)), fixed<5>(groups_->listTexts(4)), fixed<4>(groups_->listTexts(5)));
}

void Form1::setTempFolder(const std::filesystem::path& tempFolder) {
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
    showTreeFolder(rootFolderPath(*root));
}

void Form1::showTreeFolder(const std::filesystem::path& folder) {
    tree_->setRootFolder(folder);
    tree_->show();
    if (const std::optional<Error> problem = CheckGdbRoot(folder)) {
        notify(QMessageBox::Warning, QStringLiteral("GDB folder"),
               QStringLiteral("The GDB folder cannot be shown, so the folder tree is empty. "
                              "Choose the GDB folder with \"Open GDB\".\n\n%1")
                   .arg(errorText(*problem)));
    }
}

void Form1::ReadSettings() {
    settings_ = vardolin::ReadSettings(settingsReadFolder_);
    showTreeRoot(settings_.root);
    RecentRead kept = ReadRecent(settingsWriteFolder_);
    recent_ = std::move(kept.recent);
    recentRefused_ = kept.refusedFile;
    // Entries no folder could be opened by are not offered at all: a relative
    // one would open wherever the editor was started.
    const auto misnamed = DropMisnamedRecentGdbs(recent_);
    // The GDB the tree starts with is the one opened last, whatever the list says.
    if (settings_.root) {
        const std::filesystem::path root = rootFolderPath(*settings_.root);
        if (!CheckRecentGdbName(root)) AddRecentGdb(recent_, root);
    }
    showRecentGdbs();
    if (kept.problem) {
        const QString asItIs = recentRefused_.empty()
                                   ? QString()
                                   : QStringLiteral(
                                         " The file is kept as it is: GDB folders opened now are listed, "
                                         "but not kept for the next start.");
        notify(QMessageBox::Warning, QStringLiteral("Recent GDBs"),
               QStringLiteral("The list of recent GDBs could not be read, so it starts empty.%1\n\n%2")
                   .arg(asItIs, errorText(*kept.problem)));
    }
    if (!misnamed.empty()) {
        QStringList told;
        for (const auto& [root, refusal] : misnamed) told << recentLeaves(root, refusal);
        notify(QMessageBox::Warning, QStringLiteral("Recent GDBs"), told.join(QStringLiteral("\n\n")));
    }
    if (settings_.problem) {
        const QString what = settings_.unreadFile.empty()
                                 ? QStringLiteral(
                                       "The remembered GDB folder could not be read, so no folder tree is shown. "
                                       "Choose the GDB folder with \"Open GDB\".")
                                 : QStringLiteral(
                                       "The settings file could not be read, so no folder tree is shown. It is kept as "
                                       "it is: a GDB folder chosen with \"Open GDB\" is shown, but not remembered.");
        notify(QMessageBox::Warning, QStringLiteral("Settings"),
               QStringLiteral("%1\n\n%2").arg(what, errorText(*settings_.problem)));
    }
}

void Form1::LoadKitFolder(const std::filesystem::path& folder) {
    loadFolder(folder);
    tree_->showLoaded(folder);
    if (tree_->selectedFolderPath()) {
        tree_->scrollTo(tree_->currentIndex());
    }
}

void Form1::loadFolder(const std::filesystem::path& folder) {
    const LoadResult result = session_->load(folder, tempFolder_);
    recent_.lastKit = folder;
    layOutNumberSamples();

    const bool pictureShown = kitPreview_->loadPicture(result.preview);
    kitPreview_->setAccessibleDescription(pictureShown && result.preview.filename() == "kit.png"
                                              ? QStringLiteral("Shows the kit's picture, kit.png")
                                              : QStringLiteral("Shows no kit picture: the kit folder has no kit.png"));
    samples_->showForKit(result.backSampleOpacity, result.frontSampleOpacity, result.backSampleHighlight);
    groups_->setEditable(result.editable);
    showFolderPath();

    if (!result.problems.empty()) {
        QStringList lines;
        for (const Error& problem : result.problems) {
            lines << errorText(problem);
        }
        notify(QMessageBox::Warning, QStringLiteral("Kit folder"),
               QStringLiteral("The kit folder was loaded, but not everything in it could be used:\n\n%1")
                   .arg(lines.join(QLatin1Char('\n'))));
    }
}

// The title picture stands in the preview while no kit is loaded.
void Form1::showTitlePicture() {
    kitPreview_->setDrawnPicture(
        QSize(1024, 1024), [](QSize size) { return titlePicture(size); }, paintTitlePicture);
}

void Form1::unloadKit() {
    if (!session_->isLoaded()) {
        return;
    }
    session_->unload();
    groups_->setEditable(false);
    showTitlePicture();
    kitPreview_->setAccessibleDescription(kNoKitPreview);
    samples_->showForKit(0, 0, false);
    showFolderPath();
}

void Form1::onLoadedFolderGone() {
    if (session_->hasUnsavedEdits()) {
        notify(QMessageBox::Warning, QStringLiteral("Kit folder"),
               QStringLiteral("%1 is no longer on the disk, so the changes made to it could not be saved.")
                   .arg(folderText(*session_->folder())));
    }
    unloadKit();
}

bool Form1::hasUnsavedChanges() const { return session_->hasUnsavedEdits(); }

QString Form1::loadedFolder() const {
    return session_->folder() ? QDir::toNativeSeparators(pathText(*session_->folder())) : QString();
}

QString Form1::folderText(const std::filesystem::path& folder) const { return isolated(folderPathText(folder)); }

QString Form1::folderPathText(const std::filesystem::path& folder) const {
    // A folder below the GDB is told by its path there; any other by its whole path.
    const std::filesystem::path below = PathBelow(folder, tree_->folderModel()->rootFolder());
    return QDir::toNativeSeparators(pathText(below.empty() ? folder : below));
}

void Form1::showFolderPath() {
    const QString text = session_->folder() ? folderPathText(*session_->folder()) : QString();
    // The path gives way to the marks, which always show whole.
    const int markRoom = unsavedMark_->sizeHint().width() + twipsToPixels(120) +
                         markedCount_->fontMetrics().horizontalAdvance(QStringLiteral("33 settings marked")) +
                         twipsToPixels(120);
    const int room = folderPath_->contentsRect().width() - 2 * folderPath_->margin() - markRoom;
    const QString shown = folderPath_->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    folderPath_->setText(isolated(shown));
    folderPath_->setToolTip(isolated(text));
    placeStatusMarks();
    showStatusName();
}

void Form1::placeStatusMarks() {
    const QRect strip = folderPath_->geometry();
    const int gap = twipsToPixels(120);
    int left =
        strip.left() + folderPath_->margin() + folderPath_->fontMetrics().horizontalAdvance(folderPath_->text()) + gap;
    unsavedMark_->setGeometry(left, strip.top(), unsavedMark_->sizeHint().width(), strip.height());
    if (!unsavedMark_->isHidden()) {
        left += unsavedMark_->width() + gap;
    }
    markedCount_->setGeometry(left, strip.top(), markedCount_->sizeHint().width(), strip.height());
}

// A screen reader cannot see the path and the mark side by side: the strip's
// name says both, and its change is announced as a name change.
void Form1::showStatusName() {
    QString name = session_->folder() ? QStringLiteral("Kit folder %1").arg(folderText(*session_->folder()))
                                      : QStringLiteral("No kit folder loaded");
    // The count first: an edit that adds the unsaved mark then only adds to the name.
    if (!markedCount_->isHidden()) {
        name += QStringLiteral(", ") + markedCount_->text();
    }
    if (session_->hasUnsavedEdits()) {
        name += QStringLiteral(", unsaved changes");
    }
    // Setting the name sends the name-change event.
    if (folderPath_->accessibleName() != name) {
        folderPath_->setAccessibleName(name);
    }
}

void Form1::showKitState() {
    save_->setEnabled(session_->canSave());
    undo_->setEnabled(session_->history().canUndo());
    redo_->setEnabled(session_->history().canRedo());
    // A kit whose file cannot be read shows another kit's values: nothing to copy, nothing to paste into.
    copySettings_->setEnabled(session_->canEdit());
    pasteSettings_->setEnabled(session_->canEdit());
    auto named = [](const QString& verb, const QString& step) {
        return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
    };
    undo_->setText(named(QStringLiteral("&Undo"), session_->history().undoText()));
    redo_->setText(named(QStringLiteral("&Redo"), session_->history().redoText()));
    unsavedMark_->setVisible(session_->hasUnsavedEdits());
    showValueMarks();
    placeStatusMarks();
    showStatusName();
}

void Form1::showValueMarks() {
    int marked = 0;
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const std::optional<RowMark> mark = session_->mark(row);
        groups_->markRow(row, mark ? markText(row, *mark) : QString());
        marked += mark ? 1 : 0;
    }
    markedCount_->setText(marked == 1 ? QStringLiteral("1 setting marked")
                                      : QStringLiteral("%1 settings marked").arg(marked));
    markedCount_->setVisible(marked > 0);
}

QString Form1::originText(const RowOrigin& origin) const {
    if (!origin.folder) {
        return QStringLiteral("no earlier kit's config.txt gave this value");
    }
    if (origin.edited) {
        return QStringLiteral("carried over from an edit not saved in %1").arg(folderText(*origin.folder));
    }
    return QStringLiteral("carried over from %1").arg(folderText(*origin.folder));
}

QString Form1::markText(std::size_t row, const RowMark& mark) const {
    const KeySpec& keyInfo = kKeyTable[row];
    const QString said = mark.said.empty() ? QStringLiteral("config.txt gives no value")
                                           : QStringLiteral("config.txt says %1").arg(fromFileText(mark.said));
    switch (mark.standing) {
        case Standing::NotInFile:
            return QStringLiteral("not in this kit's config.txt: ") + originText(mark.origin);
        case Standing::NoFile:
            return QStringLiteral("this folder has no config.txt: ") + originText(mark.origin);
        case Standing::BlankFile:
            return QStringLiteral("this folder's config.txt is empty: ") + originText(mark.origin);
        case Standing::NoSettings:
            return QStringLiteral("this folder's config.txt holds no setting: ") + originText(mark.origin);
        case Standing::Refused:
            return QStringLiteral("this folder's config.txt cannot be read: ") + originText(mark.origin);
        case Standing::NoColour:
            return said + QStringLiteral("; a colour is six hexadecimal digits");
        case Standing::Otherwise:
            if (keyInfo.kind == KeyKind::List) {
                return QStringLiteral("%1; %2 holds 0 to %3").arg(said, stepName(row)).arg(keyInfo.max);
            }
            return QStringLiteral("%1; the field shows %2").arg(said, fromFileText(session_->values()[row]));
    }
    return QString();
}

QString Form1::stepName(std::size_t row) {
    const KeySpec& keyInfo = kKeyTable[row];
    const auto shared = std::count_if(kKeyTable.begin(), kKeyTable.end(),
                                      [&](const KeySpec& other) { return other.caption == keyInfo.caption; });
    const QString caption = QString::fromLatin1(keyInfo.caption.data(), static_cast<qsizetype>(keyInfo.caption.size()));
    if (shared == 1) {
        return caption;
    }
    return QString::fromLatin1(keyInfo.group.data(), static_cast<qsizetype>(keyInfo.group.size())) + QLatin1Char(' ') +
           caption;
}

void Form1::onListPicked(int array, int index) {
    const SamplePlacement before = samples_->placement();
    switch (array) {
        case 3:
            onShortNumberPicked(index);
            break;
        case 4:
            onBackNumberPicked(index);
            break;
        case 5:
            onFrontNumberPicked(index);
            break;
        default:
            break;  // the other lists have no handler
    }
    if (const auto row = SettingGroups::keyRow(array, index)) {
        session_->recordEdit(stepName(*row), groups_->values(), before, samples_->placement());
    }
}

void Form1::onColourPickedByUser(int index) {
    const SamplePlacement before = samples_->placement();
    onColourPicked(index);
    if (const auto row = SettingGroups::keyRow(2, index)) {
        session_->recordEdit(stepName(*row), groups_->values(), before, samples_->placement());
    }
}

void Form1::onColourTyped(int index) {
    if (const auto row = SettingGroups::keyRow(2, index)) {
        session_->recordTyping(stepName(*row), *row, groups_->values());
    }
}

void Form1::settleColourField(int index) {
    const auto row = SettingGroups::keyRow(2, index);
    QLineEdit* field = groups_->flatEdit(index);
    if (!row || field == nullptr) {
        return;
    }
    const std::string text = toFileText(field->text());
    if (const auto colour = NormaliseColourText(text); colour && *colour != text) {
        field->setText(QString::fromStdString(*colour));
        // Joins the step of the typing in this field when that is still open.
        session_->recordTyping(stepName(*row), *row, groups_->values());
    }
}

void Form1::onColourFieldLeft(int index) {
    settleColourField(index);
    session_->closeTyping();
}

void Form1::settleColourFields() {
    for (int index = 0; index < 7; ++index) {
        settleColourField(index);
    }
    session_->closeTyping();
}

void Form1::copyKitSettings() {
    if (!session_->canEdit()) {
        return;
    }
    // Text that is no colour is copied as no value, so that pasting what Copy
    // gave always works: the field it reaches keeps its own colour.
    KitConfig values = groups_->values();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (kKeyTable[row].kind == KeyKind::Colour) {
            values[row] = NormaliseColourText(values[row]).value_or(std::string());
        }
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(SettingsText(values)));
}

void Form1::pasteKitSettings() {
    if (!session_->canEdit()) {
        return;
    }
    const QString title = pasteSettings_->text().remove(QLatin1Char('&'));
    // Text far longer than any kit's settings is refused before it is copied or
    // read: a UTF-8 text is never shorter in bytes than in UTF-16 units.
    const QString clipboard = QGuiApplication::clipboard()->text();
    std::string text;
    if (static_cast<std::size_t>(clipboard.size()) <= kSettingsTextLimit) {
        text = clipboard.toStdString();
    }
    if (text.size() > kSettingsTextLimit || static_cast<std::size_t>(clipboard.size()) > kSettingsTextLimit) {
        notify(QMessageBox::Warning, title,
               QStringLiteral("Nothing was changed: the clipboard holds more than %1 of text, far more than a "
                              "kit's settings. Copy Kit Settings gives lines such as \"collar = 12\", one for "
                              "each setting.")
                   .arg(QLocale::c().formattedDataSize(static_cast<qint64>(kSettingsTextLimit), 0,
                                                       QLocale::DataSizeTraditionalFormat)));
        return;
    }
    const ParsedSettings parsed = ParseSettingsText(text);
    if (parsed.problemCount > 0) {
        // Enough lines to find the fault, never a box taller than the screen.
        QStringList lines;
        for (const SettingsLineProblem& problem : parsed.problems) {
            lines << QStringLiteral("Line %1: %2 (%3)")
                         .arg(problem.line)
                         .arg(QString::fromStdString(problem.text), QString::fromStdString(problem.why));
        }
        if (parsed.problemCount > parsed.problems.size()) {
            lines << QStringLiteral("... and %1 more lines.").arg(parsed.problemCount - parsed.problems.size());
        }
        notify(QMessageBox::Warning, title,
               QStringLiteral("Nothing was changed: these lines of the clipboard text cannot be pasted.\n\n%1")
                   .arg(lines.join(QLatin1Char('\n'))));
        return;
    }
    if (!parsed.Usable()) {
        notify(QMessageBox::Warning, title,
               QStringLiteral("Nothing was changed: the clipboard holds no kit settings. Copy Kit Settings "
                              "gives lines such as \"collar = 12\", one for each setting."));
        return;
    }
    session_->closeTyping();
    const SamplePlacement before = samples_->placement();
    KitConfig after = groups_->values();
    for (const SettingChange& change : parsed.changes) {
        after[change.row] = change.value;
    }
    groups_->show(after);
    // The number samples follow the lists pasted, as they follow a kit loaded.
    layOutNumberSamples();
    session_->recordEdit(title, groups_->values(), before, samples_->placement());
}

bool Form1::mayLeaveKit() {
    if (!session_->hasUnsavedEdits()) {
        return true;
    }
    switch (questions_.ask(QStringLiteral("Unsaved changes"),
                           QStringLiteral("Save changes to %1?").arg(folderText(*session_->folder())),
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
    if (const auto highlighted = tree_->selectedFolderPath(); highlighted && *highlighted != *session_->folder()) {
        session_->stopSaving();
        return false;
    }
    const auto notSaved = [this](const Error& error) {
        notify(QMessageBox::Warning, QStringLiteral("Not saved"),
               QStringLiteral("The kit was not saved; its config.txt is as it was.\n\n%1").arg(errorText(error)));
    };
    // The fields show another kit's values: saving them would replace what the
    // user cannot see with what is not this kit's.
    if (session_->refusal()) {
        notSaved(*session_->refusal());
        return false;
    }
    settleColourFields();
    if (const std::vector<int> bad = groups_->badColourFields(); !bad.empty()) {
        QStringList named;
        for (int index : bad) {
            // Enough of the text to recognise it: a page pasted into a field
            // would make the message taller than the screen.
            constexpr std::size_t kShownFieldBytes = 40;
            const QString shown =
                fromFileText(PrintableCut(toFileText(groups_->flatEdit(index)->text()), kShownFieldBytes));
            named << QStringLiteral("%1 (\"%2\")").arg(stepName(*SettingGroups::keyRow(2, index)), shown);
        }
        notify(QMessageBox::Warning, QStringLiteral("Not saved"),
               QStringLiteral("The kit was not saved: %1 %2 no colour. A colour is six hexadecimal digits, such "
                              "as C8102E; a leading # and lower case are taken too.")
                   .arg(named.join(QStringLiteral(", ")),
                        bad.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold")));
        return false;
    }
    // First whether the file is still what was loaded: another program's change
    // is the user's to weigh before anything else.
    KitSession::PlannedSave planned;
    KitSession::SaveOutcome outcome = session_->planSave(tempFolder_, /*overwrite=*/false, planned);
    if (outcome.status == KitSession::SaveStatus::ChangedOnDisk) {
        switch (questions_.ask(QStringLiteral("Changed on disk"),
                               QStringLiteral("%1\n\nOverwrite: replace it with the values shown here.\n"
                                              "Reload: show what it holds now; the changes made here are dropped.\n"
                                              "Cancel: change nothing.")
                                   .arg(errorText(*outcome.error)),
                               {Answer::Cancel, Answer::Overwrite, Answer::Reload})) {
            case Answer::Overwrite:
                outcome = session_->planSave(tempFolder_, /*overwrite=*/true, planned);
                break;
            case Answer::Reload:
                loadFolder(*session_->folder());
                return true;
            default:
                return false;
        }
    }
    if (outcome.status != KitSession::SaveStatus::Planned) {
        if (outcome.error) {
            notSaved(*outcome.error);
        }
        return false;
    }
    // Then what the save would change that the user did not.
    if (!mayWrite(planned.plan)) {
        return false;
    }
    // The bytes planned are the bytes written, under the kit folder's lock, and
    // only over the file they were planned against.
    outcome = session_->commitSave(planned);
    if (outcome.status != KitSession::SaveStatus::Saved) {
        if (outcome.error) {
            notSaved(*outcome.error);
        }
        return false;
    }
    notify(QMessageBox::Information, QStringLiteral("Saved"), QStringLiteral("Save Successfully"));
    return true;
}

bool Form1::mayWrite(const SavePlan& plan) {
    if (!plan.AsksFirst()) {
        return true;
    }
    QString text;
    if (plan.unasked.createsFile) {
        // The values shown are the kit text's, applied again for this folder.
        const bool fromKitText = session_->kitTextFolder().has_value() &&
                                 std::ranges::any_of(KeysOccurring(session_->kitText()), [](bool in) { return in; });
        const QString from = fromKitText
                                 ? QStringLiteral("carried over from %1").arg(folderText(*session_->kitTextFolder()))
                                 : QStringLiteral("none of them read from a kit's config.txt");
        const QString file = plan.unasked.blankBefore
                                 ? QStringLiteral("This folder's config.txt is empty. Save fills it")
                                 : QStringLiteral("This folder has no config.txt. Save creates one");
        text = QStringLiteral("%1 with the values shown, %2.").arg(file, from);
    } else {
        // Enough lines to see what goes, never a box taller than the screen.
        constexpr std::size_t kShownParts = 8;
        const std::vector<std::string> parts =
            DescribeRewriteParts(plan.unasked, std::numeric_limits<std::size_t>::max());
        QStringList lines;
        for (std::size_t i = 0; i < parts.size() && i < kShownParts; ++i) {
            lines << QStringLiteral("    ") + fromFileText(parts[i]);
        }
        if (parts.size() > kShownParts) {
            lines << QStringLiteral("    and %1 more").arg(parts.size() - kShownParts);
        }
        text = QStringLiteral(
                   "Saving %1 also changes what was not edited here:\n\n%2\n\n"
                   "Save: write the kit as shown.\nCancel: change nothing.")
                   .arg(folderText(*session_->folder()), lines.join(QLatin1Char('\n')));
    }
    return questions_.ask(QStringLiteral("Save Changed"), text, {Answer::Save, Answer::Cancel}) == Answer::Save;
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
    return openGdb(textPath(root), kit);
}

bool Form1::openGdb(const std::filesystem::path& root, const std::optional<std::filesystem::path>& kit) {
    const std::filesystem::path folder = PlainFolderPath(root);
    if (!IsGdbName(folder.filename())) {
        notify(QMessageBox::Information, QStringLiteral("Open GDB"),
               QStringLiteral("\"%1\" is not a GDB folder: the folder's name must end in GDB or gdb.\n\n"
                              "Nothing was changed.")
                   .arg(shownPath(folder)));
        return false;
    }
    // The new tree highlights nothing: the kit is left.
    if (!mayLeaveKit()) {
        return false;
    }
    // The path itself roots the tree; the settings file gets its bytes, or
    // nothing when it cannot hold them as they are.
    RootChoice choice;
    if (const std::optional<std::string> text = rootFileText(folder)) {
        choice = vardolin::ChooseGdbRoot(settings_, settingsWriteFolder_, *text);
        if (!choice.accepted) {
            return false;
        }
    } else {
        choice.writeError = Error{PathToUtf8(folder),
                                  "the settings file cannot spell the folder's name in this system's code page, so "
                                  "it keeps the GDB folder it named"};
    }
    unloadKit();
    showTreeFolder(folder / std::filesystem::path());
    if (choice.writeError) {
        notify(QMessageBox::Warning, QStringLiteral("Open GDB"),
               QStringLiteral("The GDB folder is shown, but it could not be remembered for the next start.\n\n%1")
                   .arg(errorText(*choice.writeError)));
    }
    AddRecentGdb(recent_, folder);
    recent_.lastKit.reset();
    showRecentGdbs();
    if (kit) {
        LoadKitFolder(*kit);
    }
    if (const std::optional<Error> problem = keepRecentGdbs(); problem && !choice.writeError) {
        notify(QMessageBox::Warning, QStringLiteral("Recent GDBs"),
               QStringLiteral("The GDB folder is shown, but %1").arg(recentNotKept(*problem)));
    }
    return true;
}

bool Form1::openPath(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    const Result<GdbPlace> place = LocateInGdb(folder, here);
    if (!place) {
        notify(QMessageBox::Warning, QStringLiteral("Open folder"),
               QStringLiteral("The folder cannot be opened: it must be a GDB folder or a folder inside one.\n\n%1")
                   .arg(errorText(place.error())));
        return false;
    }
    return openGdb(place->root, place->kit);
}

void Form1::openAtStart(const std::optional<std::filesystem::path>& folder) {
    if (folder && openPath(*folder)) {
        return;
    }
    reopenLastKit();
}

void Form1::reopenLastKit() {
    if (!recent_.lastKit || !settings_.root || tree_->isHidden()) {
        return;
    }
    const std::filesystem::path kit = *recent_.lastKit;
    std::error_code error;
    if (!LiesBelow(kit, rootFolderPath(*settings_.root), Including::NotRoot) ||
        !std::filesystem::is_directory(kit, error)) {
        return;
    }
    LoadKitFolder(kit);
}

void Form1::openRecentGdb(const std::filesystem::path& root) {
    if (const std::optional<RecentRefusal> refusal = CheckRecentGdb(root)) {
        RemoveRecentGdb(recent_, root);
        showRecentGdbs();
        QString told = recentLeaves(root, *refusal);
        if (const std::optional<Error> problem = keepRecentGdbs()) {
            told += QStringLiteral("\n\nIt leaves the list shown here, but %1").arg(recentNotKept(*problem));
        }
        notify(QMessageBox::Warning, QStringLiteral("Recent GDBs"), told);
        return;
    }
    openGdb(root);
}

QString Form1::recentLeaves(const std::filesystem::path& root, const RecentRefusal& refusal) {
    QString why;
    switch (refusal.fault) {
        case RecentFault::Relative:
            why = QStringLiteral("is not a full path");
            break;
        case RecentFault::TooLong:
            why = QStringLiteral("is longer than the system can open");
            break;
        case RecentFault::NotGdbName:
            why = QStringLiteral("is not a GDB folder: its name does not end in GDB or gdb");
            break;
        case RecentFault::Gone:
            why = QStringLiteral("is no longer there");
            break;
        case RecentFault::NotFolder:
            why = QStringLiteral("is a file, not a folder");
            break;
        case RecentFault::BelowFile:
            why = QStringLiteral("lies below a file, not a folder");
            break;
        case RecentFault::Loop:
            why = QStringLiteral("leads round a loop of links");
            break;
        case RecentFault::Unreachable:
            why = QStringLiteral("cannot be looked at (%1)").arg(QString::fromStdString(refusal.cause));
            break;
    }
    return QStringLiteral("%1 %2, so it leaves the list of recent GDBs.").arg(recentText(root), why);
}

void Form1::showRecentGdbs() {
    recentMenu_->clear();
    int number = 0;
    for (const std::filesystem::path& root : recent_.gdbs) {
        ++number;
        QString shown = recentText(root);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a name's own & is no mnemonic
        QAction* entry = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(number).arg(shown));
        connect(entry, &QAction::triggered, this, [this, root] { openRecentGdb(root); });
    }
    recentMenu_->setEnabled(!recent_.gdbs.empty());
}

QString Form1::recentNotKept(const Error& problem) {
    return QStringLiteral("the list of recent GDBs could not be kept for the next start.\n\n%1")
        .arg(errorText(problem));
}

std::optional<Error> Form1::keepRecentGdbs() {
    if (settingsWriteFolder_.empty()) {
        return std::nullopt;  // no settings are kept either
    }
    // Refused at start, the file holds what this program did not write, and the
    // start said that it stays as it is.
    if (!recentRefused_.empty() && recentRefused_ == settingsWriteFolder_ / std::string(kRecentFileName)) {
        return std::nullopt;
    }
    // What the file holds already is not written again: a start that opened no
    // GDB and loaded no kit leaves the user's settings folder as it found it.
    if (const RecentRead onDisk = ReadRecent(settingsWriteFolder_); !onDisk.problem && onDisk.recent == recent_) {
        return std::nullopt;
    }
    const Status kept = WriteRecent(settingsWriteFolder_, recent_);
    if (!kept) {
        return kept.error();
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> Form1::droppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
#ifndef _WIN32
        // The address carries the name's bytes, percent-encoded; toLocalFile()
        // would read them as UTF-8 and name another folder where they are not.
        // "localhost" is this machine too, which toLocalFile() takes for a share.
        if (url.host().isEmpty() || url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
            const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
            return std::filesystem::path(bytes.toStdString());
        }
#endif
        return textPath(url.toLocalFile());
    }
    return std::nullopt;
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedPath(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void Form1::dragMoveEvent(QDragMoveEvent* event) {
    if (droppedPath(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void Form1::dropEvent(QDropEvent* event) {
    const std::optional<std::filesystem::path> dropped = droppedPath(event->mimeData());
    if (!dropped) {
        return;
    }
    event->acceptProposedAction();
    // The drag's source waits for the drop to end: the leave question and any
    // message come after it, not inside it.
    QTimer::singleShot(0, this, [this, folder = *dropped] { openPath(folder); });
}

void Form1::notify(QMessageBox::Icon icon, const QString& title, const QString& text) {
    questions_.notify(icon, title, text);
}

void Form1::runShutdown() {
    if (shutdownDone_) {
        return;
    }
    shutdownDone_ = true;
    // The kit loaded now is the one the next start loads again; nothing else is saved.
    if (const std::optional<Error> problem = keepRecentGdbs()) {
        notify(QMessageBox::Warning, QStringLiteral("Recent GDBs"),
               QStringLiteral("The editor closes, but %1").arg(recentNotKept(*problem)));
    }
    if (shutdown_) {
        shutdown_();
    } else {
        QCoreApplication::quit();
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

bool Form1::focusNextPrevChild(bool next) {
    QList<QWidget*> order{tree_};
    order << groups_->tabOrder();
    QWidget* current = focusWidget();
    const auto at = order.indexOf(current);
    if (at < 0) {
        return QMainWindow::focusNextPrevChild(next);
    }
    // The focused row is being paged away by its bar (a wheel turn, a click): the
    // focus stays in the group and the page the user chose stays shown.
    const bool pagedAway = !current->isVisible();
    for (qsizetype step = 1; step <= order.size(); ++step) {
        const qsizetype index = (at + (next ? step : -step) + order.size()) % order.size();
        QWidget* candidate = order[index];
        if (!candidate->isEnabled() || !(candidate->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        if (candidate->isVisible()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        if (!pagedAway && groups_->pagedAway(candidate)) {
            // Leaving first, so that the paging hides no focused control.
            current->clearFocus();
            groups_->showPageOf(candidate);
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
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
