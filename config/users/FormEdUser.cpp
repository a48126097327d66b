/*
 * Builds the dialog for one database account and sends its contents to the server. The constructor
 * fills the fields and works out once, from mode and right, whether they may change; the read-only
 * state, the buttons and the question asked on closing follow that flag. OK gathers the fields
 * into one record, checks it unless the account is being deleted, has the change applied and then,
 * for an added or deleted account, asks about access to the database. An exception in that work is
 * shown and leaves the dialog open, since accepting it is the last step.
 */
#include "FormEdUser.h"

#include "CommonBridge.h"
#include "CommonErrors.h"
#include "CommonTexts.h"
#include "DM.h"
#include "Dialogs.h"
#include "ExceptionInfo.h"
#include "TDBNavigator.h"
#include "AppState.h"
#include "WaitCursor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>

#include <memory>

namespace {

constexpr int maxPasswordLength = 31;
constexpr int textConnectionPassword = 9353;

QLineEdit *textEdit(const char *name, const QString &text, int maxLength)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    // The limit comes after the text, and QLineEdit cuts what is already there: a stored name of
    // 35 characters with a limit of 31 shows its first 31.
    edit->setMaxLength(maxLength);
    return edit;
}

QSpinBox *numberEdit(const char *name, int value)
{
    auto *edit = new QSpinBox;
    edit->setObjectName(QString::fromLatin1(name));
    // The range must precede the value: a new QSpinBox ends at 99 and clamps, so an ID of 500 set
    // first would turn into 99. Values outside 0 to 65535 are clamped here too.
    edit->setRange(0, 65535);
    edit->setValue(value);
    return edit;
}

