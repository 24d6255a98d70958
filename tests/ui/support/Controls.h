/*
 * Each helper builds a lookup name from the design's scheme, either an array number and an index
 * such as "ComboBox4(1)" or a fixed name such as "Save", and hands it to Named. So every helper
 * returns whatever findChild finds under the window, or null. ArrayNumbered turns a design number
 * into a ui::ControlArray through kControlArrays. PickerColour rebuilds a colour from the text a
 * ColorPicker2 button gives screen readers. Nothing here keeps state, and each call searches
 * afresh.
 */
#pragma once
// The editor's controls as a test finds them: by the object names the design
// gives them (ComboBox1(0), FlatEdit2(3), ScrollBar2, Save...), as a screen
// reader or a journey finds them, never through the window's own members. A
// name that finds nothing fails the test where it is asked for.

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/ControlArrays.h"
#include "ui/FolderFilter.h"
#include "ui/FolderTree.h"
#include "ui/ImageView.h"

namespace vardolin::test {

// findChild searches all descendants, not only direct children, and returns an object of type
// Control whose object name is exactly this one, or nullptr when there is none.
template <typename Control>
Control* Named(const QWidget& window, const QString& name) {
    return window.findChild<Control*>(name);
}

// Scans kControlArrays in order for the entry with this design number. An unknown number records a
// non-fatal gtest failure and returns KitSetting, so the calling test still runs its later checks.
inline ui::ControlArray ArrayNumbered(int number) {
    for (const ui::ControlArrayName& name : ui::kControlArrays) {
        if (name.number == number) return name.array;
    }
    ADD_FAILURE() << "no control array " << number;
    return ui::ControlArray::KitSetting;
}

// ComboBox<array>(index), Label<array>(index): arrays by the design's numbers.
inline QComboBox* ComboBox(const QWidget& window, int array, int index) {
    // arg fills %1 then %2, so ComboBox(w, 4, 1) asks for "ComboBox4(1)".
    return Named<QComboBox>(window, QStringLiteral("ComboBox%1(%2)").arg(array).arg(index));
}
inline QLabel* Label(const QWidget& window, int array, int index) {
    return Named<QLabel>(window, QStringLiteral("Label%1(%2)").arg(array).arg(index));
}
inline QLineEdit* FlatEdit(const QWidget& window, int index) {
    return Named<QLineEdit>(window, QStringLiteral("FlatEdit2(%1)").arg(index));
}
inline QPushButton* ColorPicker(const QWidget& window, int index) {
    return Named<QPushButton>(window, QStringLiteral("ColorPicker2(%1)").arg(index));
}
// Scroll bars and group boxes carry a single number and no index, as in "ScrollBar2".
inline QScrollBar* ScrollBar(const QWidget& window, int number) {
    return Named<QScrollBar>(window, QStringLiteral("ScrollBar%1").arg(number));
}
inline QGroupBox* GroupBox(const QWidget& window, int number) {
    return Named<QGroupBox>(window, QStringLiteral("GroupBox%1").arg(number));
}

inline ui::ImageView* KitPreview(const QWidget& window) { return Named<ui::ImageView>(window, "KitPreview"); }
inline ui::ImageView* BackNumberSample(const QWidget& window) {
    return Named<ui::ImageView>(window, "BackNumberSample");
}
inline ui::ImageView* FrontNumberSample(const QWidget& window) {
    return Named<ui::ImageView>(window, "FrontNumberSample");
}
inline ui::ImageView* LeftShortNumberSample(const QWidget& window) {
    return Named<ui::ImageView>(window, "LeftShortNumberSample");
}
inline ui::ImageView* RightShortNumberSample(const QWidget& window) {
    return Named<ui::ImageView>(window, "RightShortNumberSample");
}
// The tree and the find field are matched as their ui types, so a plain widget with the same name
// is not returned.
inline ui::FolderTree* FolderTreeview1(const QWidget& window) {
    return Named<ui::FolderTree>(window, "FolderTreeview1");
}
inline ui::FolderFilter* FindField(const QWidget& window) { return Named<ui::FolderFilter>(window, "FolderFilter"); }

inline QLabel* VersionLabel(const QWidget& window) { return Named<QLabel>(window, "Version"); }
inline QLabel* CopyrightLabel(const QWidget& window) { return Named<QLabel>(window, "Copyright"); }
inline QLabel* FolderPathLabel(const QWidget& window) { return Named<QLabel>(window, "FolderPath"); }
inline QLabel* UnsavedMark(const QWidget& window) { return Named<QLabel>(window, "UnsavedMark"); }
// "4 settings marked" while fields show values that are not the kit's own.
inline QLabel* MarkedCount(const QWidget& window) { return Named<QLabel>(window, "MarkedCount"); }

// QAction and QMenu are found the same way, since findChild matches any QObject descendant, widget
// or not.
inline QAction* OpenAction(const QWidget& window) { return Named<QAction>(window, "Open"); }
inline QAction* SaveAction(const QWidget& window) { return Named<QAction>(window, "Save"); }
inline QMenu* RecentMenu(const QWidget& window) { return Named<QMenu>(window, "RecentGdbs"); }
inline QAction* ExitAction(const QWidget& window) { return Named<QAction>(window, "Exit"); }
inline QAction* UndoAction(const QWidget& window) { return Named<QAction>(window, "Undo"); }
inline QAction* RedoAction(const QWidget& window) { return Named<QAction>(window, "Redo"); }
inline QAction* CopySettingsAction(const QWidget& window) { return Named<QAction>(window, "CopyKitSettings"); }
inline QAction* PasteSettingsAction(const QWidget& window) { return Named<QAction>(window, "PasteKitSettings"); }
inline QAction* UpdateAction(const QWidget& window) { return Named<QAction>(window, "Update"); }
inline QAction* AboutAction(const QWidget& window) { return Named<QAction>(window, "About"); }

// The colour ColorPicker2(index) shows, as a screen reader hears it ("Shows
// the colour C8102E"): the colour its dialog opens on.
inline QColor PickerColour(const QWidget& window, int index) {
    // A missing picker yields an invalid QColor without recording a failure here.
    const QPushButton* picker = ColorPicker(window, index);
    if (picker == nullptr) return QColor();
    const QString said = picker->accessibleDescription();
    const QString prefix = QStringLiteral("Shows the colour ");
    // A description without the prefix records a failure and also yields an invalid QColor.
    if (!said.startsWith(prefix)) {
        ADD_FAILURE() << "ColorPicker2(" << index << ") says " << said.toStdString();
        return QColor();
    }
    // The text after the 17-character prefix becomes a hex name, so "Shows the colour C8102E"
    // gives "#C8102E". Text that is not hex gives an invalid QColor.
    return QColor(QLatin1Char('#') + said.mid(prefix.size()));
}

}  // namespace vardolin::test
