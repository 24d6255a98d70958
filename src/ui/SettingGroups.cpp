#include "ui/SettingGroups.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <optional>

#include "core/colourtext.h"
#include "core/keytable.h"
#include "ui/ArialFont.h"
#include "ui/ControlArrays.h"
#include "ui/FileText.h"
#include "ui/Paging.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/ValueList.h"

namespace vardolin::ui {

namespace {

// A group box with neither frame nor caption: it only carries the rows.
class InnerPanel : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// A scroll bar that shows when it has the keyboard: the style draws no focus
// frame on scroll bars, and a keyboard user pages with it.
class PagingBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        if (!hasFocus()) {
            return;
        }
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        option.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

// A colour field whose text is no colour: a light red ground, dark red text.
constexpr char kMarkedProperty[] = "badColour";
const QColor kMarkedBase(255, 205, 205);
const QColor kMarkedText(150, 0, 0);

// A field that shows a value which is not the kit's own gets a frame and a
// corner flag in amber, drawn over whatever the style drew. A palette change
// would not do: Fusion and the Windows styles paint a closed drop-down list
// from their own colours and never show its Base.
constexpr char kValueMarkProperty[] = "valueMark";
const QColor kValueMarkColour(235, 120, 0);

void paintValueMark(QWidget* field) {
    QPainter painter(field);
    const QRect area = field->rect();
    const int frame = std::max(2, area.height() / 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kValueMarkColour);
    painter.drawRect(area.left(), area.top(), area.width(), frame);
    painter.drawRect(area.left(), area.bottom() - frame + 1, area.width(), frame);
    painter.drawRect(area.left(), area.top(), frame, area.height());
    painter.drawRect(area.right() - frame + 1, area.top(), frame, area.height());
    const int flag = area.height() / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPolygon(QPolygon({area.topLeft(), area.topLeft() + QPoint(flag, 0), area.topLeft() + QPoint(0, flag)}));
}

// Where each setting group stands and where its rows go (twips). Its caption and
// rows come from the key table, its pages from the paging rules.
struct GroupLayout {
    int outer;  // GroupBox number of the outer box; the inner panel is outer + 1
    int top;
    int height;
    int innerWidth;
    int innerHeight;
    int scrollBar;
    std::optional<PagedGroup> pages;  // what its scroll bar pages, if anything
    ControlArray rowArray;
    int labelX[2];
    int fieldX[2];
};

const GroupLayout kGroups[] = {
    {1, 120, 1815, 6375, 1455, 1, std::nullopt, ControlArray::KitSetting, {0, 3480}, {1320, 4800}},
    {3, 2040, 1815, 6615, 1455, 2, PagedGroup::Colour, ControlArray::Colour, {0, 3360}, {1320, 4680}},
    {5, 3960, 1335, 6375, 975, 3, PagedGroup::ShortNumber, ControlArray::ShortNumber, {0, 3480}, {1200, 4680}},
    {7, 5400, 1335, 6375, 975, 4, PagedGroup::BackNumber, ControlArray::BackNumber, {0, 3480}, {1200, 4680}},
    {9, 6840, 1335, 6375, 975, 5, std::nullopt, ControlArray::FrontNumber, {0, 3480}, {1200, 4680}},
    {11, 8280, 1335, 6375, 975, 6, PagedGroup::BackName, ControlArray::BackName, {0, 3480}, {1200, 4680}},
};

constexpr int kGroupLeft = 5280;
constexpr int kGroupWidth = 7095;
constexpr int kRowHeight = 375;

// The seven counting passes that fill the list fields, as (array, index) pairs in
// the order the entries are appended. Each field counts up to its key's maximum.
struct Field {
    ControlArray array;
    int index;
};
using enum ControlArray;
const std::vector<std::vector<Field>> kFillPasses = {
    {{BackName, 0},
     {BackName, 2},
     {BackName, 3},
     {KitSetting, 5},
     {FrontNumber, 0},
     {FrontNumber, 1},
     {BackNumber, 0},
     {BackNumber, 1},
     {BackNumber, 2},
     {BackNumber, 3},
     {ShortNumber, 0},
     {ShortNumber, 1},
     {KitSetting, 3},
     {FrontNumber, 2}},
    {{KitSetting, 4}, {ShortNumber, 4}, {BackNumber, 4}, {FrontNumber, 3}, {BackName, 5}, {ShortNumber, 3}},
    {{KitSetting, 2}},
    {{KitSetting, 1}},
    {{KitSetting, 0}},
    {{ShortNumber, 2}},
    {{BackName, 4}, {BackName, 1}},
};

QString ColourDescription(const QColor& colour) {
    return QStringLiteral("Shows the colour ") + colour.name(QColor::HexRgb).mid(1).toUpper();
}

QString arrayName(const QString& base, int index) { return QStringLiteral("%1(%2)").arg(base).arg(index); }
QString arrayName(std::string_view base, int index) {
    return arrayName(QString::fromLatin1(base.data(), static_cast<qsizetype>(base.size())), index);
}
QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::optional<std::size_t> SettingGroups::keyRow(ControlArray array, int index) { return RowOf(array, index); }

SettingGroups::SettingGroups(QWidget* client) : QObject(client) {
    for (std::size_t group = 0; group < std::size(kGroups); ++group) {
        buildGroup(client, group);
    }
}

void SettingGroups::buildGroup(QWidget* client, std::size_t group) {
    const GroupLayout& g = kGroups[group];
    const int rows = RowCount(g.rowArray);
    const std::size_t firstRow = *keyRow(g.rowArray, 0);

    auto* outer = new QGroupBox(latin1(kKeyTable[firstRow].group), client);
    outer->setObjectName(QStringLiteral("GroupBox%1").arg(g.outer));
    outer->setFont(groupCaptionFont());
    outer->setGeometry(twipRect(kGroupLeft, g.top, kGroupWidth, g.height));
    groupBoxes_[static_cast<std::size_t>(g.outer)] = outer;

    auto* inner = new InnerPanel(outer);
    inner->setObjectName(QStringLiteral("GroupBox%1").arg(g.outer + 1));
    inner->setFont(windowFont());
    inner->setFlat(true);
    inner->setGeometry(twipRect(120, 240, g.innerWidth, g.innerHeight));
    groupBoxes_[static_cast<std::size_t>(g.outer + 1)] = inner;

    auto* bar = new PagingBar(Qt::Vertical, outer);
    bar->setObjectName(QStringLiteral("ScrollBar%1").arg(g.scrollBar));
    bar->setGeometry(twipRect(6720, 240, 255, g.innerHeight));
    // From 1 (the first page, thumb at the top) to 10 (the second page, thumb at
    // the bottom): one step of either size goes from one page to the other, and
    // where the thumb stands tells which page is shown.
    bar->setRange(1, 10);
    bar->setSingleStep(10);
    bar->setPageStep(30);
    bar->setValue(1);
    bar->setEnabled(g.pages.has_value());
    // The paging bars are stops of the Tab order: the arrow keys page the group.
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setAccessibleName(latin1(kKeyTable[firstRow].group) + QStringLiteral(" pages"));
    if (g.pages) {
        bar->setAccessibleDescription(QStringLiteral("Up shows the first page of the group, Down the second"));
    }
    scrollBars_[static_cast<std::size_t>(g.scrollBar)] = bar;
    if (g.pages) {
        connect(bar, &QScrollBar::valueChanged, this,
                [this, number = g.scrollBar](int) { onPagingScrollBarChanged(number); });
    }

    const std::vector<int> secondPage = g.pages ? secondPageRows(*g.pages) : std::vector<int>{};
    const int firstSecondPage = secondPage.empty() ? rows : *std::min_element(secondPage.begin(), secondPage.end());
    const QString labelName = QStringLiteral("Label%1").arg(NameOf(g.rowArray).number);
    for (int i = 0; i < rows; ++i) {
        const std::size_t row = *keyRow(g.rowArray, i);
        const KeySpec& keyInfo = kKeyTable[row];
        RowControls& controls = rows_[row];
        controls.array = g.rowArray;
        controls.index = i;

        const bool onSecondPage = i >= firstSecondPage;
        const int place = onSecondPage ? i - firstSecondPage : i;
        const int column = i % 2;
        const int y = 120 + 480 * (place / 2);

        auto* label = new QLabel(latin1(keyInfo.caption), inner);
        label->setObjectName(arrayName(labelName, i));
        // The caption alone repeats across groups ("Size", "Enable"): what a
        // screen reader says names the group too. What is shown stays the caption.
        const QString spokenName = latin1(keyInfo.group) + QLatin1Char(' ') + latin1(keyInfo.caption);
        label->setAccessibleName(spokenName);
        // A caption may reach into the gap before its field, so that the
        // longer ones ("Shirt Color 1") are not cut off at the window's font.
        const int designWidth = (g.rowArray == ControlArray::Colour && i == 6) ? 1335 : 1215;
        const int labelWidth = std::max(designWidth, g.fieldX[column] - g.labelX[column]);
        label->setGeometry(twipRect(g.labelX[column], y, labelWidth, kRowHeight));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        controls.label = label;
        QList<QWidget*> rowWidgets{label};

        if (keyInfo.kind == KeyKind::Colour) {
            // The text once the field has its font: given to the constructor, it
            // would be laid out with the application's font first.
            auto* edit = new QLineEdit(inner);
            edit->setText(latin1(kNoColour));
            edit->setObjectName(arrayName(QStringLiteral("FlatEdit2"), i));
            // A colour is six digits with a few blanks around it: a page pasted
            // into the field is cut here rather than laid out, undone and
            // compared on every keystroke.
            edit->setMaxLength(static_cast<int>(kColourFieldRoom));
            edit->setGeometry(twipRect(g.fieldX[column], y, 1095, kRowHeight));
            auto* picker = new QPushButton(inner);
            picker->setObjectName(arrayName(QStringLiteral("ColorPicker2"), i));
            picker->setGeometry(twipRect(g.fieldX[column] + 1200, y, 615, kRowHeight));
            picker->setIconSize(kSwatchSize);
            picker->setIcon(colourSwatch(Qt::black));
            picker->setFocusPolicy(Qt::TabFocus);
            picker->setAccessibleName(QStringLiteral("Pick ") + latin1(keyInfo.caption));
            picker->setAccessibleDescription(ColourDescription(Qt::black));
            label->setBuddy(edit);
            edit->setAccessibleName(spokenName);
            connect(picker, &QPushButton::clicked, this, [this, row] { emit colourPickerClicked(row); });
            connect(edit, &QLineEdit::textChanged, this, [this, i] { onColourTextChanged(i); });
            connect(edit, &QLineEdit::textEdited, this, [this, row] { emit colourTyped(row); });
            controls.field = edit;
            controls.picker = picker;
            rowWidgets << edit << picker;
        } else {
            auto* list = new ValueList(inner);
            list->setObjectName(arrayName(NameOf(g.rowArray).field, i));
            list->setMaxVisibleItems(16);
            list->setGeometry(twipRect(g.fieldX[column], y, 1575, kRowHeight));
            // activated: the user's picks only, never a value the program sets.
            connect(list, &QComboBox::activated, this, [this, row](int) { emit listPicked(row); });
            // On Linux a list's own name is its value and only the label relation
            // names it; on Windows the accessible name is what names it.
            label->setBuddy(list);
            list->setAccessibleName(spokenName);
            controls.list = list;
            rowWidgets << list;
        }
        if (onSecondPage) {
            for (QWidget* widget : rowWidgets) {
                widget->hide();
            }
        }
        for (QWidget* widget : rowWidgets) {
            if (widget != label) {
                widget->installEventFilter(this);
            }
        }
    }
}

bool SettingGroups::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        auto* field = qobject_cast<QWidget*>(watched);
        if (field != nullptr && field->property(kValueMarkProperty).toBool()) {
            // The field paints itself as its style does; the mark goes on top.
            static_cast<QObject*>(field)->event(event);
            paintValueMark(field);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            showPageOf(widget);
        }
    }
    // A menu or a context menu opening over a field is no leaving it.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (const RowControls* controls = rowOf(qobject_cast<QWidget*>(watched));
            controls != nullptr && watched == controls->field) {
            emit colourFieldLeft(static_cast<std::size_t>(controls - rows_.data()));
        }
    }
    return QObject::eventFilter(watched, event);
}

