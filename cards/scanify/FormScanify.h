#pragma once
#include "ScanifyApi.h"
#include "ScanifyKit.h"

#include <QList>
#include <QMainWindow>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class DataSet;

// The passport scanning window ("Сканирование паспорта"): scans a passport
// (or opens a JPEG of one), has the recognition kit read it, shows the
// recognised fields and the holder's photo for checking, and saves them into
// the current owner: the names, the card fields bound to the other values,
// and the photo.
class TFormScanify : public QMainWindow
{
    Q_OBJECT
public:
    // A card field a recognised value may go to: a column of CARDS or an
    // extra field (named by its id in eight hexadecimal digits).
    struct TCardField
    {
        QString name, label;
        bool extra = false;
    };
    struct THost
    {
        QString kitFolder;                       // where the kit's proxy library lies
        DataSet *owners = nullptr;               // the owner row a save fills (TDM.TableCards)
        std::function<bool(const char *)> hasRight;
        std::function<QList<TCardField>()> extraFields; // the extra-field definitions
    };
    // One recognised value: its edit, the kit's field id and attributes, and
    // the action binding it to a card field (none for the three names).
    struct TEditField
    {
        QLineEdit *Edit;
        const char *ScFieldId;
        QAction *Action;
        ScFieldValueAttr ValueAttr{};
    };

    explicit TFormScanify(THost host, QWidget *parent = nullptr);
    ~TFormScanify() override;

    // True when the kit was loaded and initialised.
    bool isScApiExists = false;
    // Whether the kit knows a scanner (asked once).
    bool isScannerExists();

    // The files the open and "Сохранить как..." dialogs give (tests answer them).
    std::function<QString()> askOpenFile, askSaveFile;

    QLabel *imgScan, *imgPhoto, *LabelRecog;
    QFrame *shapeFieldRect;
    QGroupBox *gboxRecog;
    QLineEdit *edtLastName, *edtFirstName, *edtPatronymic, *edtSex, *edtBirthDate, *edtBirthPlace, *edtPspSer,
        *edtPspNum, *edtPspIssuePlace, *edtPspIssueDate;
    QAction *ActionDevice; // the menu of the scanner sources
    QList<QAction *> ActionDevices;
    // Started by device changes; its tick asks the kit for the sources again.
    QTimer *TimerRefreshDevice = nullptr;
    QAction *ActionScanAndRecog, *ActionOpenAndRecog, *ActionSaveToCards, *ActionSaveAsFile, *ActionCloseAfterSave,
        *ActionSaveOnlyPhoto, *ActionExit;
    QAction *ActionPP_Sex, *ActionPP_BirthDate, *ActionPP_BirthPlace, *ActionPP_Ser2, *ActionPP_Num2, *ActionPP_Kem,
        *ActionPP_Date;
    QList<TEditField> EditFields;
    QMenu *PopupMenuFields;

    // Lists the kit's sources again (none given; at every showing) or chooses one.
    void OnSelectDevice(QAction *device);
    void ActionRecogExecute(QAction *sender);
    void ActionSaveExecute(QAction *sender);
    // Builds the menu of card fields a binding action may take.
    void ActionPPExecute(QAction *binding);
    // Binds the action to a card field by name or display label (empty: unbinds).
    void BindField(QAction *binding, const QString &fieldName);
    void OnEnterEditField(const TEditField &row);

signals:
    // The owner row was filled: the owner editor shows it again.
    void Saved();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    QWidget *createScanPanel();
    QWidget *createRecogPanel();
    void loadSettings();
    void saveSettings();
    void Reset();
    bool recognise(QAction *sender, ScHandle &device);
    void showPage(const QString &file);
    void fillFields(ScHandle document);
    void showResults();
    void saveToCards();
    void saveFields();
    QList<QAction *> bindingActions() const;
    QList<TCardField> cardFields() const;
    std::optional<TCardField> findCardField(const QString &nameOrLabel) const;

    THost m_host;
    TScanifyKit m_kit;
    ScHandle hScInstance = 0, hScPackage = 0;
    ScFormInfo m_formInfo{};
    int CountScaners = -1;
    QString TwainDeviceName;
    QPixmap InfoImage, m_photo;
    QSize m_pageSize; // the exported page's own size
    QString InfoLabel;
    bool m_resetOnce = false;
    // The exported pages live here; it goes with the window, and nothing else is deleted.
    QTemporaryDir m_tempDir;
};

// The stored extra-field text after a save of recognised values: every
// bound extra field (by its 8-digit name) gets the texts bound to it, joined
// by a blank; entries left without a value are dropped.
QString ScannedFieldsText(const QString &storedText, const QList<std::pair<QString, QString>> &boundTexts);
