#pragma once
// The six setting groups of the right column: the 33 controls that show one
// kit's values, made from the key table, and the paging of the four groups whose
// rows do not fit at once. The groups stand directly in the window's client area,
// at the places the design gives them.
//
// A control is found by its key ("collar") or by the design's name for it, a
// control array and an index (ComboBox1(2)). The groups show the values they are
// given and tell about the user's picks and typing, by key-table row; what a
// pick means for the kit is the editor's.

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kitconfig.h"
#include "ui/ControlArrays.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace vardolin::ui {

class SettingGroups : public QObject {
    Q_OBJECT
public:
    // Builds the groups on CLIENT, first page shown, lists empty, colours "000000".
    explicit SettingGroups(QWidget* client);

    // Appends the entries of all 26 list fields; selects nothing.
    void FillValueLists();
    // The values the list fields and colour fields show, by key-table row.
    KitConfig values() const;
    // Shows VALUES: a list value that is no entry of its field leaves the field as
    // it was; "" clears the field's selection. Reports no pick.
    void show(const KitConfig& values);
    // Enables or disables the six groups.
    void setEditable(bool editable);

    // ---- Controls by key ----
    QComboBox* list(std::string_view key) const;
    QLineEdit* colourField(std::string_view key) const;

    // ---- Controls by the names and indexes of the design ----
    // ComboBox<n>(index) of a list array; nullptr for the colour array or an index out of range.
    QComboBox* comboBox(ControlArray array, int index) const;
    // Label<n>(index).
    QLabel* label(ControlArray array, int index) const;
    QLineEdit* flatEdit(int index) const;       // FlatEdit2(0..6)
    QPushButton* colorPicker(int index) const;  // ColorPicker2(0..6)
    QScrollBar* scrollBar(int number) const;    // ScrollBar1 ... ScrollBar6
    QGroupBox* groupBox(int number) const;      // GroupBox1 ... GroupBox12 (even: inner panels)

    // The text the field of key-table ROW shows ("" for a list with no entry selected).
    std::string text(std::size_t row) const;

    // The colour ColorPicker2(index) shows and its colour dialog opens on: its
    // field's colour while the field holds six hexadecimal digits, otherwise the
    // last such colour (black at start).
    QColor pickerColour(int index) const;
    // Marks the field of key-table ROW as showing a value that is not the kit's
    // own, WHY saying where it comes from; "" takes the mark away. The mark is
    // drawn over the field, and WHY is its tooltip and accessible description.
    void markRow(std::size_t row, const QString& why);
    const QString& rowMark(std::size_t row) const { return marks_[row]; }

    // ---- Keyboard ----
    // Every control the Tab key visits in the groups, in reading order: each
    // group from top to bottom, its rows by index (a colour row: its field, then
    // its picker), then the group's paging bar.
    QList<QWidget*> tabOrder() const;
    // WIDGET is a row control that stands on the page of its group not shown now.
    bool pagedAway(const QWidget* widget) const;
    // Pages WIDGET's group through its bar to the page that shows WIDGET.
    void showPageOf(const QWidget* widget);

    // The key-table row that the field ARRAY(index) shows.
    static std::optional<std::size_t> keyRow(ControlArray array, int index);

signals:
    // The user picked an entry of ROW's list (never a value the program set).
    void listPicked(std::size_t row);
    // The user clicked the colour picker of ROW.
    void colourPickerClicked(std::size_t row);
    // The user typed in the colour field of ROW.
    void colourTyped(std::size_t row);
    // The colour field of ROW lost the focus to another control.
    void colourFieldLeft(std::size_t row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls of one key-table row.
    struct RowControls {
        ControlArray array = ControlArray::KitSetting;
        int index = 0;
        QLabel* label = nullptr;
        QComboBox* list = nullptr;
        QLineEdit* field = nullptr;
        QPushButton* picker = nullptr;
    };
    void buildGroup(QWidget* client, std::size_t group);
    // FlatEdit2(index) changed, by loading, typing, a pick or a paste: a colour
    // (as NormaliseColourText takes it) becomes the colour its picker shows; any
    // other text leaves the picker as it is and marks the field.
    void onColourTextChanged(int index);
    // scrollBarNumber: 2, 3, 4 or 6; runs on every value change of that bar.
    void onPagingScrollBarChanged(int scrollBarNumber);
    const RowControls* at(ControlArray array, int index) const;
    const RowControls* rowOf(const QWidget* widget) const;
    // The bar value that shows WIDGET's page, and the bar's number, for a row of a paged group.
    std::optional<int> pageValueOf(const QWidget* widget, int* scrollBarNumber) const;
    // Shows FlatEdit2(index) as holding no colour, or as a field like the others.
    void markColourField(int index, bool marked);
    // The tooltip of ROW's field: why it is marked, else why its text is no colour.
    void showToolTip(std::size_t row);

    std::array<RowControls, kKeyCount> rows_{};
    std::array<QGroupBox*, 13> groupBoxes_{};  // [1..12]
    std::array<QScrollBar*, 7> scrollBars_{};  // [1..6]
    std::array<QColor, kColourFieldCount> pickerColours_{};
    std::array<QString, kKeyCount> marks_{};
};

}  // namespace vardolin::ui
