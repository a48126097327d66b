/*
 * Asks for a user and password in one dialog with two uses: with login data it checks an operator
 * against the stored users, with connection parameters it only collects a name and password for
 * the database. The constructor chosen decides which, and accept() branches on it. For an operator
 * the selection starts from the remembered user, may be overridden by switches or a handed login,
 * and Login() tries it unseen when enough came in automatically. Each check rereads the users, may
 * ask for a first password, and ends in wrongPassword() or succeed(), which sets the process-wide
 * current user.
 */
#include "FormPWord.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommandLine.h"
#include "CommonTexts.h"
#include "Dialogs.h"
#include "EFBError.h"
#include "ExceptionInfo.h"
#include "FBDatabase.h"
#include "LoginHandOver.h"
#include "PasswordHash.h"
#include "Reg.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int eventWrongPassword = 1;
constexpr int eventLoginRefused = 2;
const QChar bullet(0x2022);

std::function<std::optional<QString>(const QString &)> newPasswordHook;

// The user a program logged in last is kept under its own key, and under
// the shared root as this computer's last user: a program never used here
// before offers the operator who logged in last in another one.
const QString userValue = QStringLiteral("User");

int storedUserId(const QString &key)
{
    TReg reg;
    // Zero stands for no remembered user, which is also what a value that is not a number gives.
    if (!reg.OpenKey('\\' + key, false) || !reg.ValueExists(userValue))
        return 0;
    return reg.ReadString(userValue).trimmed().toInt();
}

int storedUserId()
{
    const int own = storedUserId(AppRegKey);
    // The program's own value wins; the shared root is asked only when that is 0 and a root key is
    // set.
    return own != 0 || RootRegKey.isEmpty() ? own : storedUserId(RootRegKey);
}

void rememberUser(int id)
{
    // Both keys are written, which is what lets storedUserId() fall back on the shared one in
    // another program.
    for (const QString &key : {AppRegKey, RootRegKey}) {
        TReg reg;
        if (!key.isEmpty() && reg.OpenKey('\\' + key, true))
            reg.WriteInteger(userValue, id);
    }
}

} // namespace

void SetNewPasswordHook(std::function<std::optional<QString>(const QString &)> hook)
{
    newPasswordHook = std::move(hook);
}

bool IsLoginWaiting()
{
    const auto *login = qobject_cast<TFormPWord *>(QApplication::activeModalWidget());
    return login && login->isOperatorLogin();
}

std::optional<QString> AskNewPassword(const QString &userName, QWidget *parent)
{
    // An installed hook replaces the dialog entirely, and its empty result means the same as a
    // cancel here.
    if (newPasswordHook)
        return newPasswordHook(userName);
    QDialog dialog(parent);
    dialog.setWindowTitle(GetStr(9501));
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel(FormatStr(9510, {userName}), &dialog));
    auto *first = new QLineEdit(&dialog);
    auto *second = new QLineEdit(&dialog);
    for (QLineEdit *edit : {first, second}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(32);
    }
    layout->addRow(GetStr(9511), first);
    layout->addRow(GetStr(9512), second);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // An empty or mismatched pair only shows a message and leaves the dialog open, so an accepted
    // dialog always holds a non-empty password typed twice alike.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (first->text().isEmpty())
            ShowMessageDlg(GetStr(9514), QMessageBox::Critical, QMessageBox::Ok);
        else if (first->text() != second->text())
            ShowMessageDlg(GetStr(9513), QMessageBox::Critical, QMessageBox::Ok);
        else
            dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return first->text();
}

TFormPWord::TFormPWord(TLoginData *data, QWidget *parent) : QDialog(parent), m_data(data)
{
    build();
    fillUsers();
    const int remembered = storedUserId();
    // An unknown id gives index -1, which leaves the box without a selection. The users must be
    // filled in before this, and the automatic inputs come after it so that they override the
    // remembered user.
    m_comboBoxName->setCurrentIndex(m_comboBoxName->findData(remembered));
    applyAutomaticInputs();
    if (m_data->FullLogin()) {
        // The text is saved before clear() empties the box. The missing items are also how
        // chosenUser() recognises that the name is typed and not picked.
        const QString chosen = m_comboBoxName->currentText();
        m_comboBoxName->clear();
        m_comboBoxName->setEditable(true);
        m_comboBoxName->setEditText(chosen);
    }
}

// The parameters are written when the operator accepts, so they have to outlive the dialog.
TFormPWord::TFormPWord(FBConnectParams *params, QWidget *parent) : QDialog(parent), m_params(params)
{
    build();
    m_comboBoxName->setEditable(true);
    m_comboBoxName->setEditText(params->user.toUpper());
    setWindowTitle(FormatStr(9503, {windowTitle()}));
}

