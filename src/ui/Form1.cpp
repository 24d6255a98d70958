/*
 * Form1 is the main window of the GDB kit editor: it builds the menus, the folder tree with its
 * find field, the kit preview and the setting groups, and sends each folder the tree reports into
 * a KitSession that reads, edits and saves one kit folder at a time. The paths that drop the
 * loaded kit (the tree's highlight, Open GDB, Exit, closing, restoring from history) ask
 * mayLeaveKit first, which may save. Saving plans the bytes, asks about a change on disk and about
 * changes the user did not make, and only then commits. A GDB root comes from the settings file at
 * start, from Open GDB, the recent list, a start folder or a drop, and every one of these but the
 * settings file reaches the tree through openGdb.
 */
#include "ui/Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <system_error>

#include "core/gdbplace.h"
#include "core/history.h"
#include "core/historysave.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "core/kitsave.h"
#include "core/pathrules.h"
#include "core/settings.h"
#include "core/version.h"
#include "ui/ArialFont.h"
#include "ui/ClientArea.h"
#include "ui/FileText.h"
#include "ui/FolderFilter.h"
#include "ui/FolderTree.h"
#include "ui/ImageView.h"
#include "ui/KitEditor.h"
#include "ui/KitHistoryWindow.h"
#include "ui/KitSession.h"
#include "ui/KitStatus.h"
#include "ui/NumberSamples.h"
#include "ui/PathText.h"
#include "ui/Pictures.h"
#include "ui/RecentGdbs.h"
#include "ui/SettingGroups.h"
#include "ui/Twips.h"
#include "ui/WindowFit.h"

namespace vardolin::ui {

namespace {

// The GDB root as the settings file holds it. A POSIX path is its bytes, so a root
// that is not UTF-8 names its own folder; on Windows the code page's characters do.
std::filesystem::path rootFolderPath(const std::string& root) {
#ifdef _WIN32
    // On Windows the settings file holds the root in the system code page, so it is turned into
    // text first and then into a path.
    return textPath(fromFileText(root));
#else
    // On POSIX the settings bytes are the path bytes unchanged.
    return std::filesystem::path(root);
#endif
}

// The GDB root as the settings file can hold it: a POSIX path's own bytes; on
// Windows the code page's characters, and nothing for a name the code page
// cannot spell, which would read back as another folder.
std::optional<std::string> rootFileText(const std::filesystem::path& folder) {
#ifdef _WIN32
    // The text is read back through rootFolderPath and compared: a name with a character the code
    // page lacks comes back as a different path, so nothing is returned and openGdb shows the
    // folder without remembering it.
    std::string text = toFileText(pathText(folder));
    if (rootFolderPath(text) != folder) return std::nullopt;
    return text;
#else
    // The native bytes are stored exactly, whatever their encoding.
    return folder.native();
#endif
}

// The preview's accessible description while no kit is loaded; set when the column is built and
// again by unloadKit.
const QString kNoKitPreview = QStringLiteral("Shows the title picture: no kit folder is loaded");

}  // namespace

// The order of construction matters: buildLeftColumn makes samples_ and the tree, groups_ follows,
// status_ needs session_ and groups_, and editor_ needs session_, groups_, samples_ and
// questions_.
Form1::Form1(Locations places, QWidget* parent) : QMainWindow(parent), places_(std::move(places)), questions_(this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kWindowTitle.data(), static_cast<qsizetype>(kWindowTitle.size())));
    setWindowIcon(programIcon());
    setFont(windowFont());
    session_ = new KitSession(this);
    session_->setHistoryFolder(places_.historyFolder);

    buildMenus();
    setAcceptDrops(true);

    auto* client = new ScrolledClient(this);
    setCentralWidget(client);
    buildLeftColumn(client->body());
    groups_ = new SettingGroups(client->body());
    // Both callbacks go through folderPathText, so the status strip names a kit by its path below
    // the GDB root when it lies there.
    status_ = new KitStatus(
        client->statusStrip(), *session_, *groups_,
        [this](const std::filesystem::path& folder) { return folderPathText(folder); },
        [this](const std::filesystem::path& folder) { return folderText(folder); });
    editor_ = new KitEditor(*session_, *groups_, *samples_, questions_, this);

    // A fixed single border: the window takes exactly the client area and the
    // menu bar, or as much of them as its screen has room for.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The size is fixed by the layout, so maximizing has nothing to offer.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    new WindowFit(this, client);

    // The Edit actions exist since buildMenus, but can be wired only now that editor_ does.
    connect(undo_, &QAction::triggered, editor_, &KitEditor::undo);
    connect(redo_, &QAction::triggered, editor_, &KitEditor::redo);
    connect(copySettings_, &QAction::triggered, editor_, &KitEditor::copyKitSettings);
    connect(pasteSettings_, &QAction::triggered, editor_, &KitEditor::pasteKitSettings);
    // Run on every session change and once now, so that Save, History, Undo, Redo and the settings
    // actions start matching an empty session.
    connect(session_, &KitSession::changed, this, &Form1::showKitState);
    showKitState();
}

