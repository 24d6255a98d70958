// The setting groups made from the key table: each key's control is the one the
// design names for it, and the groups answer for their values.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "core/keytable.h"
#include "tests/ui/support/Form1Harness.h"
#include "ui/SettingGroups.h"

namespace vardolin::test {
namespace {

TEST(SettingGroups, EveryKeyFindsTheControlItsDesignNames) {
    Form1Harness h;
    const ui::SettingGroups& groups = *h.window->findChild<ui::SettingGroups*>();
    for (const KeySpec& keyInfo : kKeyTable) {
        // The expected name is built as field(fieldIndex). QLatin1String is given the size
        // explicitly, so only the field's own characters are read.
        const QString name = QStringLiteral("%1(%2)")
                                 .arg(QLatin1String(keyInfo.field.data(), static_cast<qsizetype>(keyInfo.field.size())))
                                 .arg(keyInfo.fieldIndex);
        // Colour keys answer through colourField and all others through list. The cast gives both
        // branches of ?: the common type QWidget*.
        QWidget* control = keyInfo.kind == KeyKind::Colour ? static_cast<QWidget*>(groups.colourField(keyInfo.key))
                                                           : groups.list(keyInfo.key);
        ASSERT_NE(control, nullptr) << keyInfo.key;
        EXPECT_EQ(control->objectName(), name) << keyInfo.key;
        // The row's label carries the key's caption, and its number is the array's.
        const ui::ControlArray array = ui::ArrayOf(static_cast<std::size_t>(&keyInfo - kKeyTable.data()));
        // With design number 4 and fieldIndex 1, the label must be named "Label4(1)".
        EXPECT_EQ(groups.label(array, keyInfo.fieldIndex)->objectName(),
                  QStringLiteral("Label%1(%2)").arg(ui::NameOf(array).number).arg(keyInfo.fieldIndex));
        EXPECT_EQ(groups.label(array, keyInfo.fieldIndex)->text(),
                  QLatin1String(keyInfo.caption.data(), static_cast<qsizetype>(keyInfo.caption.size())))
            << keyInfo.key;
    }
    // Lookups that do not fit return null: an unknown key, a key of the other kind, and indexes
    // the groups give no control.
    EXPECT_EQ(groups.list("no.such.key"), nullptr);
    EXPECT_EQ(groups.list("shirt.color1"), nullptr) << "a colour key has no list";
    EXPECT_EQ(groups.colourField("collar"), nullptr) << "a list key has no colour field";
    EXPECT_EQ(groups.comboBox(ui::ControlArray::Colour, 0), nullptr);
    EXPECT_EQ(groups.comboBox(ui::ControlArray::KitSetting, 6), nullptr);
    EXPECT_EQ(groups.flatEdit(7), nullptr);
}

TEST(SettingGroups, ValuesShownAreTheValuesRead) {
    Form1Harness h;
    ui::SettingGroups& groups = *h.window->findChild<ui::SettingGroups*>();
    KitConfig values = KitConfig::Initial();
    values.Set("collar", "75");
    values.Set("name.shape", "3");
    values.Set("team.color2", "ABCDEF");
    values.Set("shirt.model", "256");  // no entry: the field stays as it was
    groups.show(values);
    EXPECT_EQ(groups.list("collar")->currentText(), "75");
    EXPECT_EQ(groups.list("name.shape")->currentText(), "3");
    EXPECT_EQ(groups.colourField("team.color2")->text(), "ABCDEF");
    // values() reads back what the controls show. Every key set above comes back as set, and
    // shirt.model comes back empty because "256" was never shown.
    KitConfig expected = values;
    expected.Set("shirt.model", "");
    EXPECT_EQ(groups.values(), expected);
}

}  // namespace
}  // namespace vardolin::test
