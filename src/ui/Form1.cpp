#include "Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>

#include "FolderTree.h"
#include "ArialFont.h"
#include "ImageView.h"
#include "PathText.h"
#include "Pictures.h"
#include "TextDecoding.h"
#include "Twips.h"
#include "ValueList.h"
#include "keytable.h"
#include "kitfolder.h"
#include "settings.h"

namespace vardolin::ui {

namespace {

// Texts of the files (settings, kit files) are single-byte text of the system's code page.
QString FromFileText(const std::string& text) {
    return net::DecodeText(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}
std::string ToFileText(const QString& text) { return text.toLocal8Bit().toStdString(); }

QString ArrayName(const char* base, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(index); }

// Font sizes are designed in points at 96 dots per inch, like the twip layout;
// given in pixels they keep their size to the controls whatever DPI the desktop reports.
constexpr int PointsToPixels(double points) { return static_cast<int>(points * 96.0 / 72.0 + 0.5); }

QFont WindowFont() {
    QFont font = ArialFont();
    font.setPixelSize(PointsToPixels(11.25));  // 15
    font.setBold(false);  // explicit, so the bold group captions do not pass down to the rows
    return font;
}

QFont GroupCaptionFont() {
    QFont font = ArialFont();
    font.setPixelSize(PointsToPixels(9.75));  // 13
    font.setBold(true);
    return font;
}

// The window's client area: draws the frame rectangle behind the folder tree
// and the decoration lines under every control.
class ClientArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor text = palette().color(QPalette::WindowText);
        const QColor lightGrey(0xE0, 0xE0, 0xE0);
        auto line = [&](double x1, double y1, double x2, double y2, const QColor& colour, int width = 1) {
            painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(TwipPoint(x1, y1), TwipPoint(x2, y2));
        };
        painter.setPen(QPen(text, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(TwipRect(-240, 0, 5295, 4695).adjusted(0, 0, -1, -1));  // Shape1
        line(0, 0, 12600, 0, Qt::black);              // Line4
        line(0, 0, 0, 10200, text);                   // Line6
        line(12600, -480, 12600, 10320, Qt::black);   // Line5
        line(5040, 0, 5040, 9720, text);              // Line7
        line(0, 4640, 5000, 4640, text, 5);           // Line9
        line(-240, 9720, 12600, 9720, text);          // Line1
        line(0, 10080, 12600, 10080, text);           // Line8
        line(960, 9720, 960, 10080, lightGrey);       // Line2
        line(9000, 9720, 9000, 10080, lightGrey);     // Line3
    }
};

// A group box with neither frame nor caption: it only carries the rows.
class InnerPanel : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {}
};

void DefaultNotifier(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString DefaultFolderChooser(QWidget* parent, const QString& title, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

// A message box with one button per answer, named the same on every platform;
// the first answer is the default button.
Answer DefaultAsker(QWidget* parent, const QString& title, const QString& text, const std::vector<Answer>& answers) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    std::vector<std::pair<QAbstractButton*, Answer>> buttons;
    for (Answer answer : answers) {
        QPushButton* button = nullptr;
        switch (answer) {
        case Answer::Save:
            button = box.addButton(QMessageBox::Save);
            button->setText(QStringLiteral("Save"));
            break;
        case Answer::Discard:
            button = box.addButton(QMessageBox::Discard);
            button->setText(QStringLiteral("Discard"));
            break;
        case Answer::Cancel:
            button = box.addButton(QMessageBox::Cancel);
            button->setText(QStringLiteral("Cancel"));
            box.setEscapeButton(button);
            break;
        case Answer::Overwrite:
            button = box.addButton(QStringLiteral("Overwrite"), QMessageBox::DestructiveRole);
            break;
        case Answer::Reload:
            button = box.addButton(QStringLiteral("Reload"), QMessageBox::ResetRole);
            break;
        }
        buttons.emplace_back(button, answer);
    }
    if (!buttons.empty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front().first));
    }
    box.exec();
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) {
            return answer;
        }
    }
    return Answer::Cancel;
}