Form1::~Form1() = default;

void Form1::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File"));
    QAction* open = file->addAction(QStringLiteral("&Open GDB"));
    open->setObjectName(QStringLiteral("Open"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    save_ = file->addAction(QStringLiteral("&Save Changed"));
    save_->setObjectName(QStringLiteral("Save"));
    save_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Save and History stay disabled until showKitState finds a kit that allows them.
    save_->setEnabled(false);
    history_ = file->addAction(QStringLiteral("&History of This Kit..."));
    history_->setObjectName(QStringLiteral("KitHistory"));
    history_->setEnabled(false);
    QMenu* recentMenu = file->addMenu(QStringLiteral("&Recent GDBs"));
    recentMenu->setObjectName(QStringLiteral("RecentGdbs"));
    // A GDB picked from the recent list is opened like Open GDB, with no kit to select.
    recent_ = new RecentGdbs(recentMenu, questions_, places_.settingsWriteFolder,
                             [this](const std::filesystem::path& root) { openGdb(root); });
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("Exit"));
    exit->setShortcut(QKeySequence(Qt::Key_F4));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit"));
    undo_ = edit->addAction(QStringLiteral("&Undo"));
    undo_->setObjectName(QStringLiteral("Undo"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = edit->addAction(QStringLiteral("&Redo"));
    redo_->setObjectName(QStringLiteral("Redo"));
    // Redo answers both Ctrl+Y and Ctrl+Shift+Z.
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    copySettings_ = edit->addAction(QStringLiteral("&Copy Kit Settings"));
    copySettings_->setObjectName(QStringLiteral("CopyKitSettings"));
    pasteSettings_ = edit->addAction(QStringLiteral("&Paste Kit Settings"));
    pasteSettings_->setObjectName(QStringLiteral("PasteKitSettings"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help"));
    QAction* update = help->addAction(QStringLiteral("&Check for update"));
    update->setObjectName(QStringLiteral("Update"));
    update->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    QAction* about = help->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("About"));

    connect(open, &QAction::triggered, this, &Form1::ChooseGdbRoot);
    connect(save_, &QAction::triggered, this, &Form1::SaveKitConfig);
    connect(history_, &QAction::triggered, this, &Form1::showKitHistory);
    // Exit asks the leave question itself; after runShutdown, shutdownDone_ keeps a following
    // close event from asking again.
    connect(exit, &QAction::triggered, this, [this] {
        if (mayLeaveKit()) {
            runShutdown();
        }
    });
    connect(update, &QAction::triggered, this, &Form1::checkForUpdate);
    connect(about, &QAction::triggered, this, &Form1::showAbout);
}

void Form1::buildLeftColumn(QWidget* client) {
    tree_ = new FolderTree(client);
    tree_->setObjectName(QStringLiteral("FolderTreeview1"));
    // The find field takes the top of the tree's place: the tree keeps its left,
    // right and bottom edges, and nothing else of the window moves.
    tree_->setGeometry(twipRect(0, kFolderFilterHeight, 5055, 4620 - kFolderFilterHeight));
    // The tree asks the leave guard before it reports a folder, so LoadKitFolder runs only after
    // the user let the loaded kit go.
    connect(tree_, &FolderTree::folderSelected, this, &Form1::LoadKitFolder);
    connect(tree_, &FolderTree::selectedFolderGone, this, &Form1::onLoadedFolderGone);
    tree_->setLeaveGuard([this] { return mayLeaveKit(); });
    tree_->setAccessibleName(QStringLiteral("Kit folders"));

    filter_ = new FolderFilter(tree_, client);
    filter_->setObjectName(QStringLiteral("FolderFilter"));
    filter_->setGeometry(twipRect(0, 0, 5055, kFolderFilterHeight));
    // The find field reads the loaded folder from the session each time it asks, so it never holds
    // a stale copy.
    filter_->setLoadedFolder([this] { return session_->folder(); });
    setTabOrder(filter_, tree_);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        // While the find field is hidden, Ctrl+F does nothing; otherwise selecting its text lets
        // the next typing replace the old search.
        if (!filter_->isVisible()) return;
        filter_->setFocus(Qt::ShortcutFocusReason);
        filter_->selectAll();
    });

    kitPreview_ = new ImageView(client);
    kitPreview_->setObjectName(QStringLiteral("KitPreview"));
    // The tree ends at 4620 twips and the preview starts at 4635, leaving a 15 twip gap between
    // them.
    kitPreview_->setTwipGeometry(0, 4635, 5055, 5015);
    showTitlePicture();
    kitPreview_->setHighQuality(true);
    kitPreview_->setAccessibleName(QStringLiteral("Kit preview"));
    kitPreview_->setAccessibleDescription(kNoKitPreview);
    // The sample numbers are tied to the preview; LoadKitFolder and unloadKit set their opacities
    // per kit.
    samples_ = new NumberSamples(client, kitPreview_);
}

void Form1::FillValueLists() {
    // Filling comes first, since showing values needs the lists that hold them.
    groups_->FillValueLists();
    // The lists can hold the kit's values now.
    groups_->show(session_->values());
}

// With no root in the settings the tree is hidden, and reopenLastKit then loads nothing.
void Form1::showTreeRoot(const std::optional<std::string>& root) {
    if (!root) {
        tree_->hide();
        return;
    }
    showTreeFolder(rootFolderPath(*root));
}

void Form1::showTreeFolder(const std::filesystem::path& folder) {
    // The tree is rooted and shown even when CheckGdbRoot finds a problem; the tree of a folder
    // that is no folder is empty, and the warning tells why.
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
    settings_ = vardolin::ReadSettings(places_.settingsReadFolder);
    showTreeRoot(settings_.root);
    // The GDB the tree starts with is the one opened last, whatever the list says.
    recent_->read(settings_.root ? std::optional(rootFolderPath(*settings_.root)) : std::nullopt);
    if (settings_.problem) {
        // An empty unreadFile means the settings file was read but its root was not usable;
        // otherwise the file itself failed and is left untouched.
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

// Loads FOLDER and then highlights its row without reporting it, so LoadKitFolder does not run
// twice; callers ask the leave guard themselves.
void Form1::selectKitFolder(const std::filesystem::path& folder) {
    LoadKitFolder(folder);
    tree_->showLoaded(folder);
    // showLoaded highlights nothing when the tree has no row for the folder, and then there is
    // nothing to scroll to; the kit stays loaded regardless.
    if (tree_->selectedFolderPath()) {
        tree_->scrollTo(tree_->currentIndex());
    }
}

void Form1::LoadKitFolder(const std::filesystem::path& folder) {
    // The session reads the kit and reports the preview picture, sample settings, editability and
    // any problems in one result.
    const LoadResult result = session_->readFolder(folder, places_.dataFolder);
    // Recorded as the last kit, which the next start loads again.
    recent_->loaded(folder);
    editor_->layOutSamples();

    const bool pictureShown = kitPreview_->loadPicture(result.preview);
    // A preview that did not load, or whose file is not kit.png, is described as no kit picture.
    kitPreview_->setAccessibleDescription(pictureShown && result.preview.filename() == "kit.png"
                                              ? QStringLiteral("Shows the kit's picture, kit.png")
                                              : QStringLiteral("Shows no kit picture: the kit folder has no kit.png"));
    samples_->showForKit(result.backSampleOpacity, result.frontSampleOpacity, result.backSampleHighlight);
    groups_->setEditable(result.editable);
    status_->showFolderPath();

    // Problems do not stop the load: the kit stays loaded and they are listed together in one
    // message, one line each.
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
    // The title picture is given as a 1024 by 1024 size together with a function that builds it
    // for any size asked.
    kitPreview_->setDrawnPicture(
        QSize(1024, 1024), [](QSize size) { return titlePicture(size); }, paintTitlePicture);
}

void Form1::unloadKit() {
    // Nothing loaded means nothing to reset, so repeated calls are harmless.
    if (!session_->isLoaded()) {
        return;
    }
    session_->unload();
    groups_->setEditable(false);
    showTitlePicture();
    kitPreview_->setAccessibleDescription(kNoKitPreview);
    // Zero opacities for both sample sets and no highlight while no kit is loaded.
    samples_->showForKit(0, 0, false);
    status_->showFolderPath();
}

void Form1::onLoadedFolderGone() {
    // Only unsaved edits are lost with the folder, so only they are worth a warning; the name is
    // read before unloadKit clears the session's folder.
    if (session_->hasUnsavedEdits()) {
        notify(QMessageBox::Warning, QStringLiteral("Kit folder"),
               QStringLiteral("%1 is no longer on the disk, so the changes made to it could not be saved.")
                   .arg(folderText(*session_->folder())));
    }
    unloadKit();
}

bool Form1::hasUnsavedChanges() const { return session_->hasUnsavedEdits(); }

const std::optional<std::filesystem::path>& Form1::loadedFolderPath() const { return session_->folder(); }

QString Form1::loadedFolder() const {
    // Native separators, or an empty text when no kit is loaded.
    return session_->folder() ? QDir::toNativeSeparators(pathText(*session_->folder())) : QString();
}

QString Form1::folderText(const std::filesystem::path& folder) const { return isolated(folderPathText(folder)); }

QString Form1::folderPathText(const std::filesystem::path& folder) const {
    // A folder below the GDB is told by its path there; any other by its whole path.
    const std::filesystem::path below = PathBelow(folder, tree_->folderModel()->rootFolder());
    // PathBelow's empty result is taken as "not below the root": with the root /g/DrumsGDB,
    // /g/DrumsGDB/Rock/Kit1 is shown as Rock/Kit1 (Rock\Kit1 on Windows), while /other/Kit keeps
    // its whole path.
    return QDir::toNativeSeparators(pathText(below.empty() ? folder : below));
}

void Form1::showKitState() {
    save_->setEnabled(session_->canSave());
    history_->setEnabled(session_->isLoaded());
    undo_->setEnabled(session_->history().canUndo());
    redo_->setEnabled(session_->history().canRedo());
    // A kit whose file cannot be read shows another kit's values: nothing to copy, nothing to paste into.
    copySettings_->setEnabled(session_->canEdit());
    pasteSettings_->setEnabled(session_->canEdit());
    // An empty step name leaves the bare verb: "&Undo" with the step "Paste" becomes "&Undo
    // Paste", and with no step stays "&Undo".
    auto named = [](const QString& verb, const QString& step) {
        return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
    };
    undo_->setText(named(QStringLiteral("&Undo"), session_->history().undoText()));
    redo_->setText(named(QStringLiteral("&Redo"), session_->history().redoText()));
    status_->showKitState();
}

bool Form1::mayLeaveKit() {
    // With no unsaved edits the kit may go without a question.
    if (!session_->hasUnsavedEdits()) {
        return true;
    }
    switch (questions_.ask(QStringLiteral("Unsaved changes"),
                           QStringLiteral("Save changes to %1?").arg(folderText(*session_->folder())),
                           {Answer::Save, Answer::Discard, Answer::Cancel})) {
        case Answer::Save:
            // A failed or refused save returns false, so the kit stays loaded with its edits.
            return SaveKitConfig();
        case Answer::Discard:
            return true;
        // Cancel, or a dialog closed without an answer, keeps the kit.
        default:
            return false;
    }
}

bool Form1::SaveKitConfig() {
    // Returns false when there is nothing the session can save, which also makes mayLeaveKit keep
    // the kit.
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
    // The editor settles its fields before the plan is made; false ends the save with nothing
    // written.
    if (!editor_->settleForSave()) {
        return false;
    }
    // First whether the file is still what was loaded: another program's change
    // is the user's to weigh before anything else.
    KitSession::PlannedSave planned;
    // Planned without overwriting first, so that a file changed by another program comes back as
    // ChangedOnDisk instead of being replaced.
    KitSession::SaveOutcome outcome = session_->planSave(places_.dataFolder, /*overwrite=*/false, planned);
    if (outcome.status == KitSession::SaveStatus::ChangedOnDisk) {
        switch (questions_.ask(QStringLiteral("Changed on disk"),
                               QStringLiteral("%1\n\nOverwrite: replace it with the values shown here.\n"
                                              "Reload: show what it holds now; the changes made here are dropped.\n"
                                              "Cancel: change nothing.")
                                   .arg(errorText(*outcome.error)),
                               {Answer::Cancel, Answer::Overwrite, Answer::Reload})) {
            case Answer::Overwrite:
                // The same plan is made again, now allowed to replace the changed file; its
                // outcome goes through the same status check as the first.
                outcome = session_->planSave(places_.dataFolder, /*overwrite=*/true, planned);
                break;
            case Answer::Reload:
                LoadKitFolder(*session_->folder());
                // The edits were dropped on purpose, so a caller that was leaving the kit may go
                // on.
                return true;
            default:
                return false;
        }
    }
    // Any status but Planned ends the save; a message is shown only when the outcome carries an
    // error.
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
    // The save itself succeeded; a history that could not keep the old version is told separately,
    // and only once.
    tellHistoryProblem(outcome.historyProblem);
    return true;
}

void Form1::tellHistoryProblem(const std::optional<Error>& problem) {
    // historyProblemTold_ is never reset, so one run of the program shows this warning at most
    // once.
    if (!problem || historyProblemTold_) {
        return;
    }
    historyProblemTold_ = true;
    notify(QMessageBox::Warning, QStringLiteral("History"),
           QStringLiteral("The kit was saved, but the version it replaced could not be kept in the history, so this "
                          "save cannot be taken back. Saves go on; this is told once while the editor runs.\n\n%1")
               .arg(errorText(*problem)));
}

void Form1::showKitHistory() {
    if (!session_->isLoaded()) {
        return;
    }
    const std::filesystem::path folder = *session_->folder();
    const QString title = QStringLiteral("History of This Kit");
    // An empty history folder means no history is kept; historyProblem, when set, says why.
    if (places_.historyFolder.empty()) {
        notify(
            QMessageBox::Information, title,
            QStringLiteral("No history of saves is kept: no folder for it is known.%1")
                .arg(places_.historyProblem ? QStringLiteral("\n\n") + errorText(*places_.historyProblem) : QString()));
        return;
    }
    const Result<KitHistory> read = KitVersions(places_.historyFolder, folder);
    if (!read) {
        notify(QMessageBox::Warning, title,
               QStringLiteral("The history of this kit could not be read.\n\n%1").arg(errorText(read.error())));
        return;
    }
    std::vector<const KitVersion*> kept;
    std::vector<ShownVersion> shown;
    for (const KitVersion& version : read->versions) {
        // Only versions that a save replaced are offered; kept and shown grow together, so the
        // index the window returns picks the same entry from kept.
        if (version.record.kind != HistoryKind::ConfigReplaced) continue;
        kept.push_back(&version);
        shown.push_back({version.run.time, version.run.program, version.record.what, version.content.config});
    }
    const std::filesystem::path file = folder / std::string(kConfigFileName);
    // A missing config.txt is no error here: it reads as an empty optional, while any other
    // failure is returned as the error.
    const auto onDisk = [&file]() -> Result<std::optional<FileContent>> {
        Result<FileContent> now = ReadFileStamped(file);
        if (now) return std::optional<FileContent>(std::move(*now));
        if (now.error().code == ErrorCode::NotFound) return std::optional<FileContent>();
        return now.error();
    };
    const Result<std::optional<FileContent>> seen = onDisk();
    if (!seen) {
        notify(QMessageBox::Warning, title,
               QStringLiteral("The kit's config.txt cannot be read.\n\n%1").arg(errorText(seen.error())));
        return;
    }
    // Taken before the dialog: mayLeaveKit below may save, and a changed stamp then shows that the
    // file on disk is the user's own save.
    const FileStamp savedBefore = session_->stamp();
    KitHistoryWindow window(this, folderText(folder), std::move(shown),
                            *seen ? std::optional<std::string>((*seen)->bytes) : std::nullopt);
    if (!read->problems.empty()) {
        QStringList lines;
        for (const Error& problem : read->problems) lines << errorText(problem);
        window.setNote(QStringLiteral("Some of the history could not be read, so it may lack versions:\n%1")
                           .arg(lines.join(QLatin1Char('\n'))));
    }
    if (window.exec() != QDialog::Accepted || !window.chosen()) {
        return;
    }
    if (!mayLeaveKit()) {
        return;
    }
    // The user's own save just now is no other program's change; any other is.
    const FileStamp expected = session_->stamp() != savedBefore ? session_->stamp()
                               : *seen                          ? (*seen)->stamp
                                                                : FileStamp{};
    // Read again after the possible save, so the history keeps the bytes the restore actually
    // replaces.
    const Result<std::optional<FileContent>> replaced = onDisk();
    const auto notRestored = [this](const QString& why) {
        notify(QMessageBox::Warning, QStringLiteral("Not restored"),
               QStringLiteral("The kit was not restored; its config.txt is as it was.\n\n%1").arg(why));
    };
    if (!replaced) {
        notRestored(errorText(replaced.error()));
        return;
    }
    const KitVersion& version = *kept[*window.chosen()];
    SaveOptions options;
    // The restore gets the expected stamp, so it is checked against the file as last seen.
    options.expected = &expected;
    const std::string what =
        "restores the version replaced " +
        QDateTime::fromSecsSinceEpoch(version.run.time, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
    const KeptChange restored =
        ChangeKeepingHistory(places_.historyFolder, folder, "vardolin", what,
                             *replaced ? std::optional<std::string>((*replaced)->bytes) : std::nullopt,
                             [&] { return RestoreKitConfig(folder, version.content.config, options); });
    if (!restored.result) {
        notRestored(errorText(restored.result.error()));
        return;
    }
    // Loaded again so the fields show the restored values and the session holds the new file
    // state.
    LoadKitFolder(folder);
    notify(QMessageBox::Information, title,
           QStringLiteral("The version of config.txt that a save replaced on %1 is back.")
               .arg(QLocale().toString(QDateTime::fromSecsSinceEpoch(version.run.time), QLocale::ShortFormat)));
    tellHistoryProblem(restored.historyProblem);
}

bool Form1::mayWrite(const SavePlan& plan) {
    // A plan that asks nothing may be written at once.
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
    // The dialog starts at the remembered root, or at the home folder when none is remembered.
    const QString start = settings_.root ? fromFileText(*settings_.root) : QDir::homePath();
    const QString chosen = questions_.chooseFolder(QStringLiteral("Open GDB"), start);
    if (chosen.isEmpty()) {
        return;  // cancelled
    }
    openGdb(textPath(chosen));
}

bool Form1::openGdb(const std::filesystem::path& root, const std::optional<std::filesystem::path>& kit) {
    // The folder's name must pass IsGdbName before anything is asked or changed.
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
        // The settings may refuse the new root; the kit may already have been saved or dropped by
        // mayLeaveKit at that point.
        choice = vardolin::ChooseGdbRoot(settings_, places_.settingsWriteFolder, *text);
        if (!choice.accepted) {
            return false;
        }
    } else {
        choice.writeError = Error{PathToUtf8(folder),
                                  "the settings file cannot spell the folder's name in this system's code page, so "
                                  "it keeps the GDB folder it named"};
    }
    // The leave question was answered, so the old kit goes before the new tree appears.
    unloadKit();
    // Appending an empty path adds a trailing separator to the folder the tree is rooted at.
    showTreeFolder(folder / std::filesystem::path());
    if (choice.writeError) {
        notify(QMessageBox::Warning, QStringLiteral("Open GDB"),
               QStringLiteral("The GDB folder is shown, but it could not be remembered for the next start.\n\n%1")
                   .arg(errorText(*choice.writeError)));
    }
    // The recent list learns the new GDB before the kit is selected, so recent_->loaded records
    // the kit under it.
    recent_->opened(folder);
    if (kit) {
        selectKitFolder(*kit);
    }
    // When the root could not be remembered the user was told already, so a problem keeping the
    // recent list is not told twice.
    if (const std::optional<Error> problem = recent_->keep(); problem && !choice.writeError) {
        notify(QMessageBox::Warning, QStringLiteral("Recent GDBs"),
               QStringLiteral("The GDB folder is shown, but %1").arg(RecentGdbs::notKept(*problem)));
    }
    return true;
}

bool Form1::openPath(const std::filesystem::path& folder) {
    std::error_code error;
    // On failure the current folder is empty; LocateInGdb gets it either way, to place a relative
    // folder.
    const std::filesystem::path here = std::filesystem::current_path(error);
    const Result<GdbPlace> place = LocateInGdb(folder, here);
    if (!place) {
        notify(QMessageBox::Warning, QStringLiteral("Open folder"),
               QStringLiteral("The folder cannot be opened: it must be a GDB folder or a folder inside one.\n\n%1")
                   .arg(errorText(place.error())));
        return false;
    }
    // A folder inside a GDB opens its GDB and then loads it as the kit.
    return openGdb(place->root, place->kit);
}

void Form1::openAtStart(const std::optional<std::filesystem::path>& folder) {
    // With no start folder, or one that could not be opened, the last kit is loaded again instead.
    if (folder && openPath(*folder)) {
        return;
    }
    reopenLastKit();
}

const Recent& Form1::recentGdbs() const { return recent_->list(); }

void Form1::reopenLastKit() {
    const std::optional<std::filesystem::path> lastKit = recent_->list().lastKit;
    // The last kit is used only while a settings root exists and the tree shows it.
    if (!lastKit || !settings_.root || tree_->isHidden()) {
        return;
    }
    const std::filesystem::path kit = *lastKit;
    std::error_code error;
    // The kit must lie below the remembered root, not be the root itself, and still be a folder on
    // disk.
    if (!LiesBelow(kit, rootFolderPath(*settings_.root), Including::NotRoot) ||
        !std::filesystem::is_directory(kit, error)) {
        return;
    }
    selectKitFolder(kit);
}

std::optional<std::filesystem::path> Form1::droppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    // Only the first local-file address is used; addresses of other kinds are skipped.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
#ifndef _WIN32
        // The address carries the name's bytes, percent-encoded; toLocalFile()
        // would read them as UTF-8 and name another folder where they are not.
        // "localhost" is this machine too, which toLocalFile() takes for a share.
        if (url.host().isEmpty() || url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
            // The percent-decoded path bytes are the path's own bytes, whatever their encoding.
            const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
            return std::filesystem::path(bytes.toStdString());
        }
#endif
        // Windows, and any other host on POSIX, go through toLocalFile.
        return textPath(url.toLocalFile());
    }
    return std::nullopt;
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted whenever it carries a local file address; whether it lies in a GDB is
    // checked only on drop, by openPath.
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
    // The shutdown runs once, whether Exit or closing started it.
    if (shutdownDone_) {
        return;
    }
    shutdownDone_ = true;
    // The kit loaded now is the one the next start loads again; nothing else is saved.
    if (const std::optional<Error> problem = recent_->keep()) {
        notify(QMessageBox::Warning, QStringLiteral("Recent GDBs"),
               QStringLiteral("The editor closes, but %1").arg(RecentGdbs::notKept(*problem)));
    }
    // A shutdown callback, when set, takes the place of quitting the application.
    if (shutdown_) {
        shutdown_();
    } else {
        QCoreApplication::quit();
    }
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // Only F5 without modifiers that reaches the window refreshes the tree; other keys go to
    // QMainWindow.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        tree_->refresh();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool Form1::focusNextPrevChild(bool next) {
    // The tab order is the tree followed by the groups' controls; a focus outside this list is
    // left to Qt.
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
        // The index wraps both ways: with 5 controls and the focus at 0, a back step reaches (0 -
        // 1 + 5) % 5 = 4.
        const qsizetype index = (at + (next ? step : -step) + order.size()) % order.size();
        QWidget* candidate = order[index];
        // Disabled controls and controls that take no tab focus are passed over.
        if (!candidate->isEnabled() || !(candidate->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        if (candidate->isVisible()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        // A control on a hidden page is brought into view only when the focus did not itself leave
        // by paging.
        if (!pagedAway && groups_->pagedAway(candidate)) {
            // Leaving first, so that the paging hides no focused control.
            current->clearFocus();
            groups_->showPageOf(candidate);
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // No control in the order could take the focus, so it stays where it is.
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
