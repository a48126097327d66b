#pragma once
#include <QMessageBox>

#include <memory>

class QComboBox;

// The extra-field type master: asks the type of one extra field in a
// message dialog with a list under its text. Result: the chosen type code,
// 0 for OK without a choice, -1 when cancelled.
class TFormTypeOfField
{
public:
    // show false builds the dialog without showing it (Answer then decides).
    TFormTypeOfField(const QString &fieldName, int currentType, bool show = true);
    ~TFormTypeOfField();

    void Answer(QMessageBox::StandardButton button);
    QMessageBox *Dialog() const { return m_box.get(); }

    QComboBox *ComboBoxType;
    int Result = -1;

private:
    std::unique_ptr<QMessageBox> m_box;
};