// Where each setting group stands and how its rows are laid out (twips).
struct GroupLayout {
    int outer;             // GroupBox number of the outer box; the inner panel is outer + 1
    const char* caption;
    int top;
    int height;
    int innerWidth;
    int innerHeight;
    int scrollBar;
    bool pages;            // its scroll bar pages the rows
    int rowArray;          // Label<n> / ComboBox<n> array
    int rows;
    int firstSecondPage;   // index of the first second-page row, or rows when none
    int labelX[2];
    int fieldX[2];
};

constexpr GroupLayout kGroups[] = {
    {1, "Kit Setting", 120, 1815, 6375, 1455, 1, false, 1, 6, 6, {0, 3480}, {1320, 4800}},
    {3, "Color", 2040, 1815, 6615, 1455, 2, true, 2, 7, 6, {0, 3360}, {1320, 4680}},
    {5, "Short Number", 3960, 1335, 6375, 975, 3, true, 3, 5, 4, {0, 3480}, {1200, 4680}},
    {7, "Back Number", 5400, 1335, 6375, 975, 4, true, 4, 5, 4, {0, 3480}, {1200, 4680}},
    {9, "Front Number", 6840, 1335, 6375, 975, 5, false, 5, 4, 4, {0, 3480}, {1200, 4680}},
    {11, "Back Name", 8280, 1335, 6375, 975, 6, true, 6, 6, 4, {0, 3480}, {1200, 4680}},
};

constexpr int kGroupLeft = 5280;
constexpr int kGroupWidth = 7095;
constexpr int kRowHeight = 375;

// The seven counting passes that fill the list fields, as (array, index) pairs in
// the order the entries are appended. Each field counts up to its key's maximum.
struct Field {
    int array;
    int index;
};
const std::vector<std::vector<Field>> kFillPasses = {
    {{6, 0}, {6, 2}, {6, 3}, {1, 5}, {5, 0}, {5, 1}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {3, 0}, {3, 1}, {1, 3}, {5, 2}},
    {{1, 4}, {3, 4}, {4, 4}, {5, 3}, {6, 5}, {3, 3}},
    {{1, 2}},
    {{1, 1}},
    {{1, 0}},
    {{3, 2}},
    {{6, 4}, {6, 1}},
};

std::optional<std::size_t> ListRow(int array, int index) {
    return FindFieldIndex(std::string("ComboBox") + std::to_string(array), index);
}

}  // namespace

Form1::Form1(QWidget* parent)
    : QMainWindow(parent), notifier_(DefaultNotifier), chooser_(DefaultFolderChooser), asker_(DefaultAsker) {
    setObjectName(QStringLiteral("Form1"));
    session_ = new KitSession(this);
    setWindowTitle(QStringLiteral("Vardolin by Ostrevik"));
    setWindowIcon(WindowIcon());
    setFont(WindowFont());

    BuildMenus();

    auto* client = new ClientArea(this);
    client->setObjectName(QStringLiteral("Client"));
    client->setFixedSize(TwipsToPixels(12615), TwipsToPixels(10095));
    setCentralWidget(client);
    BuildLeftColumn(client);
    BuildSettingGroups(client);

    // A fixed single border: the window takes exactly the client area and the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    session_->SetShowValues([this](const KitConfig& values) {
        ShowEditorValues(values);
        return EditorValues();
    });
    session_->SetReadValues([this] { return EditorValues(); });
    session_->SetPlaceSamples([this](const auto& samples) { PlaceSamples(samples); });
    connect(session_, &KitSession::changed, this, &Form1::ShowKitState);
    ShowKitState();
}

Form1::~Form1() = default;

void Form1::BuildMenus() {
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
        if (MayLeaveKit()) {
            RunShutdown();
        }
    });
    connect(undo_, &QAction::triggered, this, [this] { session_->Undo(); });
    connect(redo_, &QAction::triggered, this, [this] { session_->Redo(); });
    connect(update_, &QAction::triggered, this, &Form1::CheckForUpdate);
    connect(about_, &QAction::triggered, this, &Form1::ShowAbout);
}