void SettingGroups::FillValueLists() {
    // Each list holds 0 up to its key's largest value, put in with one insertion
    // (item by item, the lists' models signal every entry).
    int largest = 0;
    for (const auto& pass : kFillPasses) {
        for (const Field& field : pass) {
            largest = std::max(largest, kKeyTable[*keyRow(field.array, field.index)].max);
        }
    }
    QStringList numbers;
    numbers.reserve(largest + 1);
    for (int n = 0; n <= largest; ++n) {
        numbers.append(QString::number(n));
    }
    for (const auto& pass : kFillPasses) {
        for (const Field& field : pass) {
            const int max = kKeyTable[*keyRow(field.array, field.index)].max;
            if (max >= 0) {
                comboBox(field.array, field.index)->addItems(numbers.mid(0, max + 1));
            }
        }
    }
    // Adding the first entry selects it; the lists start with nothing selected.
    for (const auto& pass : kFillPasses) {
        for (const Field& field : pass) {
            comboBox(field.array, field.index)->setCurrentIndex(-1);
        }
    }
}

KitConfig SettingGroups::values() const {
    KitConfig values = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        values[row] = text(row);
    }
    return values;
}

void SettingGroups::show(const KitConfig& values) {
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const RowControls& controls = rows_[row];
        const QString text = fromFileText(values[row]);
        if (controls.field != nullptr) {
            if (controls.field->text() != text) {
                controls.field->setText(text);
            }
            continue;
        }
        if (values[row].empty()) {
            controls.list->setCurrentIndex(-1);
            continue;
        }
        const int entry = controls.list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry >= 0) {
            controls.list->setCurrentIndex(entry);
        }
    }
}