void TFormPWord::build()
{
    setObjectName(QStringLiteral("FormPWord"));
    setWindowTitle(GetStr(9501));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QFormLayout(this);
    m_comboBoxName = new QComboBox(this);
    m_editPWord = new QLineEdit(this);
    m_comboBoxName->setObjectName(QStringLiteral("ComboBoxName"));
    m_editPWord->setObjectName(QStringLiteral("EditPWord"));
    m_editPWord->setMaxLength(32);
    m_editPWord->setEchoMode(QLineEdit::Password);
    auto *labelName = new QLabel(QStringLiteral("Пользователь"), this);
    auto *labelPWord = new QLabel(QStringLiteral("Пароль"), this);
    labelName->setBuddy(m_comboBoxName);
    labelPWord->setBuddy(m_editPWord);
    layout->addRow(labelName, m_comboBoxName);
    layout->addRow(labelPWord, m_editPWord);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormPWord::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
    // A login asked for later (not at start-up) gives up after a minute untouched.
    m_timerClose.setObjectName(QStringLiteral("TimerClose"));
    // The timer is a member that also gets the dialog as parent; being destroyed before the
    // dialog's base class, it takes itself off the parent's child list in time.
    m_timerClose.setParent(this);
    m_timerClose.setInterval(60000);
    m_timerClose.setSingleShot(true);
    connect(&m_timerClose, &QTimer::timeout, this, &QDialog::reject);
    installEventFilter(this);
    m_comboBoxName->installEventFilter(this);
    m_editPWord->installEventFilter(this);
    // A choice made with the mouse produces no key press for the event filter, so it restarts the
    // running minute here.
    connect(m_comboBoxName, QOverload<int>::of(&QComboBox::activated), this, [this] {
        if (m_timerClose.isActive())
            m_timerClose.start();
    });
}

void TFormPWord::fillUsers()
{
    m_users = m_data->Users();
    for (const TLoginUser &user : m_users)
        m_comboBoxName->addItem(user.name, user.id);
}

// Preselects the user and counts the inputs that came without the operator; Login() makes an
// unseen attempt when the count exceeds 1. A program that shows no main form and is started with
// -U5 reaches 2.
void TFormPWord::applyAutomaticInputs()
{
    if (!ShowsMainForm())
        ++m_automaticInputs;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (!IsSwitchArgument(argument))
            continue;
        const QChar letter = argument[1].toUpper();
        // "-U12" splits into the letter U and the value 12. Switches are applied in their order on
        // the command line, so a later one overrides the user chosen by an earlier one.
        const QString value = argument.mid(2);
        if (letter == 'N') {
            // The comparison ignores case. An unknown name keeps the present selection but still
            // counts as an input, whereas an unknown id under U clears the selection.
            const int index = m_comboBoxName->findText(value, Qt::MatchFixedString);
            if (index >= 0)
                m_comboBoxName->setCurrentIndex(index);
            ++m_automaticInputs;
        } else if (letter == 'U') {
            m_comboBoxName->setCurrentIndex(m_comboBoxName->findData(value.toInt()));
            ++m_automaticInputs;
        }
    }
    if (const auto handed = TakeHandedLogin()) {
        // Comes after the switches and so has the last word on the user; an id of 0 hands over the
        // password alone and leaves the selection as it is.
        if (handed->userId != 0)
            m_comboBoxName->setCurrentIndex(m_comboBoxName->findData(handed->userId));
        m_editPWord->setText(handed->password);
        ++m_automaticInputs;
    }
}

int TFormPWord::Login()
{
    if (m_automaticInputs > 1) {
        // accept() returns without closing when the check fails, so the result is reset first and
        // a leftover value cannot pass for success. A failed attempt falls through to the visible
        // dialog.
        setResult(0);
        accept();
        if (result() == QDialog::Accepted)
            return QDialog::Accepted;
    }
    return exec();
}

void TFormPWord::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Empties the box at each showing, so a handed password serves only the attempt that Login()
    // makes before exec().
    m_editPWord->clear();
    if (m_comboBoxName->currentText().isEmpty())
        m_comboBoxName->setFocus();
    else
        m_editPWord->setFocus();
    // Each showing starts again with the full three tries.
    m_nTry = 1;
    // The start-up login runs while the main window is still being made and
    // waits for the operator however long; only a login asked for from the
    // shown main window gives up untouched.
    if (HasMainForm() && MainForm()->isVisible())
        m_timerClose.start();
}

bool TFormPWord::eventFilter(QObject *watched, QEvent *event)
{
    // Starting an active timer begins its interval anew, so each key press grants another full
    // minute. The event itself is passed on untouched.
    if (event->type() == QEvent::KeyPress && m_timerClose.isActive())
        m_timerClose.start();
    return QDialog::eventFilter(watched, event);
}

void TFormPWord::accept()
{
    if (m_params)
        checkDatabase();
    else
        checkOperator();
}

void TFormPWord::checkDatabase()
{
    const QString name = m_comboBoxName->currentText().trimmed();
    if (name.isEmpty()) {
        ShowMessageDlg(GetStr(9504), QMessageBox::Critical, QMessageBox::Ok);
        m_comboBoxName->setFocus();
        return;
    }
    // The parameters change only here, after the name has proved non-empty; a cancelled dialog
    // leaves them as they were. The password may be empty.
    m_params->user = name;
    m_params->password = m_editPWord->text();
    done(QDialog::Accepted);
}