void Form1::BuildLeftColumn(QWidget* client) {
    tree_ = new FolderTree(client);
    tree_->setObjectName(QStringLiteral("FolderTreeview1"));
    tree_->setGeometry(TwipRect(0, 0, 5055, 4620));
    connect(tree_, &FolderTree::folderSelected, this, &Form1::LoadFolder);
    connect(tree_, &FolderTree::selectedFolderGone, this, &Form1::OnLoadedFolderGone);
    tree_->setLeaveGuard([this] { return MayLeaveKit(); });

    auto makeView = [client](const char* name, double left, double top, double width, double height) {
        auto* view = new ImageView(client);
        view->setObjectName(QLatin1String(name));
        view->setTwipGeometry(left, top, width, height);
        return view;
    };
    kitPreview_ = makeView("KitPreview", 0, 4635, 5055, 5015);
    kitPreview_->setDrawnPicture(QSize(1024, 1024), [](QSize size) { return TitlePicture(size); });
    kitPreview_->setHighQuality(true);

    backSample_ = makeView("BackNumberSample", 2040, 5160, 960, 1440);
    // The samples start hidden (opacity 0): their digits are drawn when first shown.
    backSample_->setDrawnPicture(QSize(128, 208), SampleDigit);
    backSample_->setMirror(2);
    frontSample_ = makeView("FrontNumberSample", 1800, 8880, 210, 345);
    frontSample_->setDrawnPicture(QSize(64, 104), SampleDigit);
    leftShortSample_ = makeView("LeftShortNumberSample", 240, 8520, 375, 375);
    leftShortSample_->setDrawnPicture(QSize(64, 104), SampleDigit);
    leftShortSample_->setRotation(90);
    rightShortSample_ = makeView("RightShortNumberSample", 4440, 8520, 375, 375);
    rightShortSample_->setDrawnPicture(QSize(64, 104), SampleDigit);
    rightShortSample_->setRotation(270);
    for (ImageView* sample : {backSample_, frontSample_, leftShortSample_, rightShortSample_}) {
        sample->setOpacity(0);
        sample->raise();
    }

    version_ = new QLabel(QStringLiteral("v0.8"), client);
    version_->setObjectName(QStringLiteral("Version"));
    version_->setGeometry(TwipRect(0, 9720, 975, 375));
    version_->setAlignment(Qt::AlignCenter);
    copyright_ = new QLabel(QStringLiteral("Copyright (c) Ostrevik"), client);
    copyright_->setObjectName(QStringLiteral("Copyright"));
    copyright_->setGeometry(TwipRect(9000, 9720, 3735, 375));
    copyright_->setAlignment(Qt::AlignCenter);

    // The loaded folder, in the free part of the status strip between Line2 and Line3.
    folderPath_ = new QLabel(client);
    folderPath_->setObjectName(QStringLiteral("FolderPath"));
    folderPath_->setGeometry(TwipRect(1035, 9720, 7905, 375));
    folderPath_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Beside the path while the kit has unsaved edits.
    unsavedMark_ = new QLabel(QStringLiteral("(unsaved)"), client);
    unsavedMark_->setObjectName(QStringLiteral("UnsavedMark"));
    unsavedMark_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    unsavedMark_->setToolTip(QStringLiteral("The kit has changes that are not saved."));
    unsavedMark_->hide();
}