void SettingGroups::setEditable(bool editable) {
    for (const GroupLayout& g : kGroups) {
        groupBoxes_[static_cast<std::size_t>(g.outer)]->setEnabled(editable);
    }
}

const SettingGroups::RowControls* SettingGroups::rowOf(const QWidget* widget) const {
    if (widget == nullptr) {
        return nullptr;
    }
    for (const RowControls& controls : rows_) {
        if (widget == controls.list || widget == controls.field || widget == controls.picker) {
            return &controls;
        }
    }
    return nullptr;
}

std::optional<int> SettingGroups::pageValueOf(const QWidget* widget, int* scrollBarNumber) const {
    const RowControls* controls = rowOf(widget);
    if (controls == nullptr) {
        return std::nullopt;
    }
    for (const GroupLayout& g : kGroups) {
        if (g.rowArray != controls->array || !g.pages) {
            continue;
        }
        const std::vector<int> secondPage = secondPageRows(*g.pages);
        const bool onSecondPage = std::find(secondPage.begin(), secondPage.end(), controls->index) != secondPage.end();
        if (scrollBarNumber != nullptr) {
            *scrollBarNumber = g.scrollBar;
        }
        // The bar's two ends: the thumb stands where the page shown says.
        return onSecondPage ? 10 : 1;
    }
    return std::nullopt;
}

