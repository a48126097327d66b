#pragma once
#include <functional>
#include <memory>

class FBDatabase;
class QComboBox;
class QMessageBox;

// The question which card layout prints one owner's card: a list of the
// layouts the operator may use under the question, the preselected one
// chosen when it is listed. Result: -1 cancelled, 0 confirmed without a
// layout, else the chosen layout (MAKETS.ID).
class TFormPerCardMaket
{
public:
    // mayUse: the operator's right to a layout (right type -13).
    TFormPerCardMaket(FBDatabase &db, const std::function<bool(int maketId)> &mayUse, int preselected);
    ~TFormPerCardMaket();

    // Asks modally over the dimmed main window and sets Result.
    int Execute();

    int Result = -1;
    std::unique_ptr<QMessageBox> Box;
    QComboBox *ComboBoxMaket;
};