void Form1::BuildSettingGroups(QWidget* client) {
    const QFont rowFont = WindowFont();
    for (const GroupLayout& g : kGroups) {
        auto* outer = new QGroupBox(QLatin1String(g.caption), client);
        outer->setObjectName(QStringLiteral("GroupBox%1").arg(g.outer));
        outer->setFont(GroupCaptionFont());
        outer->setGeometry(TwipRect(kGroupLeft, g.top, kGroupWidth, g.height));
        groupBoxes_[g.outer] = outer;

        auto* inner = new InnerPanel(outer);
        inner->setObjectName(QStringLiteral("GroupBox%1").arg(g.outer + 1));
        inner->setFont(rowFont);
        inner->setFlat(true);
        inner->setGeometry(TwipRect(120, 240, g.innerWidth, g.innerHeight));
        groupBoxes_[g.outer + 1] = inner;

        auto* bar = new QScrollBar(Qt::Vertical, outer);
        bar->setObjectName(QStringLiteral("ScrollBar%1").arg(g.scrollBar));
        bar->setGeometry(TwipRect(6720, 240, 255, g.innerHeight));
        // From 1 (the first page, thumb at the top) to 10 (the second page, thumb at
        // the bottom): one step of either size goes from one page to the other, and
        // where the thumb stands tells which page is shown.
        bar->setRange(1, 10);
        bar->setSingleStep(10);
        bar->setPageStep(30);
        bar->setValue(1);
        bar->setEnabled(g.pages);
        scrollBars_[g.scrollBar] = bar;
        if (g.pages) {
            connect(bar, &QScrollBar::valueChanged, this,
                    [this, number = g.scrollBar](int) { OnPagingScrollBarChanged(number); });
        }

        for (int i = 0; i < g.rows; ++i) {
            const bool secondPage = i >= g.firstSecondPage;
            const int place = secondPage ? i - g.firstSecondPage : i;
            const int line = place / 2;
            const int column = i % 2;
            const int y = 120 + 480 * line;

            auto* label = new QLabel(inner);
            label->setObjectName(ArrayName(("Label" + std::to_string(g.rowArray)).c_str(), i));
            // A caption may reach into the gap before its field, so that the
            // longer ones ("Shirt Color 1") are not cut off at the window's font.
            const int designWidth = (g.rowArray == 2 && i == 6) ? 1335 : 1215;
            const int labelWidth = std::max(designWidth, g.fieldX[column] - g.labelX[column]);
            label->setGeometry(TwipRect(g.labelX[column], y, labelWidth, kRowHeight));
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            labels_[g.rowArray][i] = label;
            QList<QWidget*> rowWidgets{label};

            if (g.rowArray == 2) {
                const std::size_t row = *FindFieldIndex("FlatEdit2", i);
                label->setText(QLatin1String(kKeyTable[row].caption.data(), static_cast<qsizetype>(kKeyTable[row].caption.size())));
                auto* edit = new QLineEdit(QString::fromLatin1(kNoColour.data(), static_cast<qsizetype>(kNoColour.size())), inner);
                edit->setObjectName(ArrayName("FlatEdit2", i));
                edit->setGeometry(TwipRect(g.fieldX[column], y, 1095, kRowHeight));
                flatEdits_[i] = edit;
                auto* picker = new QPushButton(inner);
                picker->setObjectName(ArrayName("ColorPicker2", i));
                picker->setGeometry(TwipRect(g.fieldX[column] + 1200, y, 615, kRowHeight));
                picker->setIconSize(kSwatchSize);
                picker->setIcon(ColourSwatch(Qt::black));
                picker->setFocusPolicy(Qt::TabFocus);
                colorPickers_[i] = picker;
                connect(picker, &QPushButton::clicked, this, [this, i] { OnColourPickedByUser(i); });
                connect(edit, &QLineEdit::textChanged, this, [this, i] { OnColourTextChanged(i); });
                connect(edit, &QLineEdit::textEdited, this,
                        [this, row] { session_->RecordTyping(StepName(row), row, EditorValues()); });
                edit->installEventFilter(this);
                rowWidgets << edit << picker;
            } else {
                const std::size_t row = *ListRow(g.rowArray, i);
                label->setText(QLatin1String(kKeyTable[row].caption.data(), static_cast<qsizetype>(kKeyTable[row].caption.size())));
                auto* combo = new ValueList(inner);
                combo->setObjectName(ArrayName(("ComboBox" + std::to_string(g.rowArray)).c_str(), i));
                combo->setMaxVisibleItems(16);
                combo->setGeometry(TwipRect(g.fieldX[column], y, 1575, kRowHeight));
                combos_[g.rowArray][i] = combo;
                // activated: the user's picks only, never a value the program sets.
                connect(combo, &QComboBox::activated, this,
                        [this, array = g.rowArray, i](int) { OnListPicked(array, i); });
                rowWidgets << combo;
            }
            if (secondPage) {
                for (QWidget* widget : rowWidgets) {
                    widget->hide();
                }
            }
        }
    }
}