void SettingGroups::showPageOf(const QWidget* widget) {
    int number = 0;
    const std::optional<int> value = pageValueOf(widget, &number);
    QScrollBar* bar = scrollBar(number);
    if (!value || bar == nullptr) {
        return;
    }
    const bool shownOnSecond = bar->value() > kLastFirstPageValue;
    const bool wantSecond = *value > kLastFirstPageValue;
    // The bar's own handler pages, so the page shown always matches its value.
    if (shownOnSecond != wantSecond) {
        bar->setValue(*value);
    }
}

QList<QWidget*> SettingGroups::tabOrder() const {
    QList<QWidget*> order;
    for (const GroupLayout& g : kGroups) {
        for (int i = 0; const RowControls* controls = at(g.rowArray, i); ++i) {
            if (controls->list != nullptr) {
                order << controls->list;
            } else {
                order << controls->field << controls->picker;
            }
        }
        order << scrollBar(g.scrollBar);
    }
    return order;
}

bool SettingGroups::pagedAway(const QWidget* widget) const {
    const RowControls* controls = rowOf(widget);
    return controls != nullptr && pageValueOf(widget, nullptr).has_value() && widget->parentWidget() != nullptr &&
           widget->parentWidget()->isVisible();
}

QComboBox* SettingGroups::list(std::string_view key) const {
    const auto row = FindKeyIndex(key);
    return row ? rows_[*row].list : nullptr;
}

QLineEdit* SettingGroups::colourField(std::string_view key) const {
    const auto row = FindKeyIndex(key);
    return row ? rows_[*row].field : nullptr;
}

const SettingGroups::RowControls* SettingGroups::at(ControlArray array, int index) const {
    const auto row = keyRow(array, index);
    return row ? &rows_[*row] : nullptr;
}

QComboBox* SettingGroups::comboBox(ControlArray array, int index) const {
    const RowControls* controls = at(array, index);
    return controls != nullptr ? controls->list : nullptr;
}

QLabel* SettingGroups::label(ControlArray array, int index) const {
    const RowControls* controls = at(array, index);
    return controls != nullptr ? controls->label : nullptr;
}

QLineEdit* SettingGroups::flatEdit(int index) const {
    const RowControls* controls = at(ControlArray::Colour, index);
    return controls != nullptr ? controls->field : nullptr;
}

QPushButton* SettingGroups::colorPicker(int index) const {
    const RowControls* controls = at(ControlArray::Colour, index);
    return controls != nullptr ? controls->picker : nullptr;
}

