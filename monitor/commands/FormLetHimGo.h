#pragma once
#include <QDialog>
#include <QTime>

#include <functional>
#include <optional>

class FBDatabase;
class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class TDM;

// "Пропустить человека": lets the person through an access point by hand,
// at once or within a time window, by a chosen key or by any of his keys.
// The access points offered are the readers; with "Разрешенный по уровню
// доступа" checked only those the access level of the key (or of any key of
// the person) opens.
class TFormLetHimGo : public QDialog
{
    Q_OBJECT
public:
    // The person, and the access point and key of the event the operator
    // stands on (0: none).
    TFormLetHimGo(TDM &dm, int card, int device, int key, QWidget *parent = nullptr);

    QLabel *DBEditN, *DBEditFIO;
    QCheckBox *CheckBoxByKey, *CheckBoxCheckAccessLevel;
    QTableWidget *DBGridCurKeys;
    QComboBox *DBLookupComboBoxPDevice, *ComboBoxReasons;

    // The answer to the question: none for No; else the window (none: "Сейчас").
    using TAnswer = std::optional<std::optional<QTime>>;
    // Asks the question with its time choice; tests answer it themselves.
    std::function<TAnswer(const QString &question)> askTime;

    // "&Пропустить": checks, asks, writes the journal row and the command
    // and closes with OK; false when nothing was written.
    bool ButtonOkClick();
    // Fills the access points again (the access-level switch changed).
    void DBEditPALevelChange();
    // The access point's drop-down: the object picker's tree of readers.
    void DBLookupComboBoxPDeviceDropDown();

private:
    TAnswer ask(const QString &question);
    int currentKey() const;

    TDM &m_dm;
    int m_card;
    QString m_name;
};