void Form1::FillValueLists() {
    // Each list holds 0 up to its key's largest value, put in with one insertion
    // (item by item, the lists' models signal every entry).
    int largest = 0;
    for (const auto& pass : kFillPasses) {
        for (const Field& field : pass) {
            largest = std::max(largest, kKeyTable[*ListRow(field.array, field.index)].max);
        }
    }
    QStringList numbers;
    numbers.reserve(largest + 1);
    for (int n = 0; n <= largest; ++n) {
        numbers.append(QString::number(n));
    }
    for (const auto& pass : kFillPasses) {
        for (const Field& field : pass) {
            const int max = kKeyTable[*ListRow(field.array, field.index)].max;
            if (max >= 0) {
                combos_[field.array][field.index]->addItems(numbers.mid(0, max + 1));
            }
        }
    }
    // Adding the first entry selects it; the lists start with nothing selected.
    for (const auto& pass : kFillPasses) {
        for (const Field& field : pass) {
            combos_[field.array][field.index]->setCurrentIndex(-1);
        }
    }
}

QComboBox* Form1::comboBox(int array, int index) const {
    if (array < 1 || array > 6 || array == 2 || index < 0 || index >= 6) {
        return nullptr;
    }
    return combos_[array][index];
}

QLabel* Form1::label(int array, int index) const {
    if (array < 1 || array > 6 || index < 0 || index >= 7) {
        return nullptr;
    }
    return labels_[array][index];
}

QLineEdit* Form1::flatEdit(int index) const { return index >= 0 && index < 7 ? flatEdits_[index] : nullptr; }
QPushButton* Form1::colorPicker(int index) const { return index >= 0 && index < 7 ? colorPickers_[index] : nullptr; }
QScrollBar* Form1::scrollBar(int number) const { return number >= 1 && number <= 6 ? scrollBars_[number] : nullptr; }
QGroupBox* Form1::groupBox(int number) const { return number >= 1 && number <= 12 ? groupBoxes_[number] : nullptr; }

KitConfig Form1::EditorValues() const {
    KitConfig values = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        if (keyInfo.kind == KeyKind::Colour) {
            values[row] = ToFileText(flatEdits_[keyInfo.fieldIndex]->text());
        } else {
            const QComboBox* combo = combos_[keyInfo.field.back() - '0'][keyInfo.fieldIndex];
            values[row] = combo->currentIndex() < 0 ? std::string() : ToFileText(combo->currentText());
        }
    }
    return values;
}

void Form1::ShowEditorValues(const KitConfig& values) {
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        const QString text = FromFileText(values[row]);
        if (keyInfo.kind == KeyKind::Colour) {
            QLineEdit* edit = flatEdits_[keyInfo.fieldIndex];
            if (edit->text() != text) {
                edit->setText(text);
            }
            continue;
        }
        QComboBox* combo = combos_[keyInfo.field.back() - '0'][keyInfo.fieldIndex];
        if (values[row].empty()) {
            combo->setCurrentIndex(-1);
            continue;
        }
        const int entry = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry >= 0) {
            combo->setCurrentIndex(entry);
        }
    }
}

void Form1::SetTempFolder(const std::filesystem::path& tempFolder) {
    tempFolder_ = tempFolder;
    SetSettingsFolders(tempFolder, tempFolder);
}

void Form1::SetSettingsFolders(const std::filesystem::path& readFolder, const std::filesystem::path& writeFolder) {
    settingsReadFolder_ = readFolder;
    settingsWriteFolder_ = writeFolder;
}

void Form1::ShowTreeRoot(const std::optional<std::string>& root) {
    if (!root) {
        tree_->hide();
        return;
    }
    tree_->setRootFolder(FromFileText(*root));
    tree_->show();
}

void Form1::ReadSettings() {
    settings_ = vardolin::ReadSettings(settingsReadFolder_);
    ShowTreeRoot(settings_.root);
    if (settings_.problem) {
        Notify(QMessageBox::Warning, QStringLiteral("Settings"),
               QStringLiteral("The remembered GDB folder could not be read, so no folder tree is shown. "
                              "Choose the GDB folder with \"Open GDB\".\n\n%1")
                   .arg(FromFileText(settings_.problem->Message())));
    }
}

void Form1::SetEditable(bool editable) {
    for (int number : {1, 3, 5, 7, 9, 11}) {
        groupBoxes_[number]->setEnabled(editable);
    }
}

void Form1::LoadKitFolder(const std::filesystem::path& folder) {
    LoadFolder(folder);
    tree_->showLoaded(folder);
}