QScrollBar* SettingGroups::scrollBar(int number) const {
    return number >= 1 && number <= 6 ? scrollBars_[static_cast<std::size_t>(number)] : nullptr;
}

QGroupBox* SettingGroups::groupBox(int number) const {
    return number >= 1 && number <= 12 ? groupBoxes_[static_cast<std::size_t>(number)] : nullptr;
}

std::string SettingGroups::text(std::size_t row) const {
    const RowControls& controls = rows_[row];
    if (controls.field != nullptr) {
        return toFileText(controls.field->text());
    }
    return controls.list->currentIndex() < 0 ? std::string() : toFileText(controls.list->currentText());
}

QColor SettingGroups::pickerColour(int index) const {
    if (index < 0 || index >= kColourFieldCount || !pickerColours_[static_cast<std::size_t>(index)].isValid()) {
        return QColor(Qt::black);  // the colour of the field's first text, 000000
    }
    return pickerColours_[static_cast<std::size_t>(index)];
}

void SettingGroups::onColourTextChanged(int index) {
    const QLineEdit* field = flatEdit(index);
    if (field == nullptr) {
        return;
    }
    const std::optional<std::string> text = NormaliseColourText(toFileText(field->text()));
    markColourField(index, !text.has_value());
    if (!text) {
        return;  // half typed or not a colour: the swatch keeps the last colour
    }
    const QColor colour = QColor::fromRgb(static_cast<QRgb>(QString::fromStdString(*text).toUInt(nullptr, 16)));
    if (colour != pickerColour(index)) {
        pickerColours_[static_cast<std::size_t>(index)] = colour;
        colorPicker(index)->setIcon(colourSwatch(colour));
        colorPicker(index)->setAccessibleDescription(ColourDescription(colour));
    }
}

void SettingGroups::markColourField(int index, bool marked) {
    QLineEdit* field = flatEdit(index);
    if (field == nullptr || field->property(kMarkedProperty).toBool() == marked) {
        return;
    }
    field->setProperty(kMarkedProperty, marked);
    if (!marked) {
        field->setPalette(QPalette());  // back to the window's own
    } else {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, kMarkedBase);
        palette.setColor(QPalette::Text, kMarkedText);
        field->setPalette(palette);
    }
    showToolTip(*keyRow(ControlArray::Colour, index));
}

void SettingGroups::markRow(std::size_t row, const QString& why) {
    if (row >= kKeyCount || marks_[row] == why) {
        return;
    }
    marks_[row] = why;
    const RowControls& controls = rows_[row];
    QWidget* field = controls.list != nullptr ? static_cast<QWidget*>(controls.list) : controls.field;
    field->setProperty(kValueMarkProperty, !why.isEmpty());
    field->setAccessibleDescription(why);
    showToolTip(row);
    field->update();
}

void SettingGroups::showToolTip(std::size_t row) {
    const RowControls& controls = rows_[row];
    QWidget* field = controls.list != nullptr ? static_cast<QWidget*>(controls.list) : controls.field;
    QString tip = marks_[row];
    if (tip.isEmpty() && controls.field != nullptr && controls.field->property(kMarkedProperty).toBool()) {
        tip = QStringLiteral("Not a colour: a colour is six hexadecimal digits, such as C8102E.");
    }
    field->setToolTip(tip);
}

void SettingGroups::onPagingScrollBarChanged(int scrollBarNumber) {
    const GroupLayout* layout = nullptr;
    for (const GroupLayout& g : kGroups) {
        if (g.scrollBar == scrollBarNumber && g.pages) {
            layout = &g;
        }
    }
    const QScrollBar* bar = scrollBar(scrollBarNumber);
    if (layout == nullptr || bar == nullptr) {
        return;  // ScrollBar1 and ScrollBar5 page nothing
    }
    for (const VisibilityStep& step : pagingSteps(*layout->pages, bar->value())) {
        const RowControls* controls = at(layout->rowArray, step.row);
        if (controls == nullptr) {
            continue;
        }
        QWidget* control = step.slot == 0              ? static_cast<QWidget*>(controls->label)
                           : step.slot == 2            ? static_cast<QWidget*>(controls->picker)
                           : controls->list != nullptr ? static_cast<QWidget*>(controls->list)
                                                       : static_cast<QWidget*>(controls->field);
        if (control != nullptr) {
            control->setVisible(step.visible);
        }
    }
}

}  // namespace vardolin::ui
