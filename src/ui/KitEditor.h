#pragma once
// The editing of the loaded kit: what each pick, colour choice, typing, copy and
// paste of the user means for the kit, and how the sample digits follow. Every
// change it makes is a step of the kit's history (KitSession::edit or type),
// named as the Edit menu shows it; the fields and the samples only follow the
// document. The window connects its Edit menu here.

#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

#include "core/kitconfig.h"
#include "ui/ControlArrays.h"
#include "ui/SampleGeometry.h"

namespace vardolin::ui {

class KitSession;
class NumberSamples;
class Questions;
class SettingGroups;

class KitEditor : public QObject {
    Q_OBJECT
public:
    // Shows SESSION's values in GROUPS and its sample places in SAMPLES, and
    // turns the user's work in GROUPS into steps of SESSION. QUESTIONS tell the
    // user why a paste or a save changes nothing and ask for colours.
    KitEditor(KitSession& session, SettingGroups& groups, NumberSamples& samples, const Questions& questions,
              QObject* parent = nullptr);

    void undo();
    void redo();
    // Copies the kit's settings as the text vardolin-kit show prints.
    void copyKitSettings();
    // Applies the clipboard's settings as one step, or changes nothing and says why.
    void pasteKitSettings();

    // Places the samples for the kit just read, from its list values.
    void layOutSamples();
    // Before a save: every colour written as the pickers write it, and no typing
    // step left open. False, after telling the user which fields hold no colour,
    // when one does.
    bool settleForSave();

    // The step name of a key-table row: its caption, with its group's where the
    // caption alone names several rows.
    static QString stepName(std::size_t row);

private:
    void onListPicked(std::size_t row);
    void onColourPickerClicked(std::size_t row);
    void onColourTyped(std::size_t row);
    // The colour field of ROW lost the focus: its colour is settled and its typing step ends.
    void onColourFieldLeft(std::size_t row);
    // A colour in any form NormaliseColourText accepts becomes the form the
    // pickers write, inside the step of that field's typing.
    void settleColour(std::size_t row);
    // A pick in the list of ROW, a number option: the group's other lists and
    // its samples as the option's rule leaves them.
    static void followNumberPick(std::size_t row, KitConfig& values, SamplePlacement& placed);

    KitSession& session_;
    SettingGroups& groups_;
    NumberSamples& samples_;
    const Questions& questions_;
};

}  // namespace vardolin::ui