void Form1::LoadFolder(const std::filesystem::path& folder) {
    const LoadResult result = session_->Load(folder, tempFolder_);
    LayOutNumberSamples();

    kitPreview_->loadPicture(result.preview);
    backSample_->setOpacity(result.backSampleOpacity);
    if (result.backSampleHighlight) {
        backSample_->setHighQuality(true);
    }
    frontSample_->setOpacity(result.frontSampleOpacity);
    SetEditable(result.editable);
    ShowFolderPath();

    if (!result.problems.empty()) {
        QStringList lines;
        for (const Error& problem : result.problems) {
            lines << FromFileText(problem.Message());
        }
        Notify(QMessageBox::Warning, QStringLiteral("Kit folder"),
               QStringLiteral("The kit folder was loaded, but not everything in it could be used:\n\n%1")
                   .arg(lines.join(QLatin1Char('\n'))));
    }
}

void Form1::UnloadKit() {
    if (!session_->IsLoaded()) {
        return;
    }
    session_->Unload();
    SetEditable(false);
    kitPreview_->setDrawnPicture(QSize(1024, 1024), [](QSize size) { return TitlePicture(size); });
    backSample_->setOpacity(0);
    frontSample_->setOpacity(0);
    ShowFolderPath();
}

void Form1::OnLoadedFolderGone() {
    if (session_->HasUnsavedEdits()) {
        Notify(QMessageBox::Warning, QStringLiteral("Kit folder"),
               QStringLiteral("%1 is no longer on the disk, so the changes made to it could not be saved.")
                   .arg(FolderText(*session_->Folder())));
    }
    UnloadKit();
}

bool Form1::HasUnsavedChanges() const { return session_->HasUnsavedEdits(); }

QString Form1::LoadedFolder() const {
    return session_->Folder() ? QDir::toNativeSeparators(PathText(*session_->Folder())) : QString();
}

QString Form1::FolderText(const std::filesystem::path& folder) const {
    const std::filesystem::path root = tree_->folderModel()->rootFolder();
    const std::filesystem::path below = folder.lexically_normal().lexically_relative(root.lexically_normal());
    if (root.empty() || below.empty() || *below.begin() == "..") {
        return QDir::toNativeSeparators(PathText(folder));
    }
    return QDir::toNativeSeparators(PathText(below));
}

