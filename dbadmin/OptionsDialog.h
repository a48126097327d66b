#pragma once
#include <QMessageBox>

#include <memory>

class QCheckBox;
class QGroupBox;

// The texts of an options dialog: a prompt, a group of two check boxes, each
// with its explanation under it.
struct TOptionsDialogText
{
    const char *caption; // the caption of the operation's check box
    const char *prompt;
    const char *group;
    const char *first;
    const char *firstLabel;
    bool firstDefault;
    const char *second;
    const char *secondLabel;
    bool secondDefault;
};

const TOptionsDialogText &ValidationOptionsText();
const TOptionsDialogText &ServerOptionsText();

// The application's confirmation box (OK and Cancel) with the group of two
// check boxes under its prompt.
class TOptionsDialog
{
public:
    explicit TOptionsDialog(const TOptionsDialogText &text);
    ~TOptionsDialog();

    QMessageBox &Box() { return *m_box; }
    QCheckBox *First() const { return m_first; }
    QCheckBox *Second() const { return m_second; }
    // Shows the box; on OK the two check boxes' states and true.
    bool Ask(bool &first, bool &second);

private:
    std::unique_ptr<QMessageBox> m_box;
    QCheckBox *m_first = nullptr;
    QCheckBox *m_second = nullptr;
};
