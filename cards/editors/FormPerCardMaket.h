#pragma once
#include <functional>

class FBDatabase;
class QComboBox;

// The question which card layout prints one owner's personal card. Made, it
// asks at once and leaves the answer in Result: -1 cancelled, 0 confirmed
// without a layout, else the chosen layout's id.
class TFormPerCardMaket
{
public:
    // The layouts the operator may use (mayUse with the layout's id) are
    // offered in the layout table's order; preselected is selected when offered.
    TFormPerCardMaket(FBDatabase &database, int preselected, const std::function<bool(int maket)> &mayUse);

    int Result = -1;

private:
    QComboBox *ComboBoxMaket = nullptr;
};