// Anything but Yes counts as a refusal.
bool ask(const QString &text)
{
    return ShowMessageDlg(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The connection the security service and the grants go through: the
// program's own, else one of its own with the same parameters.
struct TUserConnection
{
    // db points either at the program's connection, with own left null, or at the one held by own,
    // which goes when this object does; so db must not be used after it. A failing attach throws
    // out of the constructor, which is why ButtonOkClick creates the object inside its try.
    explicit TUserConnection(TDM &dm)
    {
        if (dm.Database.isConnected()) {
            db = &dm.Database;
            return;
        }
        own = std::make_unique<FBDatabase>();
        own->attach(dm.Database.params());
        db = own.get();
    }
    std::unique_ptr<FBDatabase> own;
    FBDatabase *db = nullptr;
};

} // namespace

// m_permitted is true for Add whatever mayEdit says, equals mayEdit for Edit and is false for
// Delete even when mayEdit is true. Deleting therefore needs its own exception wherever the flag
// would block it, as for the OK button.
TFormEdUser::TFormEdUser(TDM &dm, TMode mode, const TDBUserAccount &account, bool mayEdit, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_mode(mode), m_permitted(mode != TMode::Delete && (mode == TMode::Add || mayEdit))
{
    setObjectName(QStringLiteral("FormEdUser"));
    setWindowTitle(mode == TMode::Add    ? QStringLiteral("Добавление пользователя")
                   : mode == TMode::Edit ? QStringLiteral("Изменение пользователя")
                                         : QStringLiteral("Удаление пользователя"));
    EditName = textEdit("EditName", account.name, 31);
    EditName->setReadOnly(mode != TMode::Add);
    // Names of accounts are kept in capitals.
    connect(EditName, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText puts the cursor at the end, so its place is kept and restored; otherwise a
        // letter typed in mid-name would throw the cursor to the end. setText does not emit
        // textEdited, so this handler does not call itself.
        const int cursor = EditName->cursorPosition();
        EditName->setText(text.toUpper());
        EditName->setCursorPosition(cursor);
    });
    // Both password fields open empty whatever the account record holds, and validate() refuses an
    // empty password, so a change to any other field needs the password typed as well.
    EditPassword = textEdit("EditPassword", QString(), maxPasswordLength);
    EditPassword2 = textEdit("EditPassword2", QString(), maxPasswordLength);
    for (QLineEdit *edit : {EditPassword, EditPassword2})
        edit->setEchoMode(QLineEdit::Password);
    EditLastName = textEdit("EditLastName", account.lastName, 30);
    EditFirstName = textEdit("EditFirstName", account.firstName, 30);
    EditMiddleName = textEdit("EditMiddleName", account.middleName, 30);
    EditUserID = numberEdit("EditUserID", account.userId);
    EditGroupID = numberEdit("EditGroupID", account.groupId);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Имя пользователя:"), EditName);
    form->addRow(QStringLiteral("Пароль:"), EditPassword);
    form->addRow(QStringLiteral("Подтверждение пароля:"), EditPassword2);
    form->addRow(QStringLiteral("Фамилия:"), EditLastName);
    form->addRow(QStringLiteral("Имя:"), EditFirstName);
    form->addRow(QStringLiteral("Отчество:"), EditMiddleName);
    form->addRow(QStringLiteral("User ID:"), EditUserID);
    form->addRow(QStringLiteral("Group ID:"), EditGroupID);

    ButtonGrand = new QPushButton(QStringLiteral("Разрешить"));
    ButtonGrand->setToolTip(QStringLiteral("Разрешить пользователю работу с БД"));
    ButtonRevoke = new QPushButton(QStringLiteral("Запретить"));
    ButtonRevoke->setToolTip(QStringLiteral("Запретить пользователю работу с БД"));
    ButtonOk = new QPushButton(QStringLiteral("&OK"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"));
    // These two act on an account that already exists. For Add and Delete the same question comes
    // out of ButtonOkClick, once the server has carried out the change.
    ButtonGrand->setVisible(mode == TMode::Edit);
    ButtonRevoke->setVisible(mode == TMode::Edit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonGrand);
    buttons->addWidget(ButtonRevoke);
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    if (mode == TMode::Delete)
        for (QWidget *edit : QList<QWidget *>{EditPassword, EditPassword2, EditLastName, EditFirstName, EditMiddleName,
                                              EditUserID, EditGroupID})
            edit->setEnabled(false);
    applyPermission();
    // Connected after the fields got their first values: valueChanged of the spin boxes also fires
    // on setValue, so an earlier connection would mark an untouched editor as modified. textEdited
    // reports the user's typing and not setText.
    for (QLineEdit *edit : {EditName, EditPassword, EditPassword2, EditLastName, EditFirstName, EditMiddleName})
        connect(edit, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    for (QSpinBox *edit : {EditUserID, EditGroupID})
        connect(edit, &QSpinBox::valueChanged, this, [this] { m_modified = true; });
    connect(ButtonOk, &QPushButton::clicked, this, &TFormEdUser::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormEdUser::ButtonCancelClick);
    connect(ButtonGrand, &QPushButton::clicked, this, &TFormEdUser::ButtonGrandClick);
    connect(ButtonRevoke, &QPushButton::clicked, this, &TFormEdUser::ButtonRevokeClick);
    // In Edit the name is read-only, so typing starts at the password; in Add it starts at the
    // name. In Delete the fields for input are disabled and none is given the focus.
    if (mode != TMode::Delete)
        (EditName->isReadOnly() ? EditPassword : EditName)->setFocus();
}

// Without the right the fields are read-only in the name's colour and the
// account's access cannot change; the name is written only for a new account.
void TFormEdUser::applyPermission()
{
    QPalette readOnly = palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    // A writable field gets an empty palette, which makes it inherit its colours again; a
    // read-only one gets the window's colour as its background.
    const auto follow = [&readOnly](QWidget *edit, bool writable) { edit->setPalette(writable ? QPalette() : readOnly); };
    follow(EditName, m_mode == TMode::Add);
    for (QLineEdit *edit : {EditPassword, EditPassword2, EditLastName, EditFirstName, EditMiddleName}) {
        edit->setReadOnly(!m_permitted);
        follow(edit, m_permitted);
    }
    for (QSpinBox *edit : {EditUserID, EditGroupID}) {
        edit->setReadOnly(!m_permitted);
        follow(edit, m_permitted);
    }
    ButtonGrand->setEnabled(m_permitted);
    ButtonRevoke->setEnabled(m_permitted);
    // Delete has m_permitted false, yet its OK must work. In Edit without the right OK stays
    // disabled, leaving Cancel or closing as the ways out.
    ButtonOk->setEnabled(m_permitted || m_mode == TMode::Delete);
}

TDBUserAccount TFormEdUser::Account() const
{
    // The values go in by position, and the names run first, middle, last, unlike the form, which
    // starts with the last name. All are strings, so a swapped pair would still compile. The
    // account name is trimmed; the password is taken as typed, blanks included.
    return {EditName->text().trimmed(), EditPassword->text(), EditFirstName->text(), EditMiddleName->text(),
            EditLastName->text(), EditUserID->value(), EditGroupID->value()};
}

bool TFormEdUser::validate()
{
    // Shows the reason, moves the focus to the field at fault and returns false, so that each
    // check can end validate() in one statement. The first failure ends it, and the operator sees
    // one message at a time.
    const auto refuse = [](QWidget *edit, const QString &text, QMessageBox::Icon kind) {
        ShowMessageDlg(text, kind, QMessageBox::Ok);
        edit->setFocus();
        return false;
    };
    if (EditName->text().trimmed().isEmpty())
        return refuse(EditName, QStringLiteral("Не введено имя пользователя!"), QMessageBox::Critical);
    if (EditPassword->text().isEmpty())
        return refuse(EditPassword, QStringLiteral("Не введен пароль пользователя!"), QMessageBox::Critical);
    if (EditPassword2->text() != EditPassword->text())
        return refuse(EditPassword2, QStringLiteral("Неверно введен пароль для проверки!"), QMessageBox::Warning);
    return true;
}

// Runs confirmation or checks, the account change, the access question and the closing, in that
// order. Each early return leaves the dialog open with the fields as typed, so the operator can
// correct them and press OK again.
void TFormEdUser::ButtonOkClick()
{
    const TDBUserAccount account = Account();
    if (m_mode == TMode::Delete) {
        if (!ask(QStringLiteral("Удалить пользователя %1 ?").arg(account.name)))
            return;
    } else if (!validate()) {
        return;
    }
    // The service's refusal of a second account of a name does not say so plainly.
    if (m_mode == TMode::Add && DBUserExists(ParseDBUsers(m_dm.GetDBUsers()), account.name)) {
        ShowMessageDlg(QStringLiteral("Пользователь с именем %1 уже есть!").arg(account.name), QMessageBox::Critical,
                       QMessageBox::Ok);
        return;
    }
    const TDBUserChange change = m_mode == TMode::Add    ? TDBUserChange::Add
                                 : m_mode == TMode::Edit ? TDBUserChange::Modify
                                                         : TDBUserChange::Delete;
    try {
        TUserConnection connection(m_dm);
        {
            // The inner block ends the wait cursor before grant() or revoke() asks its question,
            // and the guard ends it as well when ChangeDBUser throws.
            BeginWait();
            const auto done = qScopeGuard([] { EndWait(); });
            ChangeDBUser(connection.db->params(), change, account);
        }
        // The account comes first, the access second. Answering No to the question merely skips
        // the access change; the dialog is still accepted.
        if (m_mode == TMode::Add)
            grant(*connection.db);
        else if (m_mode == TMode::Delete)
            revoke(*connection.db);
    } catch (const std::exception &error) {
        const TExceptionInfo info = SaveExceptionInfo(error);
        // The earlier look at the list of users cannot rule out that someone adds the same name in
        // between; the server's key violation then gets the same message.
        if (IsKeyViolation(info))
            ShowMessageDlg(QStringLiteral("Пользователь с именем %1 уже есть!").arg(account.name), QMessageBox::Critical,
                           QMessageBox::Ok);
        else
            ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // The program's own account: its next connections use the new password.
    if (m_mode == TMode::Edit && m_dm.Database.params().user == account.name)
        SetStr(textConnectionPassword, account.password);
    accept();
}

// Calls the base class directly, past the reject() below, and so closes without its question.
void TFormEdUser::ButtonCancelClick()
{
    m_modified = false;
    QDialog::reject();
}

// Qt brings both Escape and the window's close button here. The two callbacks close the dialog
// themselves, so the answer of MayLeaveEditedRow is not used: saving returns false because
// ButtonOkClick has by then either accepted the dialog or left it open, and discarding goes
// through ButtonCancelClick.
void TFormEdUser::reject()
{
    if (!m_modified || !m_permitted) {
        QDialog::reject();
        return;
    }
    // Yes closes only when the account went to the server.
    MayLeaveEditedRow([this] { ButtonOkClick(); return false; }, [this] {
        ButtonCancelClick();
        return true;
    });
}

void TFormEdUser::grant(FBDatabase &db)
{
    changeAccess(db, QStringLiteral("Разрешить пользователю %1 работу с БД?"), GrantDBUser,
                 QStringLiteral("Разрешение успешно выполнено."));
}

void TFormEdUser::revoke(FBDatabase &db)
{
    changeAccess(db, QStringLiteral("Запретить пользователю %1 работу с БД?"), RevokeDBUser,
                 QStringLiteral("Запрещение успешно выполнено."));
}

// Shared course of grant() and revoke(): ask with the name in place of %1, run the given function
// under the wait cursor, then report success with the cursor restored. Failures are not caught
// here; they reach the try in ButtonOkClick or the one in reported().
void TFormEdUser::changeAccess(FBDatabase &db, const QString &question,
                               void (*change)(FBDatabase &, const QString &), const QString &done)
{
    const QString name = EditName->text().trimmed();
    if (!ask(question.arg(name)))
        return;
    {
        BeginWait();
        const auto ended = qScopeGuard([] { EndWait(); });
        change(db, name);
    }
    ShowMessageDlg(done, QMessageBox::Information, QMessageBox::Ok);
}

// Changes the access of the existing account at once, over the program's own connection. The other
// fields are neither checked nor sent, and the dialog stays open.
void TFormEdUser::ButtonGrandClick()
{
    reported([this] { grant(m_dm.Database); });
}

void TFormEdUser::ButtonRevokeClick()
{
    reported([this] { revoke(m_dm.Database); });
}

void TFormEdUser::reported(const std::function<void()> &work)
{
    // Both callers are slots, and an exception must not pass from a slot into Qt's event loop.
    try {
        work();
    } catch (const std::exception &error) {
        ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
    }
}
