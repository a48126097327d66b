// The real dialogs of the diagnostics window: confirmations with the
// action's controls in a group box, messages with the application's title.
#include "DiagDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A modal TDiagDialogs: the confirmations with their own controls build a dialog on the stack with
// frame(), add a group box and run it through finish(). The widgets are children of that dialog
// and die with it, so the answers have to be read before the method returns. A choice is written
// after OK alone; a cancelled dialog leaves the caller's values as they were.
class TWindowDialogs : public TDiagDialogs
{
public:
    // The window is the parent of the boxes and is not owned, so it must outlive this object. With
    // null, title() falls back to the application's display name.
    explicit TWindowDialogs(QWidget *window) : m_window(window) {}

    bool ConfirmAddress(const QString &caption, const QString &question, const QString &warning,
                        TAddressChoice &choice) override
    {
        QDialog dialog(m_window);
        QVBoxLayout *layout = frame(dialog, caption, question);
        auto *group = new QGroupBox(QStringLiteral("Адрес панели"), &dialog);
        auto *inner = new QVBoxLayout(group);
        // Both radio buttons have the group box as parent, which makes Qt treat them as exclusive:
        // checking one clears the other, so reading this one is enough to set Known.
        auto *known = new QRadioButton(QStringLiteral("Адрес панели известен:"), group);
        known->setChecked(true);
        auto *edit = new QLineEdit(group);
        // In a Qt input mask a bare h stands for an optional hex digit; the escape makes it a
        // fixed letter after the two digits.
        edit->setInputMask(QStringLiteral("HH\\h;0"));
        edit->setText(QStringLiteral("%1h").arg(choice.Address, 2, 16, QLatin1Char('0')).toUpper());
        edit->setMaximumWidth(60);
        auto *line = new QFrame(group);
        line->setFrameShape(QFrame::HLine);
        auto *unknown = new QRadioButton(QStringLiteral("Адрес панели не известен"), group);
        auto *note = new QLabel(warning, group);
        note->setWordWrap(true);
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        for (QWidget *widget : {static_cast<QWidget *>(known), static_cast<QWidget *>(edit), static_cast<QWidget *>(line),
                                static_cast<QWidget *>(unknown), static_cast<QWidget *>(note)})
            inner->addWidget(widget);
        layout->addWidget(group);
        if (!finish(dialog, layout))
            return false;
        // When the address is unknown, choice.Address keeps the value it came in with, so the
        // caller must look at Known first.
        choice.Known = known->isChecked();
        if (choice.Known)
            choice.Address = edit->text().left(2).toInt(nullptr, 16);
        return true;
    }

    bool ConfirmSpeed(const QString &caption, const QString &question, const QString &groupCaption,
                      TAllPanelsOption option, TSpeedChoice &choice) override
    {
        QDialog dialog(m_window);
        QVBoxLayout *layout = frame(dialog, caption, question);
        auto *group = new QGroupBox(groupCaption, &dialog);
        auto *inner = new QVBoxLayout(group);
        inner->addWidget(new QLabel(QStringLiteral("Установить скорость (бод):"), group));
        auto *speeds = new QComboBox(group);
        // The number is stored as item data beside its text and read back without parsing. The box
        // starts on the first speed; the incoming choice.Speed does not preselect one.
        for (int speed : ServiceSpeeds())
            speeds->addItem(QString::number(speed), speed);
        inner->addWidget(speeds);
        // Stays null when the option is Hidden; AllPanels then comes out false.
        QRadioButton *all = nullptr;
        if (option != TAllPanelsOption::Hidden) {
            all = new QRadioButton(QStringLiteral("Установить также для всех панелей"), group);
            auto *only = new QRadioButton(QStringLiteral("Установить только для контроллера"), group);
            all->setAutoExclusive(true);
            all->setChecked(option == TAllPanelsOption::AllChecked);
            only->setChecked(option == TAllPanelsOption::OnlyControllerFixed);
            // OnlyControllerFixed checks the other button and disables this one: the user sees the
            // choice but cannot take it.
            all->setEnabled(option != TAllPanelsOption::OnlyControllerFixed);
            inner->addWidget(all);
            inner->addWidget(only);
        }
        layout->addWidget(group);
        if (!finish(dialog, layout))
            return false;
        choice.Speed = speeds->currentData().toInt();
        choice.AllPanels = all && all->isChecked();
        return true;
    }

    bool ConfirmSegment(const QString &caption, const QString &text) override
    {
        // Escape or closing the box counts as No, the one button with a rejecting role. Enter
        // takes Ok, the default.
        return QMessageBox::question(m_window, caption, text, QMessageBox::Ok | QMessageBox::No, QMessageBox::Ok)
               != QMessageBox::No;
    }

    void ShowError(const QString &text) override { QMessageBox::critical(m_window, title(), text); }
    void ShowInformation(const QString &text) override { QMessageBox::information(m_window, title(), text); }
    void ShowWarning(const QString &text) override { QMessageBox::warning(m_window, title(), text); }
    bool AskYesNo(const QString &text) override
    {
        return QMessageBox::question(m_window, title(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }

    QString ChooseSaveFile(const QString &dialogTitle) override
    {
        QFileDialog dialog(m_window, dialogTitle);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt adds the suffix to a name typed without one: report becomes report.csv.
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.setNameFilter(QStringLiteral("Файл с разделителями (*.csv)"));
        // A cancelled dialog gives an empty string, which the caller has to test for.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    }

    // Only the saved CSV file is opened, by the desktop's opener for its type.
    void OpenDocument(const QString &path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

private:
    // The boxes carry the diagnostics window's caption, which its host
    // gives in the user's language; the application's name is the file's.
    QString title() const { return m_window ? m_window->windowTitle() : QApplication::applicationDisplayName(); }

    // Starts a dialog with the icon and question in one row. The layout is returned so that the
    // caller adds its controls next and finish() puts the buttons beneath them; the order of the
    // calls is the order on screen.
    static QVBoxLayout *frame(QDialog &dialog, const QString &caption, const QString &question)
    {
        dialog.setWindowTitle(caption);
        auto *layout = new QVBoxLayout(&dialog);
        auto *icon = new QLabel(&dialog);
        icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
        auto *head = new QHBoxLayout();
        head->addWidget(icon);
        head->addWidget(new QLabel(question, &dialog), 1);
        layout->addLayout(head);
        return layout;
    }

    // Call it after the controls are in place, as exec() blocks until the user answers. Cancel,
    // Escape and closing the window all give false.
    static bool finish(QDialog &dialog, QVBoxLayout *layout)
    {
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        return dialog.exec() == QDialog::Accepted;
    }

    QWidget *m_window;
};

} // namespace

// The class is local to this file, so callers get it here; they own the result.
std::unique_ptr<TDiagDialogs> MakeWindowDialogs(QWidget *window) { return std::make_unique<TWindowDialogs>(window); }
