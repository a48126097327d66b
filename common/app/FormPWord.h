#pragma once
#include <QDialog>
#include <QList>
#include <QTimer>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
struct FBConnectParams;

// An operator as the login sees him: USERS.ID, NAME, the stored password
// credential and the rights text of his right type.
struct TLoginUser
{
    int id = 0;
    QString name;
    QString password;
    QString rights;
};

// What the login needs of the data module.
class TLoginData
{
public:
    virtual ~TLoginData() = default;
    // Every USERS row in the table's order.
    virtual QList<TLoginUser> Users() = 0;
    // SYSTEMS.PAR16: the name is typed instead of chosen.
    virtual bool FullLogin() = 0;
    // SYSTEMS.PAR17: a wrong password is journaled masked instead of empty.
    virtual bool SaveInvalidPassword() = 0;
    // A journal row without object (event 1 for a wrong password, 2 after the third).
    virtual void AddEvent(int event, int commentType, const QString &comment) = 0;
    // Stores a user's password credential (the hash form).
    virtual void StorePassword(int userId, const QString &credential) = 0;
    // Adds a user (the first administrator) and returns his id.
    virtual int AddUser(const QString &name, const QString &credential) = 0;
    // Attaches the database again after its server dropped the attachment
    // (a restart of the server under the dialog); throws while the server
    // still cannot be reached. Data that keeps no attachment does nothing.
    virtual void Reconnect() {}
};

// The one login dialog of every program. Operator mode logs an operator in
// against USERS: three tries, each failure journaled; success sets
// CurrentUserID, CurrentUserRights and RestartLogin and remembers the user.
// Database mode asks for the database user name and password after the
// database refused the connection.
class TFormPWord : public QDialog
{
    Q_OBJECT
public:
    TFormPWord(TLoginData *data, QWidget *parent = nullptr);
    TFormPWord(FBConnectParams *params, QWidget *parent = nullptr);

    // Runs the dialog: with automatic-login inputs enough to log in (a chosen
    // user and a handed-over password, or a hidden start), the check runs at
    // once without showing anything; otherwise the dialog is shown modally.
    int Login();

    QComboBox *ComboBoxName() const { return m_comboBoxName; }
    QLineEdit *EditPWord() const { return m_editPWord; }
    // Logs an operator in against USERS (not asking for the database user).
    bool isOperatorLogin() const { return m_data != nullptr; }
    int NTry() const { return m_nTry; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void fillUsers();
    void applyAutomaticInputs();
    void checkOperator();
    void checkOperatorRow();
    void checkDatabase();
    std::optional<TLoginUser> chosenUser();
    bool ensurePassword(TLoginUser &user);
    void wrongPassword();
    void succeed(const TLoginUser &user, const QString &password);

    TLoginData *m_data = nullptr;
    FBConnectParams *m_params = nullptr;
    QList<TLoginUser> m_users;
    QComboBox *m_comboBoxName = nullptr;
    QLineEdit *m_editPWord = nullptr;
    QTimer m_timerClose;
    int m_nTry = 1;
    // The server dropped the database attachment: the next OK attaches again first.
    bool m_connectionLost = false;
    int m_automaticInputs = 0;
};

// Whether the operator login dialog stands waiting (the active modal window):
// a database lost meanwhile is its to tell and to attach again.
bool IsLoginWaiting();

// Asks a new password twice for a user who has none; nothing on Cancel.
std::optional<QString> AskNewPassword(const QString &userName, QWidget *parent);
// Tests answer AskNewPassword through a hook instead of a person.
void SetNewPasswordHook(std::function<std::optional<QString>(const QString &userName)> hook);