std::optional<TLoginUser> TFormPWord::chosenUser()
{
    // A typed name must match exactly, including case; a picked one is found by its id. Both look
    // in the list just reread, so a user removed since the dialog opened is refused.
    if (m_comboBoxName->isEditable() && m_comboBoxName->count() == 0) {
        const QString typed = m_comboBoxName->currentText();
        for (const TLoginUser &user : m_users)
            if (user.name == typed)
                return user;
        ShowMessageDlg(GetStr(9506), QMessageBox::Critical, QMessageBox::Ok);
        return std::nullopt;
    }
    const QVariant id = m_comboBoxName->currentData();
    for (const TLoginUser &user : m_users)
        if (id.isValid() && user.id == id.toInt())
            return user;
    ShowMessageDlg(GetStr(9505), QMessageBox::Critical, QMessageBox::Ok);
    return std::nullopt;
}

// A user without a password (the first administrator, a row of an older
// edition) sets one now: nobody logs in with an empty password.
bool TFormPWord::ensurePassword(TLoginUser &user)
{
    if (!user.password.isEmpty())
        return true;
    const auto password = AskNewPassword(user.name, this);
    // A cancelled password dialog ends this check without counting as a wrong try, and the login
    // stays open.
    if (!password)
        return false;
    user.password = HashPassword(*password);
    // Id 0 marks a user who has no row yet: the row is added and its new id kept, because
    // succeed() publishes and remembers it.
    if (user.id == 0)
        user.id = m_data->AddUser(user.name, user.password);
    else
        m_data->StorePassword(user.id, user.password);
    // The caller compares the box with the stored hash next, so the new password goes there and
    // the operator need not type it again.
    m_editPWord->setText(*password);
    return true;
}

// A check that loses the database (its server restarted or stopped while
// the dialog waited) keeps the dialog: the operator is told, and his next OK
// attaches again once the server answers.
void TFormPWord::checkOperator()
{
    try {
        if (m_connectionLost) {
            m_data->Reconnect();
            // Cleared only after Reconnect() has returned: if it throws, the flag stays set and
            // the next OK tries to attach once more.
            m_connectionLost = false;
        }
        checkOperatorRow();
    } catch (const EFBError &error) {
        const TExceptionInfo info = SaveExceptionInfo(error);
        // Other database errors are not handled here and go on to the caller.
        if (!IsDisconnect(info) && !IsUnavailableDatabase(info))
            throw;
        m_connectionLost = true;
        qWarning("the login lost its database: %s", qPrintable(error.message()));
        ShowMessageDlgDetailed(QStringLiteral("Сервер базы данных не отвечает: вход в систему пока невозможен.\n"
                                              "Когда сервер снова заработает, нажмите «OK» ещё раз."),
                               error.message(), QMessageBox::Warning);
        m_editPWord->setFocus();
    }
}

void TFormPWord::checkOperatorRow()
{
    // Read again at every check, so that users and passwords changed while the dialog waited are
    // respected.
    m_users = m_data->Users();
    // With no users at all, a placeholder with id 0 and an empty password stands in;
    // ensurePassword() then asks for a password and stores it as the first user.
    if (m_users.isEmpty())
        m_users << TLoginUser{0, GetStr(9901), QString(), QString()};
    // That lone placeholder is taken directly, since the box has no item for it and chosenUser()
    // would refuse.
    auto user = m_users.size() == 1 && m_users.first().id == 0 ? std::optional(m_users.first()) : chosenUser();
    if (!user) {
        m_comboBoxName->setFocus();
        return;
    }
    if (!ensurePassword(*user))
        return;
    const QString typed = m_editPWord->text();
    if (!VerifyPassword(user->password, typed)) {
        wrongPassword();
        return;
    }
    // A stored value that is not yet a hash is replaced by one, but only after the typed password
    // has matched it.
    if (!IsPasswordHash(user->password))
        m_data->StorePassword(user->id, HashPassword(typed));
    succeed(*user, typed);
}

void TFormPWord::wrongPassword()
{
    ShowMessageDlg(GetStr(9507), QMessageBox::Warning, QMessageBox::Ok);
    const QString typed = m_editPWord->text();
    // The event carries bullets in place of the characters typed: five characters give five
    // bullets, and nothing at all when the setting is off.
    m_data->AddEvent(eventWrongPassword, 1, m_data->SaveInvalidPassword() ? QString(typed.size(), bullet) : QString());
    m_editPWord->clear();
    // The count starts at 1, so the first two failures raise it to 3 and the third one is recorded
    // as a refusal and closes the dialog.
    if (m_nTry < 3) {
        ++m_nTry;
        m_editPWord->setFocus();
        return;
    }
    ShowMessageDlg(GetStr(9508), QMessageBox::Warning, QMessageBox::Ok);
    m_data->AddEvent(eventLoginRefused, 2, QString());
    done(QDialog::Rejected);
}

void TFormPWord::succeed(const TLoginUser &user, const QString &password)
{
    CurrentUserID = user.id;
    CurrentUserRights = user.rights;
    // Keeps the id and the typed password of the accepted login in memory; the registry gets the
    // id alone.
    RestartLogin = {user.id, password};
    rememberUser(user.id);
    done(QDialog::Accepted);
}
