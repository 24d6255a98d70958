#pragma once
// A list field: a drop-down list of decimal entries the user picks from.
//
// It takes the focus when clicked or tabbed to, never from a wheel turn, and a
// wheel turn over it while it has no focus changes nothing: the turn goes to the
// page around it. A wheel passing over the right column on its way elsewhere
// must not edit the kit.

#include <QComboBox>

namespace vardolin::ui {

class ValueList : public QComboBox {
    Q_OBJECT
public:
    explicit ValueList(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace vardolin::ui