void Form1::ShowFolderPath() {
    const QString text = session_->Folder() ? FolderText(*session_->Folder()) : QString();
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

void Form1::ShowKitState() {
    save_->setEnabled(session_->CanSave());
    undo_->setEnabled(session_->History().canUndo());
    redo_->setEnabled(session_->History().canRedo());
    auto named = [](const QString& verb, const QString& step) {
        return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
    };
    undo_->setText(named(QStringLiteral("Undo"), session_->History().undoText()));
    redo_->setText(named(QStringLiteral("Redo"), session_->History().redoText()));
    unsavedMark_->setVisible(session_->HasUnsavedEdits());
}

QString Form1::StepName(std::size_t row) {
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

void Form1::OnListPicked(int array, int index) {
    const SamplePlacement before = SamplePlaces();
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
    if (const auto row = ListRow(array, index)) {
        session_->RecordEdit(StepName(*row), EditorValues(), before, SamplePlaces());
    }
}

void Form1::OnColourPickedByUser(int index) {
    const SamplePlacement before = SamplePlaces();
    OnColourPicked(index);
    if (const auto row = FindFieldIndex("FlatEdit2", index)) {
        session_->RecordEdit(StepName(*row), EditorValues(), before, SamplePlaces());
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Typing in a colour field is one step until the field loses the focus; a
    // menu or a context menu opening over it is no leaving.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        session_->CloseTyping();
    }
    return QMainWindow::eventFilter(watched, event);
}

Answer Form1::Ask(const QString& title, const QString& text, const std::vector<Answer>& answers) {
    return asker_ ? asker_(this, title, text, answers) : Answer::Cancel;
}

bool Form1::MayLeaveKit() {
    if (!session_->HasUnsavedEdits()) {
        return true;
    }
    switch (Ask(QStringLiteral("Unsaved changes"),
                QStringLiteral("Save changes to %1?").arg(FolderText(*session_->Folder())),
                {Answer::Save, Answer::Discard, Answer::Cancel})) {
    case Answer::Save:
        return SaveLoadedKit();
    case Answer::Discard:
        return true;
    default:
        return false;
    }
}

void Form1::SaveKitConfig() { SaveLoadedKit(); }

bool Form1::SaveLoadedKit() {
    if (!session_->CanSave()) {
        return false;
    }
    // The highlighted folder is the one the user sees as loaded: never write another.
    if (const auto highlighted = tree_->selectedFolderPath(); highlighted && *highlighted != *session_->Folder()) {
        session_->StopSaving();
        return false;
    }
    // The file is replaced only if it is still what was loaded (checked under the
    // kit folder's lock); another program's change is the user's to weigh.
    KitSession::SaveOutcome saved = session_->Save(tempFolder_, /*overwrite=*/false);
    if (saved.status == KitSession::SaveStatus::ChangedOnDisk) {
        switch (Ask(QStringLiteral("Changed on disk"),
                    QStringLiteral("%1\n\nOverwrite: replace it with the values shown here.\n"
                                   "Reload: show what it holds now; the changes made here are dropped.\n"
                                   "Cancel: change nothing.")
                        .arg(FromFileText(saved.error->Message())),
                    {Answer::Cancel, Answer::Overwrite, Answer::Reload})) {
        case Answer::Overwrite:
            saved = session_->Save(tempFolder_, /*overwrite=*/true);
            break;
        case Answer::Reload:
            LoadFolder(*session_->Folder());
            return true;
        default:
            return false;
        }
    }
    if (saved.status != KitSession::SaveStatus::Saved) {
        if (saved.error) {
            Notify(QMessageBox::Warning, QStringLiteral("Not saved"),
                   QStringLiteral("The kit was not saved; its config.txt is as it was.\n\n%1")
                       .arg(FromFileText(saved.error->Message())));
        }
        return false;
    }
    Notify(QMessageBox::Information, QStringLiteral("Saved"), QStringLiteral("Save Successfully"));
    return true;
}

void Form1::ChooseGdbRoot() {
    const QString start = settings_.root ? FromFileText(*settings_.root) : QDir::homePath();
    QString chosen = chooser_(this, QStringLiteral("Open GDB"), start);
    if (chosen.isEmpty()) {
        return;  // cancelled
    }
    chosen = QDir::toNativeSeparators(chosen);
    while (chosen.size() > 1 && chosen.endsWith(QDir::separator())) {
        chosen.chop(1);
    }
    if (!IsGdbFolderName(ToFileText(chosen))) {
        Notify(QMessageBox::Information, QStringLiteral("Open GDB"),
               QStringLiteral("\"%1\" is not a GDB folder: the folder's name must end in GDB or gdb.\n\n"
                              "Nothing was changed.")
                   .arg(chosen));
        return;
    }
    // The new tree highlights nothing: the kit is left.
    if (!MayLeaveKit()) {
        return;
    }
    const RootChoice choice = vardolin::ChooseGdbRoot(settings_, settingsWriteFolder_, ToFileText(chosen));
    if (!choice.accepted) {
        return;
    }
    UnloadKit();
    ShowTreeRoot(choice.root);
    if (choice.writeError) {
        Notify(QMessageBox::Warning, QStringLiteral("Open GDB"),
               QStringLiteral("The GDB folder is shown, but it could not be remembered for the next start.\n\n%1")
                   .arg(FromFileText(choice.writeError->Message())));
    }
}

void Form1::Notify(QMessageBox::Icon icon, const QString& title, const QString& text) {
    if (notifier_) {
        notifier_(this, icon, title, text);
    }
}

void Form1::RunShutdown() {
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
        KeepOnScreen();
    }
}

// The window is 696 pixels high before its title bar, which leaves little room on
// a 768-pixel screen: where the system's default place would put the last rows and
// the status strip below the screen's edge or under the taskbar, the window moves
// up and left just enough. A window that fits stays where the system put it.
void Form1::KeepOnScreen() {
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
    if (!shutdownDone_ && !MayLeaveKit()) {
        event->ignore();
        return;
    }
    RunShutdown();
    event->accept();
}

}  // namespace vardolin::ui
